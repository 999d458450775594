/*
 * Feeds whole form descriptions to the parser as in-memory text and compares either the object
 * tree it fills or the error message it returns. Well-formed input is checked field by field,
 * while broken input comes from a table that drives one parameterized test. The last two tests
 * stand on both sides of the depth and size limits. Line numbers are part of what is checked, so
 * adding or removing a line in an input text shifts the numbers expected for it.
 */
#include "platform/components/FormReader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

using Kind = FormValue::Kind;
using namespace std::string_view_literals;
using ::testing::ElementsAre;

TEST(FormReader, GoodFileGivesTheTree) {
  const std::string text =
      "# the main form\n"
      "object frmZAV: TfrmZAV\n"
      "  Caption = 'Vondrel 1.5'  # trailing comment\n"
      "  Font.Height = -11\n"
      "  Font.Style = [fsBold, fsItalic]\n"
      "  Anchors = [ ]\n"
      "  Color = clTeal\n"
      "  Hint = 'It''s # not a comment'\n"
      "  Empty = ''\n"
      "  object pnlDice: TPanel\n"
      "    HorzScrollBar.Visible = False\n"
      "    object lblDie1: TLabel\n"
      "      Left = 2147483647\n"
      "      Top = -2147483648\n"
      "    end\n"
      "  end\n"
      "  object lblResult: TLabel\n"
      "  end\n"
      "end\n"
      "# after the end\n";
  FormObject root;
  ReadError error;
  ASSERT_TRUE(ParseFormDescription(text, "Zav32.form", root, error)) << error.Message();

  EXPECT_EQ(root.name, "frmZAV");
  EXPECT_EQ(root.className, "TfrmZAV");
  EXPECT_EQ(root.line, 2);
  // ASSERT rather than EXPECT, because the indexing below would run past the end of a shorter
  // list. Only the root's own seven properties count; those of nested objects belong to the
  // children.
  ASSERT_EQ(root.properties.size(), 7u);
  const auto& p = root.properties;
  EXPECT_EQ(p[0].name, "Caption");
  EXPECT_EQ(p[0].value.kind, Kind::String);
  EXPECT_EQ(p[0].value.text, "Vondrel 1.5");
  EXPECT_EQ(p[0].line, 3);
  EXPECT_EQ(p[1].name, "Font.Height");
  EXPECT_EQ(p[1].value.kind, Kind::Integer);
  EXPECT_EQ(p[1].value.integer, -11);
  EXPECT_EQ(p[2].value.kind, Kind::Set);
  EXPECT_THAT(p[2].value.items, ElementsAre("fsBold", "fsItalic"));
  // Empty brackets are a value of their own: the kind is still Set, with no items.
  EXPECT_EQ(p[3].value.kind, Kind::Set);
  EXPECT_TRUE(p[3].value.items.empty());
  EXPECT_EQ(p[4].value.kind, Kind::Identifier);
  EXPECT_EQ(p[4].value.text, "clTeal");
  // Two rules meet in this value: the doubled quote becomes one, and a # between quotes does not
  // start a comment.
  EXPECT_EQ(p[5].value.text, "It's # not a comment");
  EXPECT_EQ(p[6].value.kind, Kind::String);
  EXPECT_EQ(p[6].value.text, "");

  ASSERT_EQ(root.children.size(), 2u);
  const FormObject& panel = root.children[0];
  EXPECT_EQ(panel.name, "pnlDice");
  EXPECT_EQ(panel.line, 10);
  ASSERT_EQ(panel.properties.size(), 1u);
  EXPECT_EQ(panel.properties[0].name, "HorzScrollBar.Visible");
  // There is no boolean kind, so False arrives as the text of the value.
  EXPECT_EQ(panel.properties[0].value.text, "False");
  ASSERT_EQ(panel.children.size(), 1u);
  const FormObject& die = panel.children[0];
  EXPECT_EQ(die.name, "lblDie1");
  ASSERT_EQ(die.properties.size(), 2u);
  EXPECT_EQ(die.properties[0].value.integer, 2147483647);
  // Written as a subtraction because 2147483648 does not fit an int, so negating that literal
  // would not give an int constant.
  EXPECT_EQ(die.properties[1].value.integer, -2147483647 - 1);
  EXPECT_EQ(die.properties[1].line, 14);
  EXPECT_EQ(root.children[1].name, "lblResult");
  EXPECT_TRUE(root.children[1].properties.empty());
}

TEST(FormReader, CompactLayoutAndCrLfAreAccepted) {
  FormObject root;
  ReadError error;
  ASSERT_TRUE(ParseFormDescription("object a:T\r\nX=1 Y='b'\r\nobject c:U end end", "f", root, error))
      << error.Message();
  ASSERT_EQ(root.properties.size(), 2u);
  EXPECT_EQ(root.properties[1].value.text, "b");
  EXPECT_EQ(root.properties[1].line, 2);
  ASSERT_EQ(root.children.size(), 1u);
  EXPECT_EQ(root.children[0].className, "U");
}

// One input that must be refused. Most messages here start at the colon before the line number,
// which pins the line as well as the wording.
struct BrokenCase {
  std::string_view text;
  const char* message;  // expected as a substring of the error
};

class FormReaderBroken : public ::testing::TestWithParam<BrokenCase> {};

// Besides the message, each row checks that the error starts with the source name and that the
// caller's object is left alone.
TEST_P(FormReaderBroken, FailsWithPreciseMessage) {
  const BrokenCase& c = GetParam();
  FormObject root;
  // A marker that a partly written result would replace.
  root.name = "untouched";
  ReadError error;
  EXPECT_FALSE(ParseFormDescription(c.text, "Zav32.form", root, error));
  EXPECT_THAT(error.Message(), ::testing::HasSubstr(c.message));
  // Searching backwards from position 0 can match only at the very start, so this is a "starts
  // with" test.
  EXPECT_EQ(error.Message().rfind("Zav32.form:", 0), 0u) << error.Message();
  EXPECT_EQ(root.name, "untouched") << "output must stay as it was on failure";
}

const BrokenCase kBroken[] = {
    {"", "Zav32.form:1: expected 'object'"},
    {"# only a comment\n", "Zav32.form:2: expected 'object'"},
    {"Caption = 'x'\n", "Zav32.form:1: expected 'object'"},
    {"object\n", "Zav32.form:2: expected a name after 'object'"},
    {"object end: T\nend", ":1: expected a name after 'object'"},
    {"object a T\nend", ":1: expected ':' after object name 'a'"},
    {"object a:\n  end", ":2: expected a class name for object 'a'"},
    {"object a: T\n\n\n\n\n\n  Caption 'x'\nend", "Zav32.form:7: expected '=' after 'Caption'"},
    {"object a: T\n  Caption = 'x\nend", ":2: unterminated string"},
    {"object a: T\n  Caption = 'x", ":2: unterminated string"},
    {"object a: T\n  Caption = 'it''\nend", ":2: unterminated string"},
    {"object a: T\n  Caption = 'a\0b'\nend"sv, ":2: NUL byte in string"},
    {"object a: T\n  Left = 2147483648\nend", ":2: integer out of range"},
    {"object a: T\n  Left = -2147483649\nend", ":2: integer out of range"},
    {"object a: T\n  Left = 99999999999999999999999999\nend", ":2: integer out of range"},
    {"object a: T\n  Left = -\nend", ":2: expected digits after '-'"},
    {"object a: T\n  Left = 12px\nend", ":2: malformed integer"},
    {"object a: T\n  Left = 1.5\nend", ":2: malformed integer"},
    {"object a: T\n  Left =\nend", ":3: expected a value for 'Left', found 'end'"},
    {"object a: T\n  Left = @\nend", ":2: expected a value for 'Left', found '@'"},
    {"object a: T\n  Left = ", ":2: expected a value for 'Left', found end of file"},
    {"object a: T\n  S = [x y]\nend", ":2: expected ',' or ']' in the set for 'S', found 'y'"},
    {"object a: T\n  S = [x,]\nend", ":2: expected a name in the set for 'S', found ']'"},
    {"object a: T\n  S = [x, x]\nend", ":2: 'x' twice in the set for 'S'"},
    {"object a: T\n  S = [x\n", ":3: expected ',' or ']' in the set for 'S', found end of file"},
    {"object a: T\n  Font. = 1\nend", ":2: expected a name after 'Font.'"},
    {"object a: T\n  Left = 1\n  Left = 2\nend", ":3: duplicate property 'Left' (first at line 2)"},
    {"object a: T\n  'x'\nend", ":2: expected a property, 'object' or 'end' in 'a', found '''"},
    {"object a: T\n  \x01\nend", ":2: expected a property, 'object' or 'end' in 'a', found byte 0x01"},
    {"object frm: T\n"
     "  object pnlDice: TPanel\n"
     "    object lblDie1: TLabel\n"
     "    end\n",
     "Zav32.form:5: 'end' missing for object 'pnlDice' opened at line 2"},
    {"object a: T\nend\nend\n", ":3: text after the final 'end'"},
    {"object a: T\nend\nobject b: T\nend\n", ":3: text after the final 'end'"},
    {"object frm: T\n"
     "  object p: TPanel\n"
     "    object lblDie1: TLabel\n    end\n"
     "  end\n"
     "  object lblDie1: TLabel\n  end\n"
     "end\n",
     ":6: duplicate name 'lblDie1' (first at line 3)"},
    {"object frm: T\nobject frm: T\nend\nend", ":2: duplicate name 'frm' (first at line 1)"},
};

// Every row becomes a test of its own, so one failing row does not hide the others.
INSTANTIATE_TEST_SUITE_P(Table, FormReaderBroken, ::testing::ValuesIn(kBroken));

// Puts one object on each line, so the object at depth n opens on line n. The names are numbered
// because a repeated name is an error in itself and would mask the depth check.
std::string Nested(int depth) {
  std::string s;
  for (int i = 0; i < depth; ++i) s += "object o" + std::to_string(i) + ": T\n";
  for (int i = 0; i < depth; ++i) s += "end\n";
  return s;
}

// The limit is inclusive: 32 levels parse, and the 33rd object is refused on its own line, 33.
TEST(FormReader, NestingIsLimited) {
  FormObject root;
  ReadError error;
  EXPECT_TRUE(ParseFormDescription(Nested(kFormMaxDepth), "f", root, error)) << error.Message();
  EXPECT_FALSE(ParseFormDescription(Nested(kFormMaxDepth + 1), "f", root, error));
  // The 32 is spelled out here and below, so a change of kFormMaxDepth has to be carried into
  // these texts.
  EXPECT_EQ(error.Message(), "f:" + std::to_string(kFormMaxDepth + 1) + ": objects nested deeper than 32");
  // Far deeper than the limit must fail the same way, not exhaust the stack.
  EXPECT_FALSE(ParseFormDescription(Nested(20000), "f", root, error));
  EXPECT_THAT(error.Message(), ::testing::HasSubstr("objects nested deeper than 32"));
}

// Blank lines pad a valid form to exactly the limit, which is accepted, so only the size can
// explain the failure after one more byte.
TEST(FormReader, SizeIsLimited) {
  std::string text = "object a: T\nend\n";
  text.resize(kFormMaxBytes, '\n');
  FormObject root;
  ReadError error;
  EXPECT_TRUE(ParseFormDescription(text, "f", root, error)) << error.Message();
  text += '\n';
  EXPECT_FALSE(ParseFormDescription(text, "f", root, error));
  EXPECT_EQ(error.Message(), "f:1: file is larger than 1048576 bytes");
}

}  // namespace
