#pragma once
// The dice engine: the settings, the last roll, the random source and the
// scoring. No window code here; the main form drives it and shows the texts.
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/Edition.h"

namespace engine {

// One set per process. DieValue[1..10] hold the faces; index 0 is unused.
extern EngineInt NumDice;     // 1..10 once the settings are reset
extern EngineInt Difficulty;  // 2..10 once the settings are reset
extern EngineInt Successes;   // net result of the last roll
extern EngineInt DieValue[11];

extern std::uint32_t RandomSeed;

// NumDice := 1, Difficulty := 2, Successes := 0, in that order.
void ResetSettings();

// Seeds RandomSeed from the clock in this edition's way.
void ReseedFromClock();

// Advances RandomSeed and returns a draw in 0..n-1.
std::uint32_t DrawBelow(std::uint32_t n);

// Where a roll shows its faces and its result.
class RollDisplay {
 public:
  virtual ~RollDisplay() = default;
  virtual void ShowDie(int index, const std::string& text) = 0;  // index 1..10
  virtual void ShowResult(const std::string& text) = 0;
};

// One roll of the pool: reseed, draw and show each die of the pool, "X"
// beyond it, then the result text.
void RollDice(RollDisplay& display);

// "BOTCH !!!", "1 Success", or "<n> Successes".
std::string ResultText(int successes);

}  // namespace engine
