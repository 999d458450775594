#pragma once
// The console reporter, keeping each benchmark's time per iteration (the
// median when repeated) so a bench can print its figure against its floor
// and say whether the goal is met.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

class GoalReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (Failed(run)) continue;
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") continue;
      ns_[run.run_name.function_name] = run.GetAdjustedRealTime() * NanosecondsPer(run.time_unit);
    }
  }

  // "<what> N ns, <floor what> M ns, ratio Rx (goal: within Gx) MET|MISSED"
  void PrintRatio(const char* name, const char* what, const char* floorName, const char* floorWhat, double goal) const {
    const auto measured = ns_.find(name);
    const auto floor = ns_.find(floorName);
    if (measured == ns_.end() || floor == ns_.end() || floor->second <= 0) return;
    const double ratio = measured->second / floor->second;
    std::printf("\n%s %.1f ns, %s %.1f ns, ratio %.2fx (goal: within %gx) %s\n", what, measured->second, floorWhat,
                floor->second, ratio, goal, ratio <= goal ? "MET" : "MISSED");
  }

 private:
  // A run that ended in an error or was skipped: the library's newer versions
  // say both in `skipped`, its older ones an error in `error_occurred`.
  template <typename R>
  static bool Failed(const R& run) {
    if constexpr (requires { run.skipped; })
      return static_cast<int>(run.skipped) != 0;
    else
      return run.error_occurred;
  }

  static double NanosecondsPer(benchmark::TimeUnit unit) {
    switch (unit) {
      case benchmark::kSecond: return 1e9;
      case benchmark::kMillisecond: return 1e6;
      case benchmark::kMicrosecond: return 1e3;
      case benchmark::kNanosecond: return 1;
    }
    return 1;
  }
  std::map<std::string, double> ns_;
};
