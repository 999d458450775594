#pragma once
// Reader for our help files (ZAV32.HLP, ZAV16.HLP): a small, strict text
// format that the help viewer shows. No Qt here, so it can be fuzzed alone.
//
//   VONDREL HELP 1
//   # a comment line (outside text blocks only)
//   title Vondrel Help
//   contents contents              id of the contents topic
//   helponhelp usinghelp           id of the How to Use Help topic
//
//   topic contents                 id: a-z 0-9 _ -, up to 64 characters
//   context 4                      optional; 0 or missing means none
//   title Contents
//   keywords contents; overview    optional; separated by ';'
//   text
//   A paragraph runs until an empty line. Links read
//   [[rolling|Rolling the dice]], or [[rolling]] for the topic's own title.
//   - A line starting "- " is a list item.
//       A line indented by four spaces is preformatted (tables).
//   end
//
// Header lines come first, each exactly once; then the topics. Inside a topic
// 'text' comes last and runs to a line that reads exactly "end". There is no
// way to include another file. Any mistake stops the read with one message
// "<source>:<line>: <what>". The limits below keep every file the reader
// accepts quick to show: none of them is near what real help needs.
#include <cstddef>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text/ReadError.h"

struct HelpSpan {
  std::string text;  // empty for a link that shows its target's title
  std::string link;  // target topic id; empty for plain text
  int line = 0;      // where the link was written
};

struct HelpParagraph {
  enum class Kind { Text, Item, Preformatted };
  Kind kind = Kind::Text;
  // Text and Item: words joined by single spaces, links as their own spans.
  // Preformatted: one span, its lines joined by '\n', indentation past the
  // first four spaces kept.
  std::vector<HelpSpan> spans;
};

struct HelpTopic {
  std::string id;
  std::uint32_t context = 0;  // 0: none
  std::string title;
  std::vector<HelpParagraph> body;
  int line = 0;  // of its 'topic' line
};

// An index entry, kept small: a file may have hundreds of thousands. Its
// text and topics lie in the file's shared stores (HelpFile::Text, Topics).
struct HelpKeyword {
  std::uint32_t textAt = 0;  // spelling of its first use, in HelpFile::keywordText
  std::uint32_t textSize = 0;
  std::uint32_t topicsAt = 0;  // indexes into HelpFile::topics, file order, in HelpFile::keywordTopics
  std::uint32_t topicCount = 0;
};

struct HelpFile {
  std::string title;
  std::string contentsId;
  std::string helpOnHelpId;
  std::vector<HelpTopic> topics;  // file order
  // Keywords sorted case-insensitively (ASCII); keywords that differ only in
  // case are one entry.
  std::vector<HelpKeyword> index;
  std::string keywordText;
  std::vector<std::uint32_t> keywordTopics;

  std::string_view Text(const HelpKeyword& keyword) const {
    return std::string_view(keywordText).substr(keyword.textAt, keyword.textSize);
  }
  std::span<const std::uint32_t> Topics(const HelpKeyword& keyword) const {
    return std::span(keywordTopics).subspan(keyword.topicsAt, keyword.topicCount);
  }
  // What a span shows: its own text, or for a link without one the title of
  // the topic it leads to. Valid on a file that ParseHelpFile accepted.
  const std::string& SpanText(const HelpSpan& span) const {
    return span.text.empty() && !span.link.empty() ? FindTopic(span.link)->title : span.text;
  }

  const HelpTopic* FindTopic(std::string_view id) const;
  const HelpTopic* FindContext(std::int64_t context) const;  // nullptr for 0
  // Valid on a file that ParseHelpFile accepted.
  const HelpTopic& Contents() const { return *FindTopic(contentsId); }
  const HelpTopic& HelpOnHelp() const { return *FindTopic(helpOnHelpId); }

  std::map<std::string, std::size_t, std::less<>> byId;
  std::map<std::uint32_t, std::size_t> byContext;
};

inline constexpr std::size_t kHelpMaxBytes = 4 * 1024 * 1024;
inline constexpr std::size_t kHelpMaxLineBytes = 2000;
inline constexpr std::size_t kHelpMaxTopics = 5000;
inline constexpr std::size_t kHelpMaxKeywordsPerTopic = 200;
inline constexpr std::size_t kHelpMaxIdBytes = 64;
// A topic shows at most this much text, its links' titles counted: a short
// link to a long title would otherwise let a small file ask for gigabytes.
inline constexpr std::size_t kHelpMaxTopicTextBytes = 1024 * 1024;
// A paragraph is laid out whole each time: it shows at most this much.
inline constexpr std::size_t kHelpMaxParagraphTextBytes = 16 * 1024;
// Paragraphs (list items and tables included) and links in the whole file:
// each costs far more to hold and show than the few bytes it is written in.
inline constexpr std::size_t kHelpMaxParagraphs = 20000;
inline constexpr std::size_t kHelpMaxLinks = 10000;

// Returns true and fills `out`, or false and fills `error` (the source is
// `sourceName`). Safe on any bytes; `out` is reset first.
bool ParseHelpFile(std::string_view text, std::string_view sourceName, HelpFile& out, ReadError& error);
