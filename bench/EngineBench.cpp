// How much a roll costs over its bare draws. A roll draws ten faces and
// shows eleven texts; the goal is a roll within 3x of ten bare draws, so that
// the showing and scoring never dwarf the random source.
#include <benchmark/benchmark.h>

#include <array>
#include <string>

#include "bench/GoalReporter.h"
#include "engine/Engine.h"

namespace {

// Keeps what it is shown, as the window's labels do.
struct StoringDisplay : engine::RollDisplay {
  std::array<std::string, 11> dice;
  std::string result;
  void ShowDie(int index, const std::string& text) override { dice[index] = text; }
  void ShowResult(const std::string& text) override { result = text; }
};

// The roll as the program makes it, reading the real clock.
void BM_Roll(benchmark::State& state) {
  StoringDisplay display;
  engine::NumDice = 10;
  engine::Difficulty = 6;
  for (auto _ : state) {
    engine::RollDice(display);
    benchmark::DoNotOptimize(display);
  }
}
BENCHMARK(BM_Roll);

// The floor: the ten draws a roll of ten dice cannot do without.
void BM_DrawFloor(benchmark::State& state) {
  for (auto _ : state) {
    for (int i = 0; i < 10; ++i) {
      auto face = engine::DrawBelow(10) + 1;
      benchmark::DoNotOptimize(face);
    }
  }
}
BENCHMARK(BM_DrawFloor);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  GoalReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatio("BM_Roll", "roll", "BM_DrawFloor", "floor", 3.0);
  benchmark::Shutdown();
  return 0;
}
