// vondrel_oddsgen: prints the odds tables that the help files show.
// Usage: vondrel_oddsgen > odds.txt   (takes no arguments)
//
// Output, plain ASCII, lines ending in "\n", three tables separated by one
// empty line, no empty line at the end, no line longer than 49 characters,
// so that a whole table fits beside the help viewer's contents:
//
//   <title>
//                      Difficulty
//   Dice    2    3    4    5    6    7    8    9   10
//      1 90.0 80.0 70.0 60.0 50.0 40.0 30.0 20.0 10.0
//   ... one row for each pool of 2..10 dice ...
//
// The titles, in this order: "Chance of at least one success, in %",
// "Chance of a botch, in %", "Mean net result". The pool is right-aligned in
// 4 columns, each cell in 5: chances as a percentage with one decimal, the
// mean with two decimals ("4.50"). Chances are rounded from the exact count
// of rolls, an exact half up (80.05 reads 80.1). A chance that is not zero
// never reads as zero: one that would read "0.0" reads "<0.1".
#include <cstdint>
#include <cstdio>
#include <string>

#include "engine/Odds.h"

namespace {

constexpr int kCellWidth = 5;
constexpr char kColumnsTitle[] = "Difficulty";

std::string PercentCell(engine::ExactChance chance) {
  const std::uint64_t tenths = engine::TenthsOfPercent(chance);
  if (tenths == 0 && chance.ways > 0) return "<0.1";
  return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10);
}

std::string MeanCell(double mean) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", mean);
  return text;
}

template <typename Value>
void PrintTable(const char* title, std::string (*cell)(Value), Value (*value)(int, int)) {
  constexpr int kColumns = engine::kMaxDifficulty - engine::kMinDifficulty + 1;
  constexpr int kTitleWidth = static_cast<int>(sizeof kColumnsTitle) - 1;
  std::printf("%s\n", title);
  // "Difficulty" over the middle of the columns.
  std::printf("%*s%s\n", 4 + (kColumns * kCellWidth - kTitleWidth) / 2, "", kColumnsTitle);
  std::printf("Dice");
  for (int diff = engine::kMinDifficulty; diff <= engine::kMaxDifficulty; ++diff) std::printf("%*d", kCellWidth, diff);
  std::printf("\n");
  for (int pool = engine::kMinPool; pool <= engine::kMaxPool; ++pool) {
    std::printf("%4d", pool);
    for (int diff = engine::kMinDifficulty; diff <= engine::kMaxDifficulty; ++diff)
      std::printf("%*s", kCellWidth, cell(value(pool, diff)).c_str());
    std::printf("\n");
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) {
    std::fprintf(stderr, "vondrel_oddsgen: takes no arguments, got '%s'\nusage: %s > file\n", argv[1], argv[0]);
    return 2;
  }
  PrintTable("Chance of at least one success, in %", PercentCell, engine::ExactChanceOfSuccess);
  std::printf("\n");
  PrintTable("Chance of a botch, in %", PercentCell, engine::ExactChanceOfBotch);
  std::printf("\n");
  PrintTable("Mean net result", MeanCell, engine::MeanNet);
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::perror("vondrel_oddsgen: writing the tables");
    return 1;
  }
  return 0;
}
