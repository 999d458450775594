#include "bench/HelpAtLimits.h"

#include <algorithm>
#include <cstddef>

#include "platform/helpengine/HelpFile.h"

namespace {

const std::string kHeader = "VONDREL HELP 1\ntitle Help at its limits\ncontents t0\nhelponhelp t0\n";
constexpr char kAlphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
constexpr std::size_t kLetters = sizeof kAlphabet - 1;

// The n-th word of `length` letters.
std::string Word(std::size_t n, std::size_t length) {
  std::string word(length, 'a');
  for (std::size_t i = length; i-- > 0; n /= kLetters) word[i] = kAlphabet[n % kLetters];
  return word;
}

std::string Topic(std::size_t n, const std::string& title, const std::string& keywords, const std::string& body) {
  std::string topic = "topic t" + std::to_string(n) + "\ntitle " + title + "\n";
  if (!keywords.empty()) topic += "keywords " + keywords + "\n";
  return topic + "text\n" + body + "end\n";
}

// As many topics as the topic limit and the byte limit allow, each from
// `topic(n, bytesLeftForIt)`.
template <typename MakeTopic>
std::string ManyTopics(MakeTopic topic) {
  std::string file = kHeader;
  for (std::size_t n = 0; n < kHelpMaxTopics; ++n) {
    const std::size_t left = kHelpMaxBytes - file.size();
    const std::size_t share = left / (kHelpMaxTopics - n);
    const std::string next = topic(n, share);
    if (next.size() > left) break;
    file += next;
  }
  return file;
}

// A line of words of five letters, just under the line limit.
std::string LongLine(std::size_t seed) {
  std::string line;
  for (std::size_t w = seed; line.size() + 6 < kHelpMaxLineBytes - 1; ++w) line += Word(w * 7919, 5) + " ";
  line.pop_back();
  return line;
}

// The first topic made of `count` pieces `piece(n)` each on a line of its
// own, then the topics in `rest`.
template <typename MakePiece>
std::string OneBigTopic(const std::string& title, std::size_t count, MakePiece piece, const std::string& rest) {
  std::string file = kHeader + "topic t0\ntitle " + title + "\ntext\n";
  for (std::size_t n = 0; n < count; ++n) file += piece(n);
  return file + "end\n" + rest;
}

}  // namespace

std::vector<HelpAtLimits> HelpFilesAtLimits() {
  std::vector<HelpAtLimits> files;

  // Every topic with the most keywords, two letters each, shared among the
  // topics: the most rows the index can have.
  files.push_back({"rows", "5,000 topics, 200 shared keywords each", ManyTopics([](std::size_t n, std::size_t) {
                     std::string keywords;
                     for (std::size_t k = 0; k < kHelpMaxKeywordsPerTopic; ++k)
                       keywords += Word((n * 7 + k) % (kLetters * kLetters), 2) + ";";
                     keywords.pop_back();
                     return Topic(n, "Topic " + std::to_string(n), keywords, "Body.\n");
                   })});

  // Keywords used once each, as many as the bytes allow.
  files.push_back({"keywords", "5,000 topics, distinct keywords", ManyTopics([](std::size_t n, std::size_t share) {
                     const std::string empty = Topic(n, "Topic " + std::to_string(n), "x", "Body.\n");
                     const std::size_t count =
                         std::min<std::size_t>(kHelpMaxKeywordsPerTopic, (share - empty.size()) / 5 + 1);
                     std::string keywords;
                     for (std::size_t k = 0; k < count; ++k)
                       keywords += Word(n * kHelpMaxKeywordsPerTopic + k, 4) + ";";
                     keywords.pop_back();
                     return Topic(n, "Topic " + std::to_string(n), keywords, "Body.\n");
                   })});

  // Topics that each show as much text as a topic may, in paragraphs of
  // five long lines, as many as the bytes allow.
  files.push_back({"text", "topics of 1 MiB text each", [] {
                     const std::size_t lines = kHelpMaxTopicTextBytes / kHelpMaxLineBytes - 1;
                     std::string file = kHeader;
                     for (std::size_t t = 0;; ++t) {
                       std::string topic =
                           "topic t" + std::to_string(t) + "\ntitle Long " + std::to_string(t) + "\ntext\n";
                       for (std::size_t n = 0; n < lines; ++n)
                         topic += LongLine(t * lines + n) + (n % 5 == 4 ? "\n\n" : "\n");
                       topic += "end\n";
                       if (file.size() + topic.size() > kHelpMaxBytes) return file;
                       file += topic;
                     }
                   }()});

  // Links without their own text show the target's title, here as long as
  // a line may be, as many as the topic may show, as many to a paragraph
  // as it may show.
  const std::string longTitle(kHelpMaxLineBytes - 10, 'T');
  const std::size_t perParagraph = kHelpMaxParagraphTextBytes / longTitle.size();
  files.push_back({"links", "one topic of links to a long title",
                   OneBigTopic(
                       "Links", kHelpMaxTopicTextBytes / longTitle.size() - 1,
                       [=](std::size_t n) { return n % perParagraph == perParagraph - 1 ? "[[t1]]\n\n" : "[[t1]]\n"; },
                       Topic(1, longTitle, "", "Body.\n"))});

  // Words as long as a line, with no place to break them, as much as a
  // topic may show.
  files.push_back({"words", "one topic of words that fill a line",
                   OneBigTopic(
                       "Words", kHelpMaxTopicTextBytes / kHelpMaxLineBytes - 1,
                       [=](std::size_t n) {
                         return std::string(kHelpMaxLineBytes - 10, static_cast<char>('a' + n % 26)) +
                                (n % perParagraph == perParagraph - 1 ? "\n\n" : "\n");
                       },
                       "")});

  // The most links a file may have, all in the first topic.
  files.push_back({"shortlinks", "one topic of 10,000 links",
                   OneBigTopic(
                       "Short links", kHelpMaxLinks / 200,
                       [](std::size_t) {
                         std::string line;
                         for (int i = 0; i < 200; ++i) line += "[[t1|x]]";
                         return line + "\n\n";
                       },
                       Topic(1, "Target", "", "Body.\n"))});

  // The most paragraphs a file may have, all in the first topic, each as
  // long as the text a topic may show allows.
  files.push_back({"paragraphs", "one topic of 20,000 paragraphs",
                   OneBigTopic(
                       "Paragraphs", kHelpMaxParagraphs,
                       [](std::size_t n) {
                         std::string paragraph = std::to_string(n) + " ";
                         while (paragraph.size() + 6 < kHelpMaxTopicTextBytes / kHelpMaxParagraphs - 1)
                           paragraph += Word(n + paragraph.size(), 5) + " ";
                         paragraph.back() = '\n';
                         return paragraph + "\n";
                       },
                       "")});

  // Every topic with the longest title the bytes allow: the contents list.
  files.push_back({"titles", "5,000 topics with long titles", ManyTopics([](std::size_t n, std::size_t share) {
                     const std::string empty = Topic(n, "", "", "Body.\n");
                     const std::size_t length = std::min(kHelpMaxLineBytes - 6, share - empty.size());
                     std::string title = std::to_string(n) + " ";
                     for (std::size_t w = 0; title.size() + 6 <= length; ++w) title += Word(n + w, 5) + " ";
                     title.pop_back();
                     return Topic(n, title, "", "Body.\n");
                   })});
  return files;
}
