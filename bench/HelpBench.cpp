// What the help viewer costs on the largest files the reader accepts: the
// time from the help command to a drawn window, the memory it takes on top
// of what the program had, and the time a keystroke in the index filter
// takes until the list is drawn again. Goals: open in under 1 s, under 64 MB
// extra, every keystroke under 100 ms. Runs on the offscreen platform.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "bench/HelpAtLimits.h"
#include "platform/helpengine/HelpFile.h"
#include "platform/helpengine/HelpViewer.h"

namespace {

constexpr double kOpenGoalMs = 1000;
constexpr double kMemoryGoalMb = 64;
constexpr double kKeyGoalMs = 100;

// Resident and peak resident memory in MB, from /proc/self/status; the
// peak is reset by writing 5 to clear_refs.
double StatusMb(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(field, 0) == 0) return std::atof(line.c_str() + std::string(field).size()) / 1024.0;
  return -1;
}
// Freed memory is handed back first, so that memory the measured step takes
// again counts as new.
void ResetPeak() {
  malloc_trim(0);
  std::ofstream("/proc/self/clear_refs") << "5";
}

// Lets the window do what a shown window does and draws it whole.
void Settle(QWidget* window) {
  QApplication::processEvents();
  QApplication::processEvents();
  (void)window->grab();
}

struct Figures {
  double openMs = 0, peakMb = 0, keyMs = 0;
};
std::map<std::string, Figures> figures;

void BM_Open(benchmark::State& state, const HelpAtLimits* file, std::string path) {
  for (auto _ : state) {
    state.PauseTiming();
    auto engine = std::make_unique<THelpViewerEngine>();
    QApplication::processEvents();
    ResetPeak();
    const double before = StatusMb("VmRSS:");
    state.ResumeTiming();

    QElapsedTimer clock;
    clock.start();
    if (!engine->WinHelp(0, path, HELP_CONTENTS, 0)) state.SkipWithError(engine->Message().c_str());
    Settle(engine->Window());
    const double openMs = clock.nsecsElapsed() / 1e6;

    state.PauseTiming();
    const double peak = StatusMb("VmHWM:") - before;
    // The index: every keyword, then a keystroke at a time, each until drawn.
    engine->WinHelp(0, path, HELP_PARTIALKEY, reinterpret_cast<HelpData>(""));
    Settle(engine->Window());
    auto* filter = engine->Window()->findChild<QLineEdit*>("helpIndexFilter");
    double slowestKey = 0;
    for (Qt::Key key : {Qt::Key_A, Qt::Key_B, Qt::Key_Backspace, Qt::Key_Backspace, Qt::Key_T, Qt::Key_1,
                        Qt::Key_Backspace, Qt::Key_Backspace}) {
      clock.restart();
      QTest::keyClick(filter, key);
      Settle(engine->Window());
      slowestKey = std::max(slowestKey, clock.nsecsElapsed() / 1e6);
    }
    engine->WinHelp(0, path, HELP_QUIT, 0);
    engine.reset();
    QApplication::processEvents();
    state.ResumeTiming();

    Figures& f = figures[file->name];
    f.openMs = std::max(f.openMs, openMs);
    f.peakMb = std::max(f.peakMb, peak);
    f.keyMs = std::max(f.keyMs, slowestKey);
    state.counters["peak_MB"] = peak;
    state.counters["key_ms"] = slowestKey;
  }
}

// The reader alone, for comparison.
void BM_Parse(benchmark::State& state, const HelpAtLimits* file) {
  for (auto _ : state) {
    HelpFile parsed;
    ReadError error;
    if (!ParseHelpFile(file->text, file->name, parsed, error)) state.SkipWithError(error.Message().c_str());
    benchmark::DoNotOptimize(parsed);
  }
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  int qtArgc = 1;
  QApplication qt(qtArgc, argv);

  const std::vector<HelpAtLimits> files = HelpFilesAtLimits();
  QTemporaryDir dir;
  std::vector<std::string> paths;
  for (const HelpAtLimits& file : files) {
    HelpFile parsed;
    ReadError error;
    if (!ParseHelpFile(file.text, file.name, parsed, error)) {
      std::fprintf(stderr, "bench_help: the '%s' file is not accepted: %s\n", file.name, error.Message().c_str());
      return 1;
    }
    std::size_t rows = 0;
    for (const HelpKeyword& keyword : parsed.index) rows += keyword.topicCount;
    std::printf("%-9s %s: %zu bytes, %zu topics, %zu keywords, %zu index rows\n", file.name, file.what,
                file.text.size(), parsed.topics.size(), parsed.index.size(), rows);
    const QString path = dir.filePath(QString(file.name) + ".HLP");
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(file.text.data(), file.text.size()) != qint64(file.text.size())) {
      std::fprintf(stderr, "bench_help: cannot write %s\n", qPrintable(path));
      return 1;
    }
    paths.push_back(path.toStdString());
  }
  for (std::size_t i = 0; i < files.size(); ++i) {
    benchmark::RegisterBenchmark(("BM_Parse/" + std::string(files[i].name)).c_str(), BM_Parse, &files[i])
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("BM_Open/" + std::string(files[i].name)).c_str(), BM_Open, &files[i], paths[i])
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
  }
  benchmark::RunSpecifiedBenchmarks();

  std::printf("\n");
  bool met = true;
  for (const auto& [name, f] : figures) {
    const bool ok = f.openMs < kOpenGoalMs && f.peakMb < kMemoryGoalMb && f.keyMs < kKeyGoalMs;
    met = met && ok;
    std::printf(
        "help %-9s open %7.0f ms (goal < %.0f), peak %6.1f MB extra (goal < %.0f), "
        "slowest keystroke %6.1f ms (goal < %.0f) %s\n",
        name.c_str(), f.openMs, kOpenGoalMs, f.peakMb, kMemoryGoalMb, f.keyMs, kKeyGoalMs, ok ? "MET" : "MISSED");
  }
  benchmark::Shutdown();
  return 0;
}
