// The main window's handlers that both editions share.
#include "ui/Zav.h"

#include "ui/Zavcr.h"

// Handles hints, help, closing and the dice and difficulty settings for the main window. RollDice
// passes the form to the engine as its display, and ShowDie and ShowResult put the text they are
// given into the labels.
TfrmZAV* frmZAV = nullptr;

namespace {
// The keyword search opens with nothing filled in.
const char kNoKeyword[] = "";
}  // namespace

// index must be 1 to 10 and is not checked; Die(1) reads dice[0].
TLabel* TfrmZAV::Die(int index) const {
  TLabel* const dice[] = {lblDie1, lblDie2, lblDie3, lblDie4, lblDie5, lblDie6, lblDie7, lblDie8, lblDie9, lblDie10};
  return dice[index - 1];
}

void TfrmZAV::ShowHint(TObject*) { StatusLine->SetCaption(Application->Hint()); }

void TfrmZAV::FileExit(TObject*) { Close(); }

void TfrmZAV::HelpSearch(TObject*) {
  Application->HelpCommand(HELP_PARTIALKEY, reinterpret_cast<HelpData>(kNoKeyword));
}

void TfrmZAV::HelpHowToUse(TObject*) { Application->HelpCommand(HELP_HELPONHELP, 0); }

void TfrmZAV::HelpAbout(TObject*) {
  frmZAVCredits = NewForm<TfrmZAVCredits>(frmZAV);
  // Without a form there is nothing to show or delete.
  if (!frmZAVCredits) return;
  frmZAVCredits->ShowModal();
  delete frmZAVCredits;
  frmZAVCredits = nullptr;
}

// The window closes only if the help command to quit reports success.
void TfrmZAV::FormCloseQuery(TObject*, bool& CanClose) { CanClose = Application->HelpCommand(HELP_QUIT, 0); }

void TfrmZAV::InitVar() { engine::ResetSettings(); }

namespace {
// One step of a setting, ignored at its bound; the label follows the value.
void StepSetting(EngineInt& value, int step, int low, int high, TLabel* label) {
  // With bounds 2 and 10, a step up at 10 or down at 2 returns before value or label changes.
  if (step > 0 ? value >= high : value <= low) return;
  value = static_cast<EngineInt>(value + step);
  label->SetCaption(std::to_string(value));
}
}  // namespace

void TfrmZAV::spnDiffDownClick(TObject*) { StepSetting(engine::Difficulty, -1, 2, 10, lblDiff); }
void TfrmZAV::spnDiffUpClick(TObject*) { StepSetting(engine::Difficulty, +1, 2, 10, lblDiff); }
void TfrmZAV::spnDiceDownClick(TObject*) { StepSetting(engine::NumDice, -1, 1, 10, lblDice); }
void TfrmZAV::spnDiceUpClick(TObject*) { StepSetting(engine::NumDice, +1, 1, 10, lblDice); }

void TfrmZAV::popHintsClick(TObject*) {
  // The pop-up item holds the state; the menu item copies it. The hint names what the next click
  // does.
  const bool on = !popHints->Checked();
  const std::string text = on ? "Turn hints off" : "Turn hints on";
  popHints->SetChecked(on);
  mnuHints->SetChecked(on);
  popHints->SetHint(text);
  mnuHints->SetHint(text);
  Application->SetShowHint(on);
}

void TfrmZAV::RollDice() { engine::RollDice(*this); }

void TfrmZAV::ShowDie(int index, const std::string& text) { Die(index)->SetCaption(text); }

void TfrmZAV::ShowResult(const std::string& text) { lblResult->SetCaption(text); }
