// Built once per edition: engine_test32 and engine_test16 run these same
// tests against their own engine library.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/Clock.h"
#include "engine/Engine.h"

namespace {

using engine::DieValue;
using engine::Difficulty;
using engine::NumDice;
using engine::Successes;

// Taken during static initialisation, before any test touches the engine.
struct StartingState {
  int numDice = engine::NumDice;
  int difficulty = engine::Difficulty;
  int successes = engine::Successes;
  std::vector<int> dieValues{std::begin(engine::DieValue), std::end(engine::DieValue)};
};
// Reading the engine's variables this early is sound because they have constant initialisers,
// which take effect before any dynamic initialisation, whatever the order of the source files.
const StartingState kAtStart;

// Everything a roll showed, in the order it was shown; index 0 is the result.
struct RecordingDisplay : engine::RollDisplay {
  // Grows with each roll and is not emptied by RollDice, so a test that rolls again clears it
  // first.
  std::vector<std::pair<int, std::string>> shown;

  void ShowDie(int index, const std::string& text) override { shown.emplace_back(index, text); }
  void ShowResult(const std::string& text) override { shown.emplace_back(0, text); }

  std::string Die(int index) const {
    for (const auto& [i, text] : shown)
      if (i == index) return text;
    return "<not shown>";
  }
  // Takes the last entry whatever its index, which is the result as long as a roll shows it last;
  // ExpectShown checks that this entry carries index 0.
  std::string Result() const { return shown.empty() ? "<not shown>" : shown.back().second; }
};

// Pins this edition's clock to a time of day; `fraction` is milliseconds in
// the 32-bit edition and hundredths in the 16-bit one. The date is arbitrary
// and must not matter.
void FixTimeOfDay(int hour, int minute, int second, int fraction) {
  // Pins just the clock this edition seeds from. The other clock keeps running, which does not
  // matter because ReseedFromClock does not read it here.
  if constexpr (edition::k32) {
    // The structure puts the day of the week before the day of the month, so 2 is Tuesday and 15
    // the date.
    clock_seam::Fix(SYSTEMTIME{2031, 7, 2, 15, static_cast<std::uint16_t>(hour), static_cast<std::uint16_t>(minute),
                               static_cast<std::uint16_t>(second), static_cast<std::uint16_t>(fraction)});
  } else {
    clock_seam::Fix(DOSTIME{static_cast<std::uint8_t>(hour), static_cast<std::uint8_t>(minute),
                            static_cast<std::uint8_t>(second), static_cast<std::uint8_t>(fraction)});
  }
}

constexpr int kFractionsPerSecond = edition::k32 ? 1000 : 100;
// 86,400,000 readings in the 32-bit edition and 8,640,000 in the 16-bit one, both well within 32
// bits.
constexpr std::uint32_t kReadingsPerDay = 86400u * kFractionsPerSecond;

// The k-th clock reading of the day, walking the clock in its own steps.
void FixReading(std::uint32_t k) {
  // With 1000 fractions a second, k = 3723004 splits into fraction 4 and 3723 seconds, which is
  // 1:02:03.
  const int fraction = static_cast<int>(k % kFractionsPerSecond);
  const std::uint32_t seconds = k / kFractionsPerSecond;
  FixTimeOfDay(static_cast<int>(seconds / 3600), static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60),
               fraction);
}

class Engine : public ::testing::Test {
 protected:
  // The engine's state is global to the process, so each test starts by overwriting what an
  // earlier one left there.
  void SetUp() override {
    NumDice = 1;
    Difficulty = 2;
    Successes = 0;
    for (auto& value : DieValue) value = 0;
    engine::RandomSeed = 0xDEADBEEF;  // every roll must reseed over this
  }
  // A pinned reading would otherwise carry over into the next test.
  void TearDown() override { clock_seam::Release(); }

  // Rolls at whatever reading the clock is pinned to and appends to the display; pinning the clock
  // and clearing earlier output are left to the caller.
  void Roll(int pool, int difficulty) {
    NumDice = static_cast<EngineInt>(pool);
    Difficulty = static_cast<EngineInt>(difficulty);
    engine::RollDice(display);
  }

  // A clock reading whose roll shows `faces`; 0 stands for any face but 1.
  // The draws come from the real reseed and draw, so the roll that follows
  // at this reading shows exactly these faces.
  static std::optional<std::uint32_t> FindReading(const std::vector<int>& faces) {
    // Tries the readings in order and returns the first that fits. It leaves the clock pinned at
    // the last reading tried and RandomSeed already advanced by the trial draws. The search is
    // exact because RollDice also reseeds once and then makes one DrawBelow(10) per die.
    for (std::uint32_t k = 0; k < kReadingsPerDay; ++k) {
      FixReading(k);
      engine::ReseedFromClock();
      bool match = true;
      for (int want : faces) {
        const int face = static_cast<int>(engine::DrawBelow(10)) + 1;
        // True on a mismatch: a wanted 0 rejects just face 1, any other wanted value rejects every
        // face but itself.
        if (want == 0 ? face == 1 : face != want) {
          match = false;
          break;
        }
      }
      if (match) return k;
    }
    return std::nullopt;
  }

  // Dice 1..pool show `faces`, the places beyond show "X", each once and in
  // order, and the result comes last.
  void ExpectShown(const std::vector<int>& faces) const {
    // Ten places and the result make eleven entries. A failed assertion here leaves this helper
    // before the indexing below, but the calling test goes on.
    ASSERT_EQ(display.shown.size(), 11u);
    for (int i = 1; i <= 10; ++i) {
      SCOPED_TRACE("die " + std::to_string(i));
      EXPECT_EQ(display.shown[i - 1].first, i);
      // The number of faces passed in stands for the pool size, so both the shown text and the
      // stored value are checked up to it.
      if (i <= static_cast<int>(faces.size())) {
        EXPECT_EQ(display.shown[i - 1].second, std::to_string(faces[i - 1]));
        EXPECT_EQ(DieValue[i], faces[i - 1]);
      } else {
        EXPECT_EQ(display.shown[i - 1].second, "X");
      }
    }
    EXPECT_EQ(display.shown[10].first, 0);
  }

  RecordingDisplay display;
};

TEST(EngineState, WidthFollowsTheEdition) {
  static_assert(sizeof(NumDice) * 8 == edition::kBits);
  static_assert(sizeof(Difficulty) * 8 == edition::kBits);
  static_assert(sizeof(Successes) * 8 == edition::kBits);
  // Eleven elements take 44 bytes in the 32-bit edition and 22 in the 16-bit one.
  static_assert(sizeof(DieValue) == 11 * edition::kBits / 8);
  static_assert(std::is_signed_v<std::remove_reference_t<decltype(NumDice)>>);
  static_assert(sizeof(engine::RandomSeed) == 4 && std::is_unsigned_v<decltype(engine::RandomSeed)>);
}

TEST(EngineState, StartsWithOneDieAtDifficultyTwo) {
  // Uses the copy taken at start-up and no fixture, because SetUp would write these same values
  // and hide a wrong initial one.
  EXPECT_EQ(kAtStart.numDice, 1);
  EXPECT_EQ(kAtStart.difficulty, 2);
  EXPECT_EQ(kAtStart.successes, 0);
  EXPECT_EQ(kAtStart.dieValues, std::vector<int>(11, 0));
}

TEST_F(Engine, ResetSettingsKeepsTheLastFaces) {
  NumDice = 7;
  Difficulty = 9;
  Successes = -3;
  // Distinct values per place, so a reset that cleared or shifted the faces would be noticed.
  for (int i = 1; i <= 10; ++i) DieValue[i] = static_cast<EngineInt>(i);
  engine::ResetSettings();
  EXPECT_EQ(NumDice, 1);
  EXPECT_EQ(Difficulty, 2);
  EXPECT_EQ(Successes, 0);
  for (int i = 1; i <= 10; ++i) EXPECT_EQ(DieValue[i], i);
}

// Worked by hand: seed' = seed * 134775813 + 1 mod 2^32, draw = seed' * n / 2^32.
TEST(DrawBelow, StepsTheSeedAndTakesTheHighWord) {
  // The rows cover a zero seed, wrap-around at 2^32 and the extremes of n. For 0x80000000 with n =
  // 10, the new seed is just over half of 2^32, so the draw is 5. With n = 1 the draw is 0, yet
  // the seed still advances.
  struct Case {
    std::uint32_t seed, n, nextSeed, draw;
  } const cases[] = {
      {0, 10, 1, 0},
      {1, 10, 134775814, 0},             // 134775814 * 10 < 2^32
      {0xFFFFFFFF, 10, 4160191484u, 9},  // -1 * a + 1 = 2^32 - 134775812
      {0x80000000, 10, 0x80000001, 5},   // a is odd: 2^31 * a = 2^31
      {0x80000000, 2, 0x80000001, 1},
      {0xFFFFFFFF, 0xFFFFFFFF, 4160191484u, 4160191483u},  // s * (2^32 - 1) >> 32 = s - 1
      {12345, 1, 12345u * 134775813u + 1u, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("seed " + std::to_string(c.seed) + ", n " + std::to_string(c.n));
    engine::RandomSeed = c.seed;
    EXPECT_EQ(engine::DrawBelow(c.n), c.draw);
    EXPECT_EQ(engine::RandomSeed, c.nextSeed);
  }
}

// Both editions draw alike; only the reseeding differs.
TEST(DrawBelow, SameSequenceInEitherEdition) {
  // This is the seed noon gives in the 32-bit edition, so the noon row of WorkedExamples expects
  // the same ten faces.
  engine::RandomSeed = 43200000;
  std::vector<int> faces;
  for (int i = 0; i < 10; ++i) faces.push_back(static_cast<int>(engine::DrawBelow(10)) + 1);
  EXPECT_EQ(faces, (std::vector<int>{4, 5, 8, 3, 5, 8, 6, 2, 1, 10}));
}

// Covers both sides of each boundary: every negative net gives one text, and 1 alone takes the
// singular.
TEST(ResultText, NamesTheNetResult) {
  const std::pair<int, const char*> cases[] = {
      {-10, "BOTCH !!!"}, {-1, "BOTCH !!!"},  {0, "0 Successes"},   {1, "1 Success"},
      {2, "2 Successes"}, {7, "7 Successes"}, {10, "10 Successes"},
  };
  for (const auto& [net, text] : cases) EXPECT_EQ(engine::ResultText(net), text) << net;
}

// A time of day tied to one edition, since the unit of `fraction` and the resulting seed differ
// between the two.
struct Reading {
  int edition, hour, minute, second, fraction;
};

TEST_F(Engine, ReseedsFromTheTimeOfDay) {
  // In the 32-bit edition 1:02:03 and 4 ms give 3723 * 1000 + 4 = 3723004. The 16-bit edition
  // packs second, hundredths, hour and minute into one byte each, from the top down, hence
  // 0x03040102.
  struct Case {
    Reading at;
    std::uint32_t seed;
  } const cases[] = {
      {{32, 0, 0, 0, 0}, 0},         {{32, 23, 59, 59, 999}, 86399999},
      {{32, 12, 0, 0, 0}, 43200000}, {{32, 1, 2, 3, 4}, 3723004},
      {{16, 0, 0, 0, 0}, 0},         {{16, 23, 59, 59, 99}, 996349755},  // (59 * 256 + 99) << 16 | 23 * 256 + 59
      {{16, 12, 0, 0, 0}, 3072},     {{16, 1, 2, 3, 4}, 0x03040102},
  };
  for (const auto& c : cases) {
    // Rows for the other edition are skipped, so each build checks four of the eight.
    if (c.at.edition != edition::kBits) continue;
    SCOPED_TRACE(::testing::Message() << c.at.hour << ":" << c.at.minute << ":" << c.at.second << "." << c.at.fraction);
    FixTimeOfDay(c.at.hour, c.at.minute, c.at.second, c.at.fraction);
    // A leftover seed that must not influence the new one.
    engine::RandomSeed = 0xDEADBEEF;
    engine::ReseedFromClock();
    EXPECT_EQ(engine::RandomSeed, c.seed);
  }
}

TEST_F(Engine, WorkedExamples) {
  // Faces are written out here, not searched for, so these rows check the whole path from clock to
  // text. At noon with difficulty 6, the faces 8, 8, 6 and 10 succeed and the single 1 takes one
  // away, leaving 3.
  struct Case {
    Reading at;
    int pool, difficulty;
    std::vector<int> faces;
    int net;
    const char* text;
  } const cases[] = {
      {{32, 0, 0, 0, 0}, 3, 2, {1, 1, 9}, -1, "BOTCH !!!"},
      {{32, 12, 0, 0, 0}, 10, 6, {4, 5, 8, 3, 5, 8, 6, 2, 1, 10}, 3, "3 Successes"},
      {{16, 12, 0, 0, 0}, 3, 8, {4, 8, 1}, 0, "0 Successes"},
  };
  for (const auto& c : cases) {
    if (c.at.edition != edition::kBits) continue;
    SCOPED_TRACE(c.text);
    FixTimeOfDay(c.at.hour, c.at.minute, c.at.second, c.at.fraction);
    display.shown.clear();
    Roll(c.pool, c.difficulty);
    ExpectShown(c.faces);
    EXPECT_EQ(Successes, c.net);
    EXPECT_EQ(display.Result(), c.text);
  }
}

TEST_F(Engine, ScoresTheFacesRolled) {
  struct Case {
    const char* what;
    int difficulty;
    // These faces are looked up with FindReading, so the same table serves both editions although
    // their seeds differ.
    std::vector<int> faces;  // 0: any face but 1
    int net;
    const char* text;
  } const cases[] = {
      {"a one cancels a success", 6, {1, 7}, 0, "0 Successes"},
      {"ones outnumber successes", 6, {1, 1, 9}, -1, "BOTCH !!!"},
      {"a one with nothing to cancel", 10, {9, 1}, -1, "BOTCH !!!"},
      {"the difficulty itself succeeds", 6, {6, 5, 2}, 1, "1 Success"},
      {"at difficulty 10 only tens count", 10, {10, 9, 1}, 0, "0 Successes"},
      {"two tens at difficulty 10", 10, {10, 10, 9}, 2, "2 Successes"},
      {"ones against successes", 4, {1, 4, 1, 10, 1}, -1, "BOTCH !!!"},
      {"successes outlast a one", 7, {1, 7, 8, 9}, 2, "2 Successes"},
      {"ten dice without a one", 2, std::vector<int>(10, 0), 10, "10 Successes"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto reading = FindReading(c.faces);
    ASSERT_TRUE(reading) << "no clock reading of the day rolls these faces";
    // The search and its draws have moved the engine on, so the reading is pinned again before the
    // real roll.
    FixReading(*reading);
    display.shown.clear();
    Roll(static_cast<int>(c.faces.size()), c.difficulty);
    // Skips the unused index 0 and copies the faces actually rolled. Where the table says 0 the
    // exact face is unknown, so the display is compared with these values.
    std::vector<int> rolled(DieValue + 1, DieValue + 1 + c.faces.size());
    for (std::size_t i = 0; i < c.faces.size(); ++i)
      if (c.faces[i] != 0) {
        EXPECT_EQ(rolled[i], c.faces[i]) << "die " << i + 1;
      }
    ExpectShown(rolled);
    EXPECT_EQ(Successes, c.net);
    EXPECT_EQ(display.Result(), c.text);
  }
}

TEST_F(Engine, OneDieAtDifficultyTwo) {
  // At difficulty 2 every face but 1 succeeds, so a single die can end in just two results.
  for (int face = 1; face <= 10; ++face) {
    SCOPED_TRACE("face " + std::to_string(face));
    const auto reading = FindReading({face});
    ASSERT_TRUE(reading);
    FixReading(*reading);
    display.shown.clear();
    Roll(1, 2);
    ExpectShown({face});
    EXPECT_EQ(display.Result(), face == 1 ? "BOTCH !!!" : "1 Success");
  }
}

TEST_F(Engine, SmallerPoolLeavesEarlierFacesBehind) {
  FixTimeOfDay(8, 30, 15, 42);
  Roll(5, 6);
  // The end of the range is exclusive, so this copies dice 1 to 5.
  const std::vector<int> first(DieValue + 1, DieValue + 6);

  // The fourth draw is made to differ from the old fourth die. If a roll of three wrote one die
  // too many, the old value could then not survive by coincidence. The first three may be anything
  // but 1.
  const auto reading = FindReading({0, 0, 0, first[3] == 10 ? 9 : 10});
  ASSERT_TRUE(reading);  // a reading whose fourth draw differs from the first roll's
  FixReading(*reading);
  display.shown.clear();
  Roll(3, 6);
  ExpectShown({DieValue[1], DieValue[2], DieValue[3]});
  EXPECT_EQ(DieValue[4], first[3]);
  EXPECT_EQ(DieValue[5], first[4]);
}

TEST_F(Engine, PoolOutsideTheRangeRollsNothing) {
  // The values next to both ends of the range, a negative one, and the largest a 16-bit EngineInt
  // holds.
  for (int pool : {0, -1, 11, 32767}) {
    SCOPED_TRACE("pool " + std::to_string(pool));
    for (int i = 1; i <= 10; ++i) DieValue[i] = 7;
    // A stale result, which the roll must clear even when it draws no dice.
    Successes = 5;
    display.shown.clear();
    Roll(pool, 2);
    ASSERT_EQ(display.shown.size(), 1u) << "only the result is shown";
    EXPECT_EQ(display.Result(), "0 Successes");
    EXPECT_EQ(Successes, 0);
    // Index 0 still holds the 0 from SetUp; the other places keep the 7 written above.
    for (int i = 0; i <= 10; ++i) EXPECT_EQ(DieValue[i], i == 0 ? 0 : 7);
  }
}

}  // namespace
