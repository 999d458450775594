// The help files as built: each must read cleanly and hold what the program
// asks for (context 4 and, in the 32-bit file, context 3), a contents topic,
// a How to Use Help topic, an index that finds what players type, and odds
// tables that agree with the dice.
#include <gtest/gtest.h>

#include <strings.h>

#include <QString>

#include <cstdint>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/helpengine/HelpFile.h"
#include "platform/helpengine/HelpIndex.h"

namespace {

struct EditionCase {
  const char* file;
  int bits;
  bool hasContext3;
  const char* editionTopic;    // a topic only this edition has
  const char* otherOnlyTopic;  // a topic only the other edition has
};

void PrintTo(const EditionCase& edition, std::ostream* out) { *out << edition.file; }

class HelpFiles : public testing::TestWithParam<EditionCase> {
 protected:
  void SetUp() override {
    const std::string path = std::string(VONDREL_TEST_HELP_DIR) + "/" + GetParam().file;
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in) << "cannot open " << path;
    std::ostringstream text;
    text << in.rdbuf();
    ReadError error;
    ASSERT_TRUE(ParseHelpFile(text.str(), GetParam().file, help, error)) << error.Message();
  }

  static std::string BodyText(const HelpTopic& topic) {
    std::string all;
    for (const auto& paragraph : topic.body)
      for (const auto& span : paragraph.spans) all += span.text + "\n";
    return all;
  }

  // The text of the preformatted paragraph of the odds topic that starts
  // with `title`; empty if there is none.
  std::string Table(const std::string& title) const {
    const HelpTopic* odds = help.FindTopic("odds");
    if (odds)
      for (const auto& paragraph : odds->body)
        if (paragraph.kind == HelpParagraph::Kind::Preformatted && paragraph.spans[0].text.starts_with(title))
          return paragraph.spans[0].text;
    return {};
  }

  HelpFile help;
};

std::vector<std::string> Words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

std::uint64_t Choose(int n, int k) {
  std::uint64_t ways = 1;
  for (int i = 1; i <= k; ++i) ways = ways * static_cast<std::uint64_t>(n - k + i) / static_cast<std::uint64_t>(i);
  return ways;
}

std::uint64_t Power(std::uint64_t base, int exponent) {
  std::uint64_t value = 1;
  while (exponent-- > 0) value *= base;
  return value;
}

// Of the 10^pool rolls, those whose successes minus ones pass `wanted`,
// counted by how many dice show 1 and how many the difficulty or more: the
// other faces, 2 up to the difficulty, count nothing.
template <typename Wanted>
std::uint64_t Rolls(int pool, int difficulty, Wanted wanted) {
  std::uint64_t rolls = 0;
  for (int ones = 0; ones <= pool; ++ones)
    for (int hits = 0; ones + hits <= pool; ++hits)
      if (wanted(hits - ones))
        rolls += Choose(pool, ones) * Choose(pool - ones, hits) *
                 Power(11 - static_cast<std::uint64_t>(difficulty), hits) *
                 Power(static_cast<std::uint64_t>(difficulty) - 2, pool - ones - hits);
  return rolls;
}

// A cell of a chance table against the exact chance `rolls` / `total`:
// the chance in percent rounded to a tenth, an exact half up, or "<0.1" for
// one that rounds to zero but is not zero. A trailing "%" is allowed.
void ExpectChanceCell(std::string cell, std::uint64_t rolls, std::uint64_t total, const std::string& where) {
  const double percent = 100.0 * static_cast<double>(rolls) / static_cast<double>(total);
  if (cell.ends_with('%')) cell.pop_back();
  if (cell == "<0.1") {
    EXPECT_TRUE(rolls > 0 && rolls * 2000 < total) << where << ": \"<0.1\" for " << percent << "%";
    return;
  }
  std::size_t used = 0;
  double shown = -1;
  try {
    shown = std::stod(cell, &used);
  } catch (const std::exception&) {
  }
  ASSERT_TRUE(used == cell.size() && shown >= 0) << where << ": \"" << cell << "\" is no percentage";
  const auto tenths = static_cast<std::uint64_t>(shown * 10 + 0.5);
  EXPECT_FALSE(tenths == 0 && rolls > 0) << where << ": \"" << cell << "\" for a chance of " << percent << "%";
  // The exact chance rounded to a tenth of a percent, an exact half up.
  EXPECT_EQ(tenths, (rolls * 2000 + total) / (2 * total)) << where << ": \"" << cell << "\" for " << percent << "%";
}

// Words a player types into the index, and a topic each must find.
struct IndexWord {
  const char* word;
  const char* topic;
  int bits;  // the edition whose file must find it; 0 for both
};

constexpr IndexWord kIndexWords[] = {
    {"close", "commands", 0},     {"close", "usinghelp", 0},   {"quit", "commands", 0},  {"toolbar", "window", 0},
    {"tooltip", "hints", 0},      {"shortcut", "commands", 0}, {"mouse", "commands", 0}, {"mouse", "settings", 0},
    {"hide", "tray", 32},         {"minimize", "tray", 32},    {"hide", "hideshow", 16}, {"unfold", "hideshow", 16},
    {"minimize", "hideshow", 16}, {"die", "rolling", 0},       {"die", "scoring", 0},    {"right-click", "popup", 0},
    {"popup", "popup", 0},        {"Alt", "commands", 0},      {"Alt", "rolling", 0},    {"average", "odds", 0},
    {"percent", "odds", 0},       {"task bar", "tray", 32},    {"taskbar", "tray", 32},  {"task bar", "hideshow", 16},
    {"taskbar", "hideshow", 16},
};

TEST_P(HelpFiles, HoldsTheTopicsTheProgramAsksFor) {
  const HelpTopic* window = help.FindContext(4);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->title, "The Vondrel window");
  ASSERT_EQ(help.FindContext(3) != nullptr, GetParam().hasContext3);
  if (GetParam().hasContext3) {
    EXPECT_EQ(help.FindContext(3)->title, "The pop-up and tray menus");
  }
  EXPECT_EQ(help.Contents().id, "contents");
  EXPECT_EQ(help.HelpOnHelp().title, "How to Use Help");
  EXPECT_NE(help.FindTopic(GetParam().editionTopic), nullptr);
  EXPECT_EQ(help.FindTopic(GetParam().otherOnlyTopic), nullptr);
}

TEST_P(HelpFiles, ContentsLinksEveryOtherTopic) {
  std::set<std::string> linked;
  for (const auto& paragraph : help.Contents().body)
    for (const auto& span : paragraph.spans)
      if (!span.link.empty()) linked.insert(span.link);
  for (const HelpTopic& topic : help.topics)
    if (topic.id != help.contentsId) {
      EXPECT_TRUE(linked.count(topic.id)) << topic.id << " is not in the contents";
    }
}

TEST_P(HelpFiles, IndexFindsTheMainWords) {
  for (const char* word : {"roll", "botch", "difficulty", "hints", "odds"}) {
    bool found = false;
    for (const HelpKeyword& keyword : help.index)
      found = found || strcasecmp(std::string(help.Text(keyword)).c_str(), word) == 0;
    EXPECT_TRUE(found) << "no keyword '" << word << "'";
  }
}

TEST_P(HelpFiles, OddsTopicHoldsTheThreeTables) {
  const HelpTopic* odds = help.FindTopic("odds");
  ASSERT_NE(odds, nullptr);
  std::string tables;
  for (const auto& paragraph : odds->body)
    if (paragraph.kind == HelpParagraph::Kind::Preformatted) tables += paragraph.spans[0].text + "\n";
  for (const char* title : {"Chance of at least one success", "Chance of a botch", "Mean net result"})
    EXPECT_NE(tables.find(title), std::string::npos) << title;
  // One die at difficulty 2: a success nine times in ten, a botch one in ten.
  EXPECT_NE(tables.find("   1 90.0"), std::string::npos) << tables;
  EXPECT_NE(tables.find("   1 10.0"), std::string::npos) << tables;
  EXPECT_EQ(BodyText(*odds).find("@odds"), std::string::npos);
}

// Every cell of both chance tables, recomputed exactly for fair dice.
TEST_P(HelpFiles, ChanceTablesHoldTheExactOddsAndNoChanceAsZero) {
  const struct {
    const char* title;
    bool (*wanted)(int net);
  } tables[] = {{"Chance of at least one success", [](int net) { return net >= 1; }},
                {"Chance of a botch", [](int net) { return net < 0; }}};
  for (const auto& table : tables) {
    const std::string text = Table(table.title);
    ASSERT_FALSE(text.empty()) << "no table \"" << table.title << "\"";
    std::vector<int> difficulties;
    int cells = 0;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
      const std::vector<std::string> words = Words(line);
      if (!words.empty() && words[0] == "Dice")
        for (std::size_t i = 1; i < words.size(); ++i) difficulties.push_back(std::stoi(words[i]));
      if (words.empty() || words[0].find_first_not_of("0123456789") != std::string::npos) continue;
      const int pool = std::stoi(words[0]);
      ASSERT_EQ(words.size(), difficulties.size() + 1) << line;
      for (std::size_t i = 0; i < difficulties.size(); ++i, ++cells) {
        const int difficulty = difficulties[i];
        const std::string where = std::string(table.title) + ", " + std::to_string(pool) + " dice at difficulty " +
                                  std::to_string(difficulty);
        ExpectChanceCell(words[i + 1], Rolls(pool, difficulty, table.wanted), Power(10, pool), where);
      }
    }
    EXPECT_EQ(difficulties, (std::vector<int>{2, 3, 4, 5, 6, 7, 8, 9, 10})) << table.title;
    EXPECT_EQ(cells, 90) << table.title;
  }
}

// The chances that lie exactly halfway between two tenths all round up.
TEST_P(HelpFiles, ExactHalvesRoundUp) {
  const struct {
    const char* table;
    int pool, difficulty;  // difficulty 2 is the first cell after the pool
    const char* shown;
  } cells[] = {{"Chance of at least one success", 4, 6, "80.1"},   // 80.05%
               {"Chance of at least one success", 4, 10, "25.7"},  // 25.65%
               {"Chance of a botch", 4, 5, "4.2"},                 // 4.15%
               {"Chance of a botch", 4, 10, "25.7"}};              // 25.65%
  for (const auto& c : cells) {
    std::istringstream lines(Table(c.table));
    std::vector<std::string> row;
    for (std::string line; std::getline(lines, line);)
      if (const std::vector<std::string> words = Words(line); !words.empty() && words[0] == std::to_string(c.pool)) {
        row = words;
        break;
      }
    ASSERT_EQ(row.size(), 10u) << c.table << ": no row of " << c.pool << " dice";
    EXPECT_EQ(row[static_cast<std::size_t>(c.difficulty - 1)], c.shown)
        << c.table << ", " << c.pool << " dice at difficulty " << c.difficulty;
  }
}

// What a player types finds its topic, as the viewer's index filters it.
TEST_P(HelpFiles, IndexFindsWhatPlayersTypeInTheirTopics) {
  HelpIndexRows rows(help);
  for (const IndexWord& entry : kIndexWords) {
    if (entry.bits != 0 && entry.bits != GetParam().bits) continue;
    ASSERT_NE(help.FindTopic(entry.topic), nullptr) << "no topic " << entry.topic;
    rows.Filter(QString::fromLatin1(entry.word));
    std::set<std::string> found;
    for (std::size_t row = 0; row < rows.Count(); ++row) found.insert(help.topics[rows.At(row).topic].id);
    EXPECT_TRUE(found.count(entry.topic)) << "\"" << entry.word << "\" does not find " << entry.topic;
  }
}

INSTANTIATE_TEST_SUITE_P(Editions, HelpFiles,
                         testing::Values(EditionCase{"ZAV32.HLP", 32, true, "tray", "hideshow"},
                                         EditionCase{"ZAV16.HLP", 16, false, "hideshow", "tray"}),
                         [](const testing::TestParamInfo<EditionCase>& c) {
                           return std::string(c.param.file).substr(0, 5);
                         });

}  // namespace
