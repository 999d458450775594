#pragma once
// Exact odds of a roll's net result, for the help tables. Independent of the
// edition: both roll and score the same way.
//
// Every function here throws std::invalid_argument, naming the argument and
// its value, when the pool is outside 1..10 or the difficulty outside 2..10.
#include <array>
#include <cstdint>

namespace engine {

inline constexpr int kMinPool = 1;
inline constexpr int kMaxPool = 10;
inline constexpr int kMinDifficulty = 2;
inline constexpr int kMaxDifficulty = 10;

// Probability of each net result -10..10 (successes minus ones), at index
// net + 10, for a pool of fair ten-sided dice against a difficulty.
std::array<double, 21> NetResultOdds(int pool, int difficulty);

double ChanceOfSuccess(int pool, int difficulty);  // net result of 1 or more
double ChanceOfBotch(int pool, int difficulty);    // net result below 0
double MeanNet(int pool, int difficulty);

// A chance as the exact share of the 10^pool equally likely rolls.
struct ExactChance {
  std::uint64_t ways = 0;   // rolls with the outcome
  std::uint64_t rolls = 1;  // rolls in all
};

ExactChance ExactChanceOfSuccess(int pool, int difficulty);
ExactChance ExactChanceOfBotch(int pool, int difficulty);

// The chance in tenths of a percent, an exact half rounded up: 8005 ways of
// 10000 (80.05%) are 801.
std::uint64_t TenthsOfPercent(ExactChance chance);

}  // namespace engine
