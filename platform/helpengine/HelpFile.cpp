/*
 * Turns the text of a help file into topics with paragraphs and links, a table of context numbers
 * and a keyword index, stopping at the first problem and reporting its line. The parser goes line
 * by line through a small state machine: a fixed first line, header directives, then topics, whose
 * text blocks follow rules of their own. Topic references are checked only after the last line,
 * when all topics are known, and the index is built last. Output is written as the reading goes
 * on, so ParseHelpFile empties it again on failure. The two Find methods look things up in the
 * finished tables.
 */
#include "platform/helpengine/HelpFile.h"

#include <algorithm>
#include <unordered_set>
#include <utility>

#include "platform/text/Numbers.h"

namespace {

// Upper case is refused, so two ids cannot differ by case alone.
bool IsIdChar(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-'; }

bool IsValidId(std::string_view id) {
  return !id.empty() && id.size() <= kHelpMaxIdBytes && std::all_of(id.begin(), id.end(), IsIdChar);
}

// Only spaces need trimming, as CheckLineBytes has refused tabs and other control characters. The
// result is a view into the same memory, which Keywords needs to work out positions in the file.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

// Only A to Z change. Bytes from 0x80 up stay as they are, so folding keeps UTF-8 intact, and
// letters outside ASCII match only in the same case.
unsigned char FoldByte(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u >= 'A' && u <= 'Z' ? static_cast<unsigned char>(u - 'A' + 'a') : u;
}

std::string FoldCase(std::string_view s) {
  std::string folded(s);
  for (char& c : folded) c = static_cast<char>(FoldByte(c));
  return folded;
}

// a < b, ignoring ASCII case, bytes compared unsigned.
bool FoldedLess(std::string_view a, std::string_view b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i)
    if (FoldByte(a[i]) != FoldByte(b[i])) return FoldByte(a[i]) < FoldByte(b[i]);
  // When one text begins with the other, the shorter comes first: "dice" before "dice box".
  return a.size() < b.size();
}

// Length of the UTF-8 sequence at s[i], or 0 if it is not well formed
// (overlong forms, surrogates and code points past U+10FFFF included).
std::size_t Utf8SequenceLength(std::string_view s, std::size_t i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char lead = byte(i);
  if (lead < 0x80) return 1;
  std::size_t length;
  std::uint32_t cp;
  // Lead bytes below 0xC2 are left out on purpose: 0x80 to 0xBF are continuation bytes, and 0xC0
  // and 0xC1 could only start overlong forms.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    cp = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    cp = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    cp = lead & 0x07;
  } else
    return 0;
  // Has to come before the loop, which would otherwise read past the end of a sequence cut short.
  if (i + length > s.size()) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
    // Each continuation byte adds six bits. For E2 82 AC the value goes from 2 to 0x82 to 0x20AC.
    cp = (cp << 6) | (byte(i + k) & 0x3F);
  }
  // A value that would have fitted a shorter sequence is overlong: E0 80 80 decodes to 0, below
  // the 0x800 where three bytes begin.
  if ((length == 3 && cp < 0x800) || (length == 4 && (cp < 0x10000 || cp > 0x10FFFF))) return 0;
  if (cp >= 0xD800 && cp <= 0xDFFF) return 0;
  return length;
}

// Empty when the line is acceptable, otherwise what is wrong with it.
std::string CheckLineBytes(std::string_view line) {
  // NextLine has already cut off the line ending, so it does not count towards the length.
  if (line.size() > kHelpMaxLineBytes) return "line is longer than " + std::to_string(kHelpMaxLineBytes) + " bytes";
  for (std::size_t i = 0; i < line.size();) {
    const unsigned char c = static_cast<unsigned char>(line[i]);
    if (c == '\t') return "tab character; use spaces";
    // A carriage return left inside a line ends up here and is reported as 13, since NextLine
    // removes just the one before the newline.
    if (c < 0x20 || c == 0x7F) return "control character " + std::to_string(c);
    const std::size_t length = Utf8SequenceLength(line, i);
    if (length == 0) return "text is not valid UTF-8";
    i += length;
  }
  return {};
}

// Reads one file and is then done: the state and counters are set up for a single Run. The text
// must stay alive throughout, because keyword uses are kept as positions in it.
class Parser {
 public:
  Parser(std::string_view text, std::string_view sourceName, HelpFile& out)
      : text_(text), source_(sourceName), out_(out) {}

  bool Run(ReadError& error) {
    // Comes first also because keyword positions are stored in 32 bits, so the size limit has to
    // stay within that range.
    if (text_.size() > kHelpMaxBytes)
      return Fail(1, "file is larger than " + std::to_string(kHelpMaxBytes / (1024 * 1024)) + " MiB", error);
    // The steps run in this order and stop at the first failure, whose error is kept. BuildIndex
    // cannot fail and sees only a file that passed every check.
    if (!ReadLines(error) || !CheckHeader(error) || !CheckLinks(error)) return false;
    BuildIndex();
    return true;
  }

 private:
  // Normal order is Magic, Header, Topic, Text, TopicDone, and then Topic again for the next one.
  // Only in Text are lines read as content rather than directives.
  enum class Where { Magic, Header, Topic, TopicDone, Text };

  bool Fail(int line, const std::string& what, ReadError& error) {
    error = ReadError{std::string(source_), line, what};
    return false;
  }

  bool NextLine(std::string_view& line) {
    if (pos_ >= text_.size()) return false;
    // Without a newline find returns npos, which is cut to the text's size, so an unfinished last
    // line is still read.
    const std::size_t end = std::min(text_.find('\n', pos_), text_.size());
    line = text_.substr(pos_, end - pos_);
    // Steps over the newline and may land beyond the end, which the first test treats as finished.
    // A final newline therefore yields no extra empty line.
    pos_ = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    ++lineNo_;
    return true;
  }

  bool ReadLines(ReadError& error) {
    std::string_view line;
    while (NextLine(line)) {
      if (const std::string bad = CheckLineBytes(line); !bad.empty()) return Fail(lineNo_, bad, error);
      const bool ok = where_ == Where::Text ? TextLine(line, error) : DirectiveLine(line, error);
      if (!ok) return false;
    }
    // The state left at the end of the file tells what is missing. Magic can remain only if no
    // line was read, since the first line either moves on to Header or fails.
    if (where_ == Where::Magic) return Fail(1, "empty file; expected 'VONDREL HELP 1'", error);
    if (where_ == Where::Text)
      return Fail(textLine_, "'text' of topic '" + Current().id + "' has no closing 'end'", error);
    if (where_ == Where::Topic) return EndTopic(error);
    return true;
  }

  // Needs at least one topic, which holds in the states Topic, Text and TopicDone. The reference
  // does not outlast the next StartTopic, because adding a topic may move the others.
  HelpTopic& Current() { return out_.topics.back(); }

  bool DirectiveLine(std::string_view line, ReadError& error) {
    if (where_ == Where::Magic) {
      // The whole line must match, so even a trailing space is refused.
      if (line != "VONDREL HELP 1") return Fail(lineNo_, "expected 'VONDREL HELP 1' on the first line", error);
      where_ = Where::Header;
      return true;
    }
    // A comment needs its # in the first column; an indented one fails the next check. In a text
    // block # is ordinary text, as those lines do not come here.
    if (Trim(line).empty() || line.front() == '#') return true;
    if (line.front() == ' ') return Fail(lineNo_, "directive lines start in the first column", error);
    const std::size_t space = line.find(' ');
    const std::string_view word = line.substr(0, space);
    // For "title  Dice rules " the word is "title" and the value "Dice rules". A line without a
    // space is all word, with an empty value.
    const std::string_view value = space == std::string_view::npos ? std::string_view() : Trim(line.substr(space));

    // Tested ahead of the state checks because a topic line is valid in all the states left here:
    // it closes the header or the topic before it.
    if (word == "topic") return StartTopic(value, error);
    if (where_ == Where::Header) return HeaderDirective(word, value, error);
    if (word == "contents" || word == "helponhelp")
      return Fail(lineNo_, "'" + std::string(word) + "' belongs in the header, before the first topic", error);
    // These words get a message that names the real mistake. What else follows a finished text,
    // "end" included, goes on to TopicDirective and is refused there.
    if (where_ == Where::TopicDone) {
      if (word == "title" || word == "context" || word == "keywords" || word == "text")
        return Fail(lineNo_,
                    "'" + std::string(word) + "' after the text of topic '" + Current().id + "'; 'text' comes last",
                    error);
    }
    return TopicDirective(word, value, error);
  }

  bool HeaderDirective(std::string_view word, std::string_view value, ReadError& error) {
    std::string* field = nullptr;
    if (word == "title")
      field = &out_.title;
    else if (word == "contents")
      field = &out_.contentsId;
    else if (word == "helponhelp")
      field = &out_.helpOnHelpId;
    else if (word == "context" || word == "keywords" || word == "text" || word == "end")
      return Fail(lineNo_, "'" + std::string(word) + "' outside a topic", error);
    else
      return Fail(lineNo_, "unknown directive '" + std::string(word) + "'", error);
    // A filled field is the sign that the directive was seen. That works because an empty value is
    // refused below.
    if (!field->empty()) return Fail(lineNo_, "'" + std::string(word) + "' given twice", error);
    if (value.empty()) return Fail(lineNo_, "'" + std::string(word) + "' needs a value", error);
    // The title is free text, but the other two must look like ids. Whether those topics exist is
    // for CheckHeader to find out.
    if (word != "title" && !IsValidId(value)) return Fail(lineNo_, "bad topic id '" + std::string(value) + "'", error);
    *field = std::string(value);
    return true;
  }

  bool StartTopic(std::string_view id, ReadError& error) {
    // EndTopic always fails: a topic still in this state has had no text.
    if (where_ == Where::Topic && !EndTopic(error)) return false;
    if (!IsValidId(id))
      return Fail(lineNo_, "bad topic id '" + std::string(id) + "' (use a-z, 0-9, '_' and '-', up to 64)", error);
    if (const auto it = out_.byId.find(id); it != out_.byId.end())
      return Fail(lineNo_,
                  "topic '" + std::string(id) + "' already defined on line " +
                      std::to_string(out_.topics[it->second].line),
                  error);
    if (out_.topics.size() >= kHelpMaxTopics)
      return Fail(lineNo_, "more than " + std::to_string(kHelpMaxTopics) + " topics", error);
    // The size before the topic is added is its index, so the first topic gets 0. The tables hold
    // indexes rather than pointers, which would break when the vector grows.
    out_.byId.emplace(std::string(id), out_.topics.size());
    HelpTopic& topic = out_.topics.emplace_back();
    topic.id = std::string(id);
    topic.line = lineNo_;
    where_ = Where::Topic;
    seenContext_ = seenKeywords_ = false;
    return true;
  }

  // Called when a topic is left without its text.
  bool EndTopic(ReadError& error) { return Fail(Current().line, "topic '" + Current().id + "' has no 'text'", error); }

  bool TopicDirective(std::string_view word, std::string_view value, ReadError& error) {
    HelpTopic& topic = Current();
    if (word == "title") {
      if (!topic.title.empty()) return Fail(lineNo_, "'title' given twice", error);
      if (value.empty()) return Fail(lineNo_, "'title' needs a value", error);
      topic.title = std::string(value);
      return true;
    }
    if (word == "context") {
      // A flag is needed here, because context number 0 is accepted without leaving a trace in the
      // topic.
      if (seenContext_) return Fail(lineNo_, "'context' given twice", error);
      seenContext_ = true;
      return Context(value, error);
    }
    if (word == "keywords") {
      if (seenKeywords_) return Fail(lineNo_, "'keywords' given twice; list them on one line", error);
      seenKeywords_ = true;
      return Keywords(value, error);
    }
    if (word == "text") {
      if (!value.empty()) return Fail(lineNo_, "'text' takes no value; the text starts on the next line", error);
      if (topic.title.empty()) return Fail(lineNo_, "topic '" + topic.id + "' has no title before its text", error);
      where_ = Where::Text;
      // Kept so that an unclosed or empty text is reported where it began, not at the line where
      // that was noticed.
      textLine_ = lineNo_;
      return true;
    }
    if (word == "end") return Fail(lineNo_, "'end' without 'text'", error);
    return Fail(lineNo_, "unknown directive '" + std::string(word) + "'", error);
  }

  bool Context(std::string_view value, ReadError& error) {
    std::uint32_t number = 0;
    // Leading zeros are refused, so "007" is no number while a lone "0" is.
    const NumberProblem problem =
        value.size() > 1 && value.front() == '0' ? NumberProblem::NotANumber : ParseDecimal(value, number);
    if (problem == NumberProblem::NotANumber)
      return Fail(lineNo_, "bad context number '" + std::string(value) + "'", error);
    if (problem == NumberProblem::OutOfRange || number > 0x7FFFFFFF)
      return Fail(lineNo_, "context number " + std::string(value) + " is too large", error);
    // Zero means no context number: it is neither stored nor checked for duplicates, so several
    // topics may give it.
    if (number == 0) return true;
    const auto context = static_cast<std::uint32_t>(number);
    if (const auto it = out_.byContext.find(context); it != out_.byContext.end())
      return Fail(lineNo_,
                  "context number " + std::string(value) + " already used by topic '" + out_.topics[it->second].id +
                      "'",
                  error);
    out_.byContext.emplace(context, out_.topics.size() - 1);
    Current().context = context;
    return true;
  }

  // Splits the line at semicolons and records where each keyword lies. An empty piece is an error,
  // so "dice;" fails at its second, empty keyword.
  bool Keywords(std::string_view value, ReadError& error) {
    const auto topic = static_cast<std::uint32_t>(out_.topics.size() - 1);
    seenFolded_.clear();
    while (true) {
      const std::size_t semicolon = value.find(';');
      const std::string_view keyword = Trim(value.substr(0, semicolon));
      if (keyword.empty()) return Fail(lineNo_, "empty keyword", error);
      // Compared without ASCII case, so "Dice; dice" is refused. This also keeps a topic from
      // being listed twice under one index entry.
      if (!seenFolded_.insert(FoldCase(keyword)).second)
        return Fail(lineNo_, "keyword '" + std::string(keyword) + "' given twice", error);
      if (seenFolded_.size() > kHelpMaxKeywordsPerTopic)
        return Fail(lineNo_, "more than " + std::to_string(kHelpMaxKeywordsPerTopic) + " keywords", error);
      // Where it lies in the file's text, which outlives the read.
      keywords_.push_back({static_cast<std::uint32_t>(keyword.data() - text_.data()),
                           static_cast<std::uint32_t>(keyword.size()), topic});
      if (semicolon == std::string_view::npos) return true;
      value.remove_prefix(semicolon + 1);
    }
  }

  // ---- text blocks ----

  bool TextLine(std::string_view line, ReadError& error) {
    // Only a line that is exactly "end" closes the text; "end of the game" is ordinary text, and
    // an "end" indented by four spaces is preformatted.
    if (line == "end") {
      if (Current().body.empty()) return Fail(textLine_, "text of topic '" + Current().id + "' is empty", error);
      paragraphOpen_ = false;
      where_ = Where::TopicDone;
      return true;
    }
    // A blank line separates paragraphs, preformatted ones too, and leaves nothing in the body.
    if (Trim(line).empty()) {
      paragraphOpen_ = false;
      return true;
    }
    auto& body = Current().body;
    if (line.substr(0, 4) == "    ") {
      // Consecutive preformatted lines share one span, joined by newlines. Four spaces are removed
      // and further ones kept, and links are not looked for.
      if (!paragraphOpen_ || body.back().kind != HelpParagraph::Kind::Preformatted) {
        if (!OpenParagraph(HelpParagraph::Kind::Preformatted, error)) return false;
        body.back().spans.push_back({std::string(line.substr(4)), {}, lineNo_});
      } else {
        body.back().spans.back().text += '\n';
        body.back().spans.back().text += line.substr(4);
      }
      return true;
    }
    if (line.front() == ' ')
      return Fail(lineNo_, "indent preformatted lines by four spaces, other lines not at all", error);
    // Every dash line starts a new item, even straight after another. A following line without a
    // dash continues the item, because only a closed or preformatted paragraph makes plain text
    // open a new one.
    if (line.substr(0, 2) == "- ") {
      line = Trim(line.substr(2));
      if (line.empty()) return Fail(lineNo_, "empty list item", error);
      if (!OpenParagraph(HelpParagraph::Kind::Item, error)) return false;
    } else if (!paragraphOpen_ || body.back().kind == HelpParagraph::Kind::Preformatted) {
      if (!OpenParagraph(HelpParagraph::Kind::Text, error)) return false;
    } else {
      // The source line break inside a paragraph becomes one space.
      AppendPlain(" ");
    }
    return Words(Trim(line), error);
  }

  bool OpenParagraph(HelpParagraph::Kind kind, ReadError& error) {
    // Counts over the whole file, not per topic. Incrementing before the comparison lets exactly
    // the maximum through.
    if (++paragraphs_ > kHelpMaxParagraphs)
      return Fail(lineNo_, "more than " + std::to_string(kHelpMaxParagraphs) + " paragraphs in the file", error);
    Current().body.push_back({kind, {}});
    paragraphOpen_ = true;
    return true;
  }

  // Extends the last span unless that is a link, so neighbouring plain pieces merge and keep the
  // line of the first. Even empty text opens a span, so a paragraph that begins with a link has an
  // empty plain span before it.
  void AppendPlain(std::string_view text) {
    auto& spans = Current().body.back().spans;
    if (spans.empty() || !spans.back().link.empty()) spans.push_back({{}, {}, lineNo_});
    spans.back().text += text;
  }

  // One line of a paragraph: plain text and [[id|label]] links.
  bool Words(std::string_view line, ReadError& error) {
    while (!line.empty()) {
      const std::size_t open = line.find("[[");
      AppendPlain(line.substr(0, open));
      if (open == std::string_view::npos) return true;
      line.remove_prefix(open + 2);
      const std::size_t close = line.find("]]");
      if (close == std::string_view::npos) return Fail(lineNo_, "'[[' without ']]' on the same line", error);
      const std::string_view inside = line.substr(0, close);
      line.remove_prefix(close + 2);
      if (inside.find("[[") != std::string_view::npos) return Fail(lineNo_, "'[[' inside a link", error);
      const std::size_t bar = inside.find('|');
      const std::string_view target = Trim(inside.substr(0, bar));
      // Without a bar the label stays empty, which marks a link that shows its target's title. An
      // empty label after a bar is therefore refused below, to keep the two cases apart.
      const std::string_view label = bar == std::string_view::npos ? std::string_view() : Trim(inside.substr(bar + 1));
      if (!IsValidId(target)) return Fail(lineNo_, "bad link target '" + std::string(target) + "'", error);
      if (bar != std::string_view::npos && label.empty())
        return Fail(lineNo_, "link to '" + std::string(target) + "' has an empty text", error);
      if (++links_ > kHelpMaxLinks)
        return Fail(lineNo_, "more than " + std::to_string(kHelpMaxLinks) + " links in the file", error);
      Current().body.back().spans.push_back({std::string(label), std::string(target), lineNo_});
    }
    return true;
  }

  // ---- whole-file checks ----

  bool CheckHeader(ReadError& error) {
    if (out_.title.empty()) return Fail(1, "no 'title' line in the header", error);
    if (out_.contentsId.empty()) return Fail(1, "no 'contents' line in the header", error);
    if (out_.helpOnHelpId.empty()) return Fail(1, "no 'helponhelp' line in the header", error);
    if (out_.topics.empty()) return Fail(lineNo_, "no topics", error);
    for (const std::string* id : {&out_.contentsId, &out_.helpOnHelpId})
      if (!out_.FindTopic(*id))
        return Fail(1,
                    (id == &out_.contentsId ? "contents" : "help-on-help") + std::string(" topic '") + *id +
                        "' is not defined",
                    error);
    return true;
  }

  // Links are checked once all topics are known, so they may point forward.
  // A link without its own text shows the target's title, which counts
  // towards what the topic shows.
  bool CheckLinks(ReadError& error) {
    for (HelpTopic& topic : out_.topics) {
      // The title is part of what the topic shows, so it counts towards the topic's limit but not
      // towards any paragraph's.
      std::size_t shown = topic.title.size();
      for (HelpParagraph& paragraph : topic.body) {
        std::size_t inParagraph = 0;
        for (HelpSpan& span : paragraph.spans) {
          // Must come before SpanText, which needs the target's title when the link has no label.
          if (!span.link.empty() && !out_.FindTopic(span.link))
            return Fail(span.line, "link to unknown topic '" + span.link + "'", error);
          const std::size_t size = out_.SpanText(span).size();
          inParagraph += size;
          // Tested after each span, so the line reported is that of the span that went over the
          // limit.
          if (inParagraph > kHelpMaxParagraphTextBytes)
            return Fail(span.line,
                        "paragraph shows more than " + std::to_string(kHelpMaxParagraphTextBytes / 1024) +
                            " KiB of text, its links' titles counted",
                        error);
          shown += size;
          if (shown > kHelpMaxTopicTextBytes)
            return Fail(span.line,
                        "topic '" + topic.id + "' shows more than " + std::to_string(kHelpMaxTopicTextBytes / 1024) +
                            " KiB of text, its links' titles counted",
                        error);
        }
      }
    }
    return true;
  }

  // One entry per keyword, its topics in file order. Uses of a keyword are
  // sorted by their folded text; the sort is stable, so the first of equal
  // ones is the first use in the file.
  void BuildIndex() {
    const auto text = [this](const KeywordUse& use) { return text_.substr(use.at, use.size); };
    std::stable_sort(keywords_.begin(), keywords_.end(),
                     [&](const KeywordUse& a, const KeywordUse& b) { return FoldedLess(text(a), text(b)); });
    out_.keywordTopics.reserve(keywords_.size());
    for (std::size_t i = 0; i < keywords_.size(); ++i) {
      const std::string_view spelling = text(keywords_[i]);
      // In sorted order a use is either equal to the one before or greater, so "less" in this one
      // direction is enough to spot a new keyword.
      if (i == 0 || FoldedLess(text(keywords_[i - 1]), spelling)) {
        out_.index.push_back({static_cast<std::uint32_t>(out_.keywordText.size()),
                              static_cast<std::uint32_t>(spelling.size()),
                              static_cast<std::uint32_t>(out_.keywordTopics.size()), 0});
        out_.keywordText += spelling;
      }
      out_.keywordTopics.push_back(keywords_[i].topic);
      // The entry was added with a count of 0, so this also counts its first topic.
      ++out_.index.back().topicCount;
    }
    keywords_ = {};
  }

  // A position and size instead of a string, so sorting moves small records and copies no text.
  struct KeywordUse {
    std::uint32_t at, size;  // in text_
    std::uint32_t topic;
  };

  std::string_view text_;
  std::string_view source_;
  HelpFile& out_;
  std::vector<KeywordUse> keywords_;
  // Runs through the whole file and is not reset between topics, as is links_.
  std::size_t paragraphs_ = 0;
  std::size_t links_ = 0;
  std::unordered_set<std::string> seenFolded_;  // of the topic's keywords line
  std::size_t pos_ = 0;
  int lineNo_ = 0;
  int textLine_ = 0;
  Where where_ = Where::Magic;
  // Whether the next text line may join the last paragraph. It must be false when a text begins,
  // as the body is then empty and has no last paragraph; "end" clears it for the next topic.
  bool paragraphOpen_ = false;
  bool seenContext_ = false;
  bool seenKeywords_ = false;
};

}  // namespace

// Gives null for an unknown id. The pointer leads into topics, so it holds only as long as that
// vector is not changed or destroyed.
const HelpTopic* HelpFile::FindTopic(std::string_view id) const {
  const auto it = byId.find(id);
  return it == byId.end() ? nullptr : &topics[it->second];
}

const HelpTopic* HelpFile::FindContext(std::int64_t context) const {
  // The range is tested before the cast to 32 bits, which would turn 4294967297 into 1 and find
  // the wrong topic. Zero is never stored, as Context skips it.
  if (context <= 0 || context > 0x7FFFFFFF) return nullptr;
  const auto it = byContext.find(static_cast<std::uint32_t>(context));
  return it == byContext.end() ? nullptr : &topics[it->second];
}

// On failure out is left empty and error says why; on success error is blank. Whatever out held
// before is lost in both cases.
bool ParseHelpFile(std::string_view text, std::string_view sourceName, HelpFile& out, ReadError& error) {
  out = HelpFile{};
  error = ReadError{};
  Parser parser(text, sourceName, out);
  if (parser.Run(error)) return true;
  out = HelpFile{};
  return false;
}
