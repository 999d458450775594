// The help files as built: each must read cleanly and hold what the program
// asks for (context 4 and, in the 32-bit file, context 3), a contents topic,
// a How to Use Help topic, an index, and the odds tables from the engine.
#include <gtest/gtest.h>

#include <strings.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "platform/helpengine/HelpFile.h"

namespace {

struct EditionCase {
  const char* file;
  bool hasContext3;
  const char* editionTopic;     // a topic only this edition has
  const char* otherOnlyTopic;   // a topic only the other edition has
};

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

  HelpFile help;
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
    for (const HelpKeyword& keyword : help.index) found = found || strcasecmp(std::string(help.Text(keyword)).c_str(), word) == 0;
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
  EXPECT_NE(tables.find("   1  90.0%"), std::string::npos) << tables;
  EXPECT_NE(tables.find("   1  10.0%"), std::string::npos) << tables;
  EXPECT_EQ(BodyText(*odds).find("@odds"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Editions, HelpFiles,
                         testing::Values(EditionCase{"ZAV32.HLP", true, "tray", "hideshow"},
                                         EditionCase{"ZAV16.HLP", false, "hideshow", "tray"}),
                         [](const testing::TestParamInfo<EditionCase>& c) {
                           return std::string(c.param.file).substr(0, 5);
                         });

}  // namespace
