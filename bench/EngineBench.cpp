// How much a roll costs over its bare draws. A roll draws ten faces and
// shows eleven texts; the goal is a roll within 3x of ten bare draws, so that
// the showing and scoring never dwarf the random source.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <map>
#include <string>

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

// Prints the usual table and remembers each benchmark's time per iteration.
class SummaryReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      // With repetitions, the median stands for the benchmark.
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") continue;
      const double ns = run.GetAdjustedRealTime() * NanosecondsPer(run.time_unit);
      nanoseconds_[run.run_name.function_name] = ns;
    }
  }

  void PrintSummary() const {
    const auto roll = nanoseconds_.find("BM_Roll");
    const auto floor = nanoseconds_.find("BM_DrawFloor");
    if (roll == nanoseconds_.end() || floor == nanoseconds_.end() || floor->second <= 0) return;
    const double ratio = roll->second / floor->second;
    std::printf("\nroll %.1f ns, floor %.1f ns, ratio %.2fx (goal: within 3x) %s\n", roll->second,
                floor->second, ratio, ratio <= 3.0 ? "met" : "MISSED");
  }

 private:
  static double NanosecondsPer(benchmark::TimeUnit unit) {
    switch (unit) {
      case benchmark::kSecond: return 1e9;
      case benchmark::kMillisecond: return 1e6;
      case benchmark::kMicrosecond: return 1e3;
      case benchmark::kNanosecond: return 1;
    }
    return 1;
  }

  std::map<std::string, double> nanoseconds_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintSummary();
  benchmark::Shutdown();
  return 0;
}
