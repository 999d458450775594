// What a click on Roll costs in the real main window over the label writes
// it cannot do without. The click draws ten dice and writes eleven labels;
// the goal is within 2x of writing eleven changed label texts directly, so
// that the drawing and scoring stay small beside what the labels cost.
// Runs on the offscreen platform: no display needed.
#include <benchmark/benchmark.h>

#include <QApplication>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "bench/GoalReporter.h"
#include "engine/Clock.h"
#include "engine/Edition.h"
#include "engine/Engine.h"
#include "platform/classlib/Application.h"
#include "platform/classlib/StdCtrls.h"
#include "platform/helpengine/WinHelp.h"
#include "ui/Zav.h"

namespace {

// A roll never asks for help; answering true keeps the viewer out of it.
struct QuietHelp : THelpEngine {
  bool WinHelp(HWND, const std::string&, std::uint16_t, HelpData) override { return true; }
};

// Each roll reseeds from the clock, so clicks within one clock tick would
// repeat the last roll and the labels would skip writing the same texts.
// The clock moves on one tick per click, as a user's clicks are apart.
void BM_RollClick(benchmark::State& state) {
  engine::NumDice = 10;
  engine::Difficulty = 6;
  std::uint32_t tick = 0;
  for (auto _ : state) {
    ++tick;
    if constexpr (edition::k32) {
      SYSTEMTIME t{2024,
                   1,
                   1,
                   1,
                   static_cast<std::uint16_t>(tick / 3600000 % 24),
                   static_cast<std::uint16_t>(tick / 60000 % 60),
                   static_cast<std::uint16_t>(tick / 1000 % 60),
                   static_cast<std::uint16_t>(tick % 1000)};
      clock_seam::Fix(t);
    } else {
      DOSTIME t{static_cast<std::uint8_t>(tick / 360000 % 24), static_cast<std::uint8_t>(tick / 6000 % 60),
                static_cast<std::uint8_t>(tick / 100 % 60), static_cast<std::uint8_t>(tick % 100)};
      clock_seam::Fix(t);
    }
    frmZAV->btnRollClick(nullptr);
  }
  clock_seam::Release();
}
BENCHMARK(BM_RollClick);

// The floor: eleven label writes. The texts change every time, as a roll's
// do, so the labels' compare-first rule never skips one.
void BM_LabelFloor(benchmark::State& state) {
  const std::string faces[2][11] = {{"", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10"},
                                    {"", "10", "9", "8", "7", "6", "5", "4", "3", "2", "1"}};
  const std::string results[2] = {"1 Success", "3 Successes"};
  int turn = 0;
  for (auto _ : state) {
    for (int i = 1; i <= 10; ++i) frmZAV->Die(i)->SetCaption(faces[turn][i]);
    frmZAV->lblResult->SetCaption(results[turn]);
    turn ^= 1;
  }
}
BENCHMARK(BM_LabelFloor);

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

  int qtArgc = 1;
  QApplication qt(qtArgc, argv);
  QuietHelp help;
  SetHelpEngine(&help);
  {
    TApplication app(edition::k16 ? TPlatformFlavour::Win16 : TPlatformFlavour::Win32);
    Application->SetHelpFile("/x");
    Application->CreateForm(frmZAV);

    GoalReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("BM_RollClick", "roll click", "BM_LabelFloor", "eleven label writes", 2.0);
  }
  SetHelpEngine(nullptr);
  benchmark::Shutdown();
  return 0;
}
