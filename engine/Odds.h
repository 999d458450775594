#pragma once
// Exact odds of a roll's net result, for the help tables. Independent of the
// edition: both roll and score the same way.
//
// Every function here throws std::invalid_argument, naming the argument and
// its value, when the pool is outside 1..10 or the difficulty outside 2..10.
#include <array>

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

}  // namespace engine
