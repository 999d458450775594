// The index rows as the user types, letter by letter, back and over again:
// each state is checked against a plain filter over every row, so a filter
// that narrows from the last matches can never keep or lose a row the plain
// one would not.
#include "platform/helpengine/HelpIndex.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <string>
#include <utility>
#include <vector>

namespace {

const char kFile[] =
    "VONDREL HELP 1\ntitle T\ncontents a\nhelponhelp a\n"
    "topic a\ntitle Alpha\nkeywords roll; Roll button; spin  arrows; x\ntext\nA.\nend\n"
    "topic b\ntitle Beta\nkeywords \xC3\x89t\xC3\xA9; \xC3\xBC"
    "ber alles; x; arrows\ntext\nB.\nend\n"
    "topic c\ntitle Gamma\nkeywords X; probability; roll-up\ntext\nC.\nend\n";

using Rows = std::vector<std::pair<QString, std::uint32_t>>;  // text, topic

Rows Shown(const HelpIndexRows& rows) {
  Rows shown;
  for (std::size_t r = 0; r < rows.Count(); ++r) shown.emplace_back(rows.Text(r), rows.At(r).topic);
  return shown;
}

// Every row whose keyword has a word starting with the text, ignoring case.
Rows Plain(const Rows& all, const HelpFile& file, const HelpIndexRows& unfiltered, const QString& typed) {
  const QString wanted = typed.trimmed();
  Rows kept;
  for (std::size_t r = 0; r < all.size(); ++r) {
    const std::string_view text = file.Text(file.index[unfiltered.At(r).keyword]);
    const QString keyword = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    bool match = wanted.isEmpty();
    for (qsizetype at = 0; !match && at >= 0; at = keyword.indexOf(' ', at), at = at < 0 ? at : at + 1)
      match = QStringView(keyword).mid(at).startsWith(wanted, Qt::CaseInsensitive);
    if (match) kept.push_back(all[r]);
  }
  return kept;
}

TEST(HelpIndex, TypingAndDeletingKeepsWhatAPlainFilterKeeps) {
  HelpFile file;
  ReadError error;
  ASSERT_TRUE(ParseHelpFile(kFile, "T.HLP", file, error)) << error.Message();
  const HelpIndexRows unfiltered(file);
  const Rows all = Shown(unfiltered);
  // A keyword of several topics names the topic; one of one topic does not.
  ASSERT_EQ(all.size(), 11u);
  EXPECT_EQ(all.front(), std::make_pair(QString("arrows"), 1u));
  EXPECT_TRUE(std::count(all.begin(), all.end(), std::make_pair(QString("x \u2013 Gamma"), 2u)));

  HelpIndexRows rows(file);
  const QStringList typing = {"r",       "ro",
                              "rol",     "roll",
                              "roll ",   "roll b",
                              "roll",    "ro",
                              "r",       "",
                              "a",       "ar",
                              "arrows",  "arrowsx",
                              "x",       " x ",
                              "X",       "b",
                              "bu",      "\u00E9",
                              "\u00C9T", "\u00E9t\u00E9",
                              "\u00DC",  "al",
                              "up",      "roll-",
                              "",        "probability",
                              "p",       "q"};
  for (const QString& typed : typing) {
    rows.Filter(typed);
    EXPECT_EQ(Shown(rows), Plain(all, file, unfiltered, typed)) << "after typing '" << typed.toStdString() << "'";
  }
  rows.Filter("ro");
  EXPECT_EQ(Shown(rows).size(), 3u);  // roll, Roll button, roll-up; not "spin  arrows" nor "probability"
}

}  // namespace
