/*
 * Drives ParseHelpFile with texts held in memory and checks both outcomes: a filled HelpFile, or
 * false with an error whose message gives source, line and fault. One good text is read in full
 * and again with CR LF line ends, and a table of broken texts, put together by Header, Topic and
 * Repeat, fixes the exact message for each fault. The limits on shown text are tried at the limit
 * and one link past it, and at the end the good text is cut and overwritten at every byte. The
 * tests share only constant texts and helpers that keep no state, so their order does not matter.
 */
#include "platform/helpengine/HelpFile.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>

namespace {

// Several tests rest on details of these 34 lines. The topics stand in the order main, roll,
// howto, so their indexes are 0, 1 and 2; "roll" and "ROLL" differ only in case; and howto has its
// keywords and context before its title. Adding or removing a line also moves the line bound in
// DamagedCopiesGiveAFileOrALineError.
const char kGood[] =
    "VONDREL HELP 1\n"
    "# a comment\n"
    "title Test Help\n"
    "contents main\n"
    "helponhelp howto\n"
    "\n"
    "topic main\n"
    "title Contents\n"
    "keywords roll; Overview\n"
    "text\n"
    "First line of a paragraph\n"
    "and its second line with [[roll|a link]].\n"
    "\n"
    "- an item linking [[howto]]\n"
    "- another item\n"
    "    Dice   2   3\n"
    "       1  90  80\n"
    "A # is text here, and [not] a link.\n"
    "end\n"
    "\n"
    "topic roll\n"
    "context 4\n"
    "title Rolling\n"
    "keywords ROLL; dice\n"
    "text\n"
    "Roll it.\n"
    "end\n"
    "topic howto\n"
    "keywords apple\n"
    "context 0\n"
    "title How to\n"
    "text\n"
    "Read.\n"
    "end\n";

TEST(HelpFile, GoodFileGivesTopicsParagraphsLinksAndIndex) {
  HelpFile file;
  ReadError error;
  // Stops the test on a refused file, because the checks below index into topics, paragraphs and
  // spans.
  ASSERT_TRUE(ParseHelpFile(kGood, "T.HLP", file, error)) << error.Message();
  EXPECT_EQ(file.title, "Test Help");
  EXPECT_EQ(file.Contents().id, "main");
  EXPECT_EQ(file.HelpOnHelp().title, "How to");
  ASSERT_EQ(file.topics.size(), 3u);

  ASSERT_NE(file.FindContext(4), nullptr);
  EXPECT_EQ(file.FindContext(4)->id, "roll");
  EXPECT_EQ(file.FindContext(0), nullptr);  // 0 means none, even with "context 0" written
  EXPECT_EQ(file.FindContext(-4), nullptr);
  EXPECT_EQ(file.FindContext(4 + (std::int64_t{1} << 32)), nullptr);  // no wrap-around to 4
  EXPECT_EQ(file.FindTopic("nope"), nullptr);

  // Five paragraphs: the blank line ends the first, each "- " starts an item, the two indented
  // lines together make one preformatted block, and the unindented line after them starts a new
  // text paragraph without a blank line between.
  const auto& body = file.Contents().body;
  ASSERT_EQ(body.size(), 5u);
  EXPECT_EQ(body[0].kind, HelpParagraph::Kind::Text);
  // The line end inside the paragraph became one space, and the link cut the text in three: what
  // stands before it, the link itself, and the full stop after it.
  ASSERT_EQ(body[0].spans.size(), 3u);
  EXPECT_EQ(body[0].spans[0].text, "First line of a paragraph and its second line with ");
  EXPECT_EQ(body[0].spans[1].link, "roll");
  EXPECT_EQ(body[0].spans[1].text, "a link");
  EXPECT_EQ(body[0].spans[2].text, ".");
  EXPECT_EQ(body[1].kind, HelpParagraph::Kind::Item);
  EXPECT_EQ(file.SpanText(body[1].spans.back()), "How to");  // a bare link shows the topic's title
  EXPECT_EQ(file.SpanText(body[0].spans[1]), "a link");
  EXPECT_EQ(body[2].kind, HelpParagraph::Kind::Item);
  EXPECT_EQ(body[3].kind, HelpParagraph::Kind::Preformatted);
  // Four leading spaces are the indent and are dropped; the rest are kept. The second line has
  // seven before the 1, so three remain and the columns still line up.
  EXPECT_EQ(body[3].spans[0].text, "Dice   2   3\n   1  90  80");
  // Inside a text a # starts no comment, unlike in the header, and single brackets make no link.
  EXPECT_EQ(body[4].spans[0].text, "A # is text here, and [not] a link.");

  // Sorted ignoring case; "roll" and "ROLL" are one keyword of two topics.
  std::vector<std::string> keywords;
  for (const auto& k : file.index) keywords.emplace_back(file.Text(k));
  // Plain byte order would put "Overview" first, as capitals sort before small letters. The merged
  // keyword shows main's spelling, "roll".
  EXPECT_EQ(keywords, (std::vector<std::string>{"apple", "dice", "Overview", "roll"}));
  // Entry 3 is "roll"; its topics are given as indexes into file.topics, here main (0) and roll
  // (1).
  const auto rollTopics = file.Topics(file.index[3]);
  EXPECT_EQ(std::vector<std::uint32_t>(rollTopics.begin(), rollTopics.end()), (std::vector<std::uint32_t>{0, 1}));
}

TEST(HelpFile, CrLfLineEndsAreAccepted) {
  std::string crlf;
  for (char c : std::string(kGood)) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  HelpFile file;
  ReadError error;
  ASSERT_TRUE(ParseHelpFile(crlf, "T.HLP", file, error)) << error.Message();
  // A CR left at the end of the line would show up here as part of the title.
  EXPECT_EQ(file.topics[2].title, "How to");
}

// One broken file per row: the error names the file, the line and the fault.
struct BrokenCase {
  // Becomes part of the test's name, so it must be unique in the table and made of letters, digits
  // and underscores.
  const char* name;
  std::string text;
  std::string expected;  // whole error message
};

std::string Header(const char* extra = "") {
  return std::string("VONDREL HELP 1\ntitle T\ncontents a\nhelponhelp a\n") + extra;
}
std::string Repeat(const std::string& s, std::size_t times) {
  std::string all;
  for (std::size_t i = 0; i < times; ++i) all += s;
  return all;
}
std::string Topic(const char* id, const char* lines = "", const char* body = "Body.\n") {
  return std::string("topic ") + id + "\n" + lines + "title A title\ntext\n" + body + "end\n";
}

class HelpFileBroken : public testing::TestWithParam<BrokenCase> {};

TEST_P(HelpFileBroken, NamesTheLine) {
  HelpFile file;
  // Set beforehand so that the check for an empty title proves a failed parse also clears what the
  // caller's object held.
  file.title = "left over";
  ReadError error;
  EXPECT_FALSE(ParseHelpFile(GetParam().text, "ZAV32.HLP", file, error));
  EXPECT_EQ(error.Message(), GetParam().expected);
  EXPECT_TRUE(file.topics.empty());
  EXPECT_TRUE(file.title.empty());
}

const BrokenCase kBroken[] = {
    {"Empty", "", "ZAV32.HLP:1: empty file; expected 'VONDREL HELP 1'"},
    {"WrongMagic", "VONDREL HELP 2\n", "ZAV32.HLP:1: expected 'VONDREL HELP 1' on the first line"},
    {"UnknownDirective", Header("include other.hlp\n") + Topic("a"), "ZAV32.HLP:5: unknown directive 'include'"},
    {"UnknownInTopic", Header() + Topic("a", "colour red\n"), "ZAV32.HLP:6: unknown directive 'colour'"},
    {"DuplicateTopic", Header() + Topic("a") + Topic("a"), "ZAV32.HLP:10: topic 'a' already defined on line 5"},
    {"DuplicateContext", Header() + Topic("a", "context 3\n") + Topic("b", "context 3\n"),
     "ZAV32.HLP:12: context number 3 already used by topic 'a'"},
    {"LinkToUnknown", Header() + Topic("a", "", "Fine.\n\nSee [[rolls|the rolls]].\n"),
     "ZAV32.HLP:10: link to unknown topic 'rolls'"},
    {"MissingContentsTopic", "VONDREL HELP 1\ntitle T\ncontents nope\nhelponhelp a\n" + Topic("a"),
     "ZAV32.HLP:1: contents topic 'nope' is not defined"},
    {"MissingHelpOnHelpLine", "VONDREL HELP 1\ntitle T\ncontents a\n" + Topic("a"),
     "ZAV32.HLP:1: no 'helponhelp' line in the header"},
    {"NoTopics", Header(), "ZAV32.HLP:4: no topics"},
    {"NegativeContext", Header() + Topic("a", "context -1\n"), "ZAV32.HLP:6: bad context number '-1'"},
    {"LeadingZeroContext", Header() + Topic("a", "context 04\n"), "ZAV32.HLP:6: bad context number '04'"},
    {"HugeContext", Header() + Topic("a", "context 4294967300\n"),
     "ZAV32.HLP:6: context number 4294967300 is too large"},
    {"MissingEnd", Header() + "topic a\ntitle A\ntext\nBody.\n",
     "ZAV32.HLP:7: 'text' of topic 'a' has no closing 'end'"},
    {"TopicWithoutText", Header() + "topic a\ntitle A\n" + Topic("b"), "ZAV32.HLP:5: topic 'a' has no 'text'"},
    {"TextBeforeTitle", Header() + "topic a\ntext\nx\nend\n", "ZAV32.HLP:6: topic 'a' has no title before its text"},
    {"EmptyText", Header() + "topic a\ntitle A\ntext\n\nend\n", "ZAV32.HLP:7: text of topic 'a' is empty"},
    {"DirectiveAfterText", Header() + Topic("a") + "keywords late\n",
     "ZAV32.HLP:10: 'keywords' after the text of topic 'a'; 'text' comes last"},
    {"HeaderAfterTopic", Header() + Topic("a") + "contents a\n",
     "ZAV32.HLP:10: 'contents' belongs in the header, before the first topic"},
    {"BadId", Header() + "topic Big Id\n", "ZAV32.HLP:5: bad topic id 'Big Id' (use a-z, 0-9, '_' and '-', up to 64)"},
    {"UnclosedLink", Header() + Topic("a", "", "See [[a|here.\n"), "ZAV32.HLP:8: '[[' without ']]' on the same line"},
    {"EmptyLinkText", Header() + Topic("a", "", "See [[a|]].\n"), "ZAV32.HLP:8: link to 'a' has an empty text"},
    {"EmptyKeyword", Header() + Topic("a", "keywords one;;two\n"), "ZAV32.HLP:6: empty keyword"},
    {"RepeatedKeyword", Header() + Topic("a", "keywords Roll; roll\n"), "ZAV32.HLP:6: keyword 'roll' given twice"},
    {"OddIndent", Header() + Topic("a", "", "  two spaces\n"),
     "ZAV32.HLP:8: indent preformatted lines by four spaces, other lines not at all"},
    {"Tab", Header() + Topic("a", "", "a\tb\n"), "ZAV32.HLP:8: tab character; use spaces"},
    {"NulByte", Header() + Topic("a") + std::string("x\0", 2), "ZAV32.HLP:10: control character 0"},
    {"BadUtf8", Header() + Topic("a", "", "caf\xC3\n"), "ZAV32.HLP:8: text is not valid UTF-8"},
    {"OverlongUtf8", Header() + Topic("a", "", "\xC0\xAF\n"), "ZAV32.HLP:8: text is not valid UTF-8"},
    {"LongLine", Header() + Topic("a", "", (std::string(2001, 'x') + "\n").c_str()),
     "ZAV32.HLP:8: line is longer than 2000 bytes"},
    {"TooManyParagraphs", Header() + Topic("a", "", Repeat("x\n\n", kHelpMaxParagraphs + 1).c_str()),
     "ZAV32.HLP:" + std::to_string(8 + 2 * kHelpMaxParagraphs) + ": more than 20000 paragraphs in the file"},
    {"TooManyItems", Header() + Topic("a", "", Repeat("- x\n", kHelpMaxParagraphs + 1).c_str()),
     "ZAV32.HLP:" + std::to_string(8 + kHelpMaxParagraphs) + ": more than 20000 paragraphs in the file"},
    {"TooManyLinks", Header() + Topic("a", "", Repeat(Repeat("[[a]]", 100) + "\n", kHelpMaxLinks / 100 + 1).c_str()),
     "ZAV32.HLP:" + std::to_string(8 + kHelpMaxLinks / 100) + ": more than 10000 links in the file"},
    {"TooBig", Header() + Topic("a") + std::string(kHelpMaxBytes, '\n'), "ZAV32.HLP:1: file is larger than 4 MiB"},
};

INSTANTIATE_TEST_SUITE_P(Broken, HelpFileBroken, testing::ValuesIn(kBroken),
                         [](const testing::TestParamInfo<BrokenCase>& c) { return std::string(c.param.name); });

// A short link to a long title shows the whole title each time: a small
// file must not ask the viewer for more text than a paragraph or a topic
// may show.
TEST(HelpFile, LinksMayNotShowMoreThanAParagraphOrATopicHolds) {
  // The title line is 6 + 1990 = 1996 bytes, just inside the 2000 a line may have, so a five-byte
  // link shows as much text as possible.
  const std::string target = "topic b\ntitle " + std::string(1990, 'T') + "\ntext\nB.\nend\n";
  // 16384 / 1990 rounds down to 8: eight titles are 15920 bytes, nine are 17910.
  const std::size_t perParagraph = kHelpMaxParagraphTextBytes / 1990;  // 8 fit, 9 do not
  // Body lines start at line 8; `count` links, `perLine` to a paragraph
  // each on a line of its own.
  const auto file = [&](std::size_t count, std::size_t perLine) {
    std::string body;
    for (std::size_t i = 0; i < count; ++i) body += i % perLine == perLine - 1 ? "[[b]]\n\n" : "[[b]]";
    return Header() + Topic("a", "", (body + "\n").c_str()) + target;
  };
  struct Case {
    std::size_t links, perLine;
    std::string error;  // empty: accepted
  } cases[] = {
      {perParagraph, perParagraph, ""},
      {perParagraph + 1, perParagraph + 1,
       "ZAV32.HLP:8: paragraph shows more than 16 KiB of text, its links' titles counted"},
  };
  // The topic's text, "A title" and the links, up to its limit and one over.
  const std::size_t fit = (kHelpMaxTopicTextBytes - 7) / 1990;
  const std::string over = "ZAV32.HLP:" + std::to_string(8 + 2 * (fit / perParagraph)) +
                           ": topic 'a' shows more than 1024 KiB of text, its links' titles counted";
  for (const Case& c : cases) {
    HelpFile parsed;
    ReadError error;
    EXPECT_EQ(ParseHelpFile(file(c.links, c.perLine), "ZAV32.HLP", parsed, error), c.error.empty()) << c.links;
    // An accepted file must leave `what` empty; a refused one is compared by its whole message,
    // source and line included.
    EXPECT_EQ(c.error.empty() ? error.what : error.Message(), c.error);
  }
  HelpFile parsed;
  ReadError error;
  // Eight links to a paragraph keep each paragraph under its own limit, so only the topic's limit
  // can decide these two calls.
  EXPECT_TRUE(ParseHelpFile(file(fit, perParagraph), "ZAV32.HLP", parsed, error)) << error.Message();
  EXPECT_FALSE(ParseHelpFile(file(fit + 1, perParagraph), "ZAV32.HLP", parsed, error));
  EXPECT_EQ(error.Message(), over);
}

// Every cut of a good file, and every byte of it overwritten, gives either a
// file or one error in the "<source>:<line>: <what>" form, within the file.
TEST(HelpFile, DamagedCopiesGiveAFileOrALineError) {
  const std::string good = kGood;
  // The dot matches no line end, so the whole message also has to be a single line.
  const std::regex shape(R"(T\.HLP:([0-9]+): .+)");
  const int lines = 35;  // 34, and one more where a byte became a line end
  // An ASSERT in here leaves only the lambda, so one bad copy is reported and the remaining ones
  // are still tried.
  auto check = [&](const std::string& text) {
    HelpFile file;
    ReadError error;
    if (ParseHelpFile(text, "T.HLP", file, error)) {
      EXPECT_TRUE(error.what.empty());
      // Damage may leave a valid file, for example when it falls in plain text. What is accepted
      // must still have the topic that its contents line names.
      EXPECT_NE(file.FindTopic(file.contentsId), nullptr);
      return;
    }
    std::smatch match;
    const std::string message = error.Message();
    ASSERT_TRUE(std::regex_match(message, match, shape)) << message;
    const int line = std::stoi(match[1]);
    EXPECT_GE(line, 1) << error.Message();
    EXPECT_LE(line, lines) << error.Message();
  };
  // Starts with the empty text and ends with the file short of only its last line end.
  for (std::size_t cut = 0; cut < good.size(); ++cut) check(good.substr(0, cut));
  for (std::size_t at = 0; at < good.size(); ++at)
    for (char byte : {'\0', '[', ']', '|', ' ', '\n', '\xFF'}) {
      // Each copy starts from the good text, so exactly one byte is damaged at a time. Where the
      // byte already had that value the copy is the good file itself.
      std::string damaged = good;
      damaged[at] = byte;
      check(damaged);
    }
}

}  // namespace
