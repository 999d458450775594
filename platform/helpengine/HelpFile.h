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
// "<source>:<line>: <what>".
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text/ReadError.h"

struct HelpSpan {
  std::string text;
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
  std::vector<std::string> keywords;  // in file order
  std::vector<HelpParagraph> body;
  int line = 0;  // of its 'topic' line
};

struct HelpKeyword {
  std::string text;                 // spelling of its first use
  std::vector<std::size_t> topics;  // indexes into HelpFile::topics, file order
};

struct HelpFile {
  std::string title;
  std::string contentsId;
  std::string helpOnHelpId;
  std::vector<HelpTopic> topics;  // file order
  // Keywords sorted case-insensitively (ASCII); keywords that differ only in
  // case are one entry.
  std::vector<HelpKeyword> index;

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

// Returns true and fills `out`, or false and fills `error` (the source is
// `sourceName`). Safe on any bytes; `out` is reset first.
bool ParseHelpFile(std::string_view text, std::string_view sourceName, HelpFile& out, ReadError& error);
