// What a screen reader hears for each part of the main window.
#include "ui/Zav.h"

void TfrmZAV::Loaded() {
  for (int i = 1; i <= 10; ++i) Die(i)->SetAccessibleName("Die " + std::to_string(i));
  lblResult->SetAccessibleName("Result");
  lblResult->SetLive(true);  // each roll's result is read out as it comes
  lblDice->SetAccessibleName("Number of dice");
  lblDiff->SetAccessibleName("Difficulty");
  spnDice->SetArrowNames("More dice", "Fewer dice");
  spnDiff->SetArrowNames("Higher difficulty", "Lower difficulty");
  StatusLine->SetStatusBar(true);
}
