#include "engine/Odds.h"

#include <cstdint>
#include <stdexcept>
#include <string>

namespace engine {

namespace {

constexpr int kOffset = 10;  // index of net result 0

void CheckArguments(int pool, int difficulty) {
  if (pool < kMinPool || pool > kMaxPool)
    throw std::invalid_argument("pool must be 1..10, got " + std::to_string(pool));
  if (difficulty < kMinDifficulty || difficulty > kMaxDifficulty)
    throw std::invalid_argument("difficulty must be 2..10, got " + std::to_string(difficulty));
}

// Ways of reaching each net result, and the number of rolls in all.
struct Counts {
  std::array<std::uint64_t, 21> ways{};
  std::uint64_t total = 1;

  ExactChance Exact(int fromNet, int toNet) const {
    std::uint64_t sum = 0;
    for (int net = fromNet; net <= toNet; ++net) sum += ways[net + kOffset];
    return {sum, total};
  }
  double Share(int fromNet, int toNet) const {
    const ExactChance chance = Exact(fromNet, toNet);
    return static_cast<double>(chance.ways) / static_cast<double>(chance.rolls);
  }
};

Counts CountNetResults(int pool, int difficulty) {
  CheckArguments(pool, difficulty);
  // Of the ten faces, one scores -1, those from the difficulty up score +1,
  // the rest score nothing. Counting die by die keeps every count an exact
  // integer (10^10 rolls at most), so each probability is one division.
  const std::uint64_t minus = 1;
  const std::uint64_t plus = 11 - difficulty;
  const std::uint64_t zero = 10 - plus - minus;

  Counts counts;
  counts.ways[kOffset] = 1;
  for (int die = 0; die < pool; ++die) {
    std::array<std::uint64_t, 21> next{};
    // Before the last of at most ten dice the net lies within -9..9, so the
    // neighbours i - 1 and i + 1 stay inside the array.
    for (int i = 1; i < 20; ++i) {
      next[i - 1] += counts.ways[i] * minus;
      next[i] += counts.ways[i] * zero;
      next[i + 1] += counts.ways[i] * plus;
    }
    counts.ways = next;
    counts.total *= 10;
  }
  return counts;
}

}  // namespace

std::array<double, 21> NetResultOdds(int pool, int difficulty) {
  const Counts counts = CountNetResults(pool, difficulty);
  std::array<double, 21> odds{};
  for (int net = -10; net <= 10; ++net) odds[net + kOffset] = counts.Share(net, net);
  return odds;
}

double ChanceOfSuccess(int pool, int difficulty) { return CountNetResults(pool, difficulty).Share(1, 10); }

double ChanceOfBotch(int pool, int difficulty) { return CountNetResults(pool, difficulty).Share(-10, -1); }

ExactChance ExactChanceOfSuccess(int pool, int difficulty) { return CountNetResults(pool, difficulty).Exact(1, 10); }

ExactChance ExactChanceOfBotch(int pool, int difficulty) { return CountNetResults(pool, difficulty).Exact(-10, -1); }

std::uint64_t TenthsOfPercent(ExactChance chance) {
  // Rounded in whole numbers, so that a half is seen as one: 10^10 rolls at
  // most keep 2000 * ways far inside 64 bits.
  return (2000 * chance.ways + chance.rolls) / (2 * chance.rolls);
}

double MeanNet(int pool, int difficulty) {
  const Counts counts = CountNetResults(pool, difficulty);
  std::int64_t sum = 0;
  for (int net = -10; net <= 10; ++net) sum += net * static_cast<std::int64_t>(counts.ways[net + kOffset]);
  return static_cast<double>(sum) / static_cast<double>(counts.total);
}

}  // namespace engine
