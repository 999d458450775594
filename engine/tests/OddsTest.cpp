/*
 * Checks the exact odds of a pool's net result from independent sides. For pools of up to four
 * dice the expected table comes from scoring every roll one by one; beyond that, each table is
 * held to its sum, its tails and a closed formula for the mean, with a few cases worked by hand.
 * Counts and their rounding are compared as integers, so no tolerance can hide a difference of
 * one. Tables are indexed by net result plus 10, and the tests share no state.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "engine/Odds.h"

namespace {

using engine::NetResultOdds;

// Scores every one of the 10^pool rolls, face by face.
std::array<double, 21> CountEveryRoll(int pool, int difficulty) {
  std::array<long, 21> ways{};
  long rolls = 1;
  for (int i = 0; i < pool; ++i) rolls *= 10;
  // The decimal digits of the roll number, lowest first, are the dice, each face being its digit
  // plus 1. With two dice at difficulty 6, roll 70 has digits 0 and 7, so faces 1 and 8, which
  // cancel to net 0.
  for (long roll = 0; roll < rolls; ++roll) {
    int net = 0;
    // Runs for the size of the pool, not until rest reaches 0: leading zeros are dice too, each
    // showing a 1.
    for (long rest = roll, i = 0; i < pool; ++i, rest /= 10) {
      const int face = static_cast<int>(rest % 10) + 1;
      if (face >= difficulty) ++net;
      if (face == 1) --net;
    }
    ++ways[net + 10];
  }
  std::array<double, 21> odds{};
  for (int i = 0; i < 21; ++i) odds[i] = static_cast<double>(ways[i]) / rolls;
  return odds;
}

TEST(Odds, MatchesACountOfEveryRoll) {
  // Each further die multiplies the rolls to score by ten, so the full count stops at four dice,
  // 10,000 rolls per difficulty.
  for (int pool = 1; pool <= 4; ++pool) {
    for (int diff = 2; diff <= 10; ++diff) {
      SCOPED_TRACE("pool " + std::to_string(pool) + ", difficulty " + std::to_string(diff));
      const auto counted = CountEveryRoll(pool, diff);
      const auto odds = NetResultOdds(pool, diff);
      for (int i = 0; i < 21; ++i) EXPECT_DOUBLE_EQ(odds[i], counted[i]) << "net " << i - 10;
    }
  }
}

TEST(Odds, EveryTableSumsToOneAndAgreesWithItsSummaries) {
  for (int pool = 1; pool <= 10; ++pool) {
    for (int diff = 2; diff <= 10; ++diff) {
      SCOPED_TRACE("pool " + std::to_string(pool) + ", difficulty " + std::to_string(diff));
      const auto odds = NetResultOdds(pool, diff);
      double sum = 0, success = 0, botch = 0, mean = 0;
      for (int net = -10; net <= 10; ++net) {
        const double p = odds[net + 10];
        EXPECT_GE(p, 0.0);
        if (std::abs(net) > pool) {
          // An exact comparison holds here because an outcome that cannot occur has an integer
          // count of 0, and 0 divided by the total is exactly 0.0.
          EXPECT_EQ(p, 0.0) << "net " << net << " beyond the pool";
        }
        sum += p;
        if (net >= 1) success += p;
        if (net < 0) botch += p;
        mean += net * p;
      }
      EXPECT_NEAR(sum, 1.0, 1e-12);
      EXPECT_NEAR(engine::ChanceOfSuccess(pool, diff), success, 1e-12);
      EXPECT_NEAR(engine::ChanceOfBotch(pool, diff), botch, 1e-12);
      // Each die adds (11 - diff) / 10 in successes and takes 1/10 in ones.
      EXPECT_NEAR(engine::MeanNet(pool, diff), pool * (10 - diff) / 10.0, 1e-12);
      // At difficulty 10 the expected mean is 0, where only an absolute tolerance leaves room for
      // the rounding gathered over 21 added terms.
      EXPECT_NEAR(mean, pool * (10 - diff) / 10.0, 1e-12);
    }
  }
}

TEST(Odds, HandWorkedCases) {
  const auto oneDie = NetResultOdds(1, 6);
  EXPECT_DOUBLE_EQ(oneDie[11], 0.5);  // 6..10
  EXPECT_DOUBLE_EQ(oneDie[10], 0.4);  // 2..5
  EXPECT_DOUBLE_EQ(oneDie[9], 0.1);   // 1
  EXPECT_DOUBLE_EQ(engine::ChanceOfBotch(1, 6), 0.1);
  EXPECT_DOUBLE_EQ(engine::ChanceOfSuccess(1, 6), 0.5);
  EXPECT_DOUBLE_EQ(engine::ChanceOfSuccess(1, 2), 0.9);

  EXPECT_DOUBLE_EQ(NetResultOdds(10, 2)[20], std::pow(0.9, 10));  // no one among ten dice
  EXPECT_DOUBLE_EQ(NetResultOdds(10, 7)[0], 1e-10);               // ten ones
  // Two dice at difficulty 10 botch with a one and no ten:
  // (1,1), (1,2..9), (2..9,1): 1 + 8 + 8 = 17 rolls of 100.
  EXPECT_DOUBLE_EQ(engine::ChanceOfBotch(2, 10), 0.17);
}

// The help shows chances in tenths of a percent; an exact half goes up, the
// same way wherever it falls, as binary fractions cannot tell.
TEST(Odds, TenthsOfAPercentRoundAnExactHalfUp) {
  // Calling through a pointer lets one table cover both chances. For 8005 ways of 10000 the
  // rounding gives (2000 * 8005 + 10000) / 20000 = 801.
  const struct {
    const char* what;
    engine::ExactChance (*chance)(int, int);
    int pool, difficulty;
    std::uint64_t ways, rolls, tenths;
  } cases[] = {
      {"success", engine::ExactChanceOfSuccess, 4, 6, 8005, 10000, 801},   // 80.05%
      {"success", engine::ExactChanceOfSuccess, 4, 10, 2565, 10000, 257},  // 25.65%
      {"botch", engine::ExactChanceOfBotch, 4, 5, 415, 10000, 42},         // 4.15%
      {"botch", engine::ExactChanceOfBotch, 4, 10, 2565, 10000, 257},      // 25.65%
      {"success", engine::ExactChanceOfSuccess, 1, 2, 9, 10, 900},         // no rounding
      {"success", engine::ExactChanceOfSuccess, 3, 3, 920, 1000, 920},
      {"botch", engine::ExactChanceOfBotch, 10, 2, 1469026, 10000000000, 0},  // below half a tenth
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.what) + ", pool " + std::to_string(c.pool) + ", difficulty " +
                 std::to_string(c.difficulty));
    const engine::ExactChance chance = c.chance(c.pool, c.difficulty);
    // The unrounded count is checked first, so a failure tells a wrong count from wrong rounding.
    EXPECT_EQ(chance.ways, c.ways);
    EXPECT_EQ(chance.rolls, c.rolls);
    EXPECT_EQ(engine::TenthsOfPercent(chance), c.tenths);
  }
  // Just below and just above a half, and the half itself, out of the most rolls.
  EXPECT_EQ(engine::TenthsOfPercent({4999999, 10000000000}), 0u);
  // (2000 * 5000000 + 10^10) / (2 * 10^10) is exactly 1; one way fewer leaves the numerator 2000
  // short, and the division drops to 0.
  EXPECT_EQ(engine::TenthsOfPercent({5000000, 10000000000}), 1u);
  EXPECT_EQ(engine::TenthsOfPercent({9999999999, 10000000000}), 1000u);
  EXPECT_EQ(engine::TenthsOfPercent({10000000000, 10000000000}), 1000u);
}

TEST(Odds, RejectsSettingsOutsideTheRange) {
  // Each pair breaks just one of the two limits, so it is clear which argument the message has to
  // name.
  const std::pair<int, int> bad[] = {{0, 6}, {11, 6}, {-1, 6}, {5, 1}, {5, 11}, {5, 0}};
  for (const auto& [pool, diff] : bad) {
    SCOPED_TRACE("pool " + std::to_string(pool) + ", difficulty " + std::to_string(diff));
    try {
      NetResultOdds(pool, diff);
      ADD_FAILURE() << "accepted";
    } catch (const std::invalid_argument& e) {
      const std::string what = e.what();
      const std::string named = (pool < 1 || pool > 10) ? "pool" : "difficulty";
      EXPECT_NE(what.find(named), std::string::npos) << what;
      EXPECT_NE(what.find(std::to_string(pool < 1 || pool > 10 ? pool : diff)), std::string::npos) << what;
    }
    EXPECT_THROW(engine::ChanceOfSuccess(pool, diff), std::invalid_argument);
    EXPECT_THROW(engine::ChanceOfBotch(pool, diff), std::invalid_argument);
    EXPECT_THROW(engine::MeanNet(pool, diff), std::invalid_argument);
    EXPECT_THROW(engine::ExactChanceOfSuccess(pool, diff), std::invalid_argument);
    EXPECT_THROW(engine::ExactChanceOfBotch(pool, diff), std::invalid_argument);
  }
}

}  // namespace
