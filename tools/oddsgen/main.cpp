// vondrel_oddsgen: prints the odds tables that the help files show.
// Usage: vondrel_oddsgen > odds.txt   (takes no arguments)
//
// Output, plain ASCII, lines ending in "\n", three tables separated by one
// empty line, no empty line at the end:
//
//   <title>
//   Dice      2      3      4      5      6      7      8      9     10
//      1  90.0%  80.0%  70.0%  60.0%  50.0%  40.0%  30.0%  20.0%  10.0%
//   ... one row for each pool of 2..10 dice ...
//
// The titles, in this order:
//   "Chance of at least one success (rows: dice, columns: difficulty)"
//   "Chance of a botch (rows: dice, columns: difficulty)"
//   "Mean net result (rows: dice, columns: difficulty)"
// The header row is "Dice" followed by the difficulties 2..10, each right-
// aligned in 7 columns. Each row is the pool right-aligned in 4 columns, then
// one cell per difficulty right-aligned in 7 columns: chances as a percentage
// with one decimal and "%" ("100.0%"), the mean with two decimals ("4.50").
#include <cstdio>

#include "engine/Odds.h"

namespace {

constexpr int kCellWidth = 7;

void PrintTable(const char* measure, bool percent, double (*value)(int, int)) {
  std::printf("%s (rows: dice, columns: difficulty)\n", measure);
  std::printf("Dice");
  for (int diff = engine::kMinDifficulty; diff <= engine::kMaxDifficulty; ++diff)
    std::printf("%*d", kCellWidth, diff);
  std::printf("\n");
  for (int pool = engine::kMinPool; pool <= engine::kMaxPool; ++pool) {
    std::printf("%4d", pool);
    for (int diff = engine::kMinDifficulty; diff <= engine::kMaxDifficulty; ++diff) {
      const double v = value(pool, diff);
      if (percent)
        std::printf("%*.1f%%", kCellWidth - 1, 100.0 * v);
      else
        std::printf("%*.2f", kCellWidth, v);
    }
    std::printf("\n");
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) {
    std::fprintf(stderr, "vondrel_oddsgen: takes no arguments, got '%s'\nusage: %s > file\n",
                 argv[1], argv[0]);
    return 2;
  }
  PrintTable("Chance of at least one success", true, engine::ChanceOfSuccess);
  std::printf("\n");
  PrintTable("Chance of a botch", true, engine::ChanceOfBotch);
  std::printf("\n");
  PrintTable("Mean net result", false, engine::MeanNet);
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::perror("vondrel_oddsgen: writing the tables");
    return 1;
  }
  return 0;
}
