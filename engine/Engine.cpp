#include "engine/Engine.h"

#include <array>

#include "engine/Clock.h"

namespace engine {

EngineInt NumDice = 1;
EngineInt Difficulty = 2;
EngineInt Successes = 0;
EngineInt DieValue[11] = {};

std::uint32_t RandomSeed = 0;

namespace {

constexpr int kPlaces = 10;  // die places on the window, whatever the pool

// A roll shows eleven texts; building them afresh each time cost more than
// the draws themselves, so the roll hands out these instead.
const std::string& FaceText(int face) {
  static const std::string texts[] = {"", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10"};
  return texts[face];
}

const std::string& BeyondPoolText() {
  static const std::string text = "X";
  return text;
}

const std::string& NetResultText(int net) {
  static const auto texts = [] {
    std::array<std::string, 2 * kPlaces + 1> all;
    for (int n = -kPlaces; n <= kPlaces; ++n) all[n + kPlaces] = ResultText(n);
    return all;
  }();
  return texts[net + kPlaces];
}

}  // namespace

void ResetSettings() {
  NumDice = 1;
  Difficulty = 2;
  Successes = 0;
}

void ReseedFromClock() {
  if constexpr (edition::k32) {
    SYSTEMTIME now;
    GetSystemTime(now);
    RandomSeed = ((std::uint32_t{now.wHour} * 60 + now.wMinute) * 60 + now.wSecond) * 1000 + now.wMilliseconds;
  } else {
    const DOSTIME now = DosGetTime();
    RandomSeed =
        (std::uint32_t{now.second} * 256 + now.hundredths) * 65536 + std::uint32_t{now.hour} * 256 + now.minute;
  }
}

std::uint32_t DrawBelow(std::uint32_t n) {
  RandomSeed = RandomSeed * 134775813u + 1u;
  return static_cast<std::uint32_t>((std::uint64_t{RandomSeed} * n) >> 32);
}

void RollDice(RollDisplay& display) {
  ReseedFromClock();
  Successes = 0;
  // The settings handlers keep the pool in 1..10; any other size rolls nothing.
  if (NumDice >= 1 && NumDice <= kPlaces) {
    for (int i = 1; i <= NumDice; ++i) {
      const auto face = static_cast<EngineInt>(DrawBelow(10) + 1);
      DieValue[i] = face;
      display.ShowDie(i, FaceText(face));
      if (face >= Difficulty) ++Successes;
      if (face == 1) --Successes;
    }
    for (int i = NumDice + 1; i <= kPlaces; ++i) display.ShowDie(i, BeyondPoolText());
  }
  display.ShowResult(NetResultText(Successes));
}

std::string ResultText(int successes) {
  if (successes < 0) return "BOTCH !!!";
  if (successes == 1) return "1 Success";
  return std::to_string(successes) + " Successes";
}

}  // namespace engine
