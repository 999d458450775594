// The main window's handlers that both editions share.
#include "ui/Zav.h"

#include "ui/Zavcr.h"

TfrmZAV* frmZAV = nullptr;

namespace {
// The keyword search opens with nothing filled in.
const char kNoKeyword[] = "";
}  // namespace

void TfrmZAV::Publish(TPublished& table) {
  PUBLISH_FIELD(table, lblResult);
  for (int i = 1; i <= 10; ++i) table.Field("lblDie" + std::to_string(i), lblDie[i]);
  PUBLISH_FIELD(table, StatusLine);
  PUBLISH_FIELD(table, SpeedBar);
  PUBLISH_FIELD(table, sbtnExit);
  PUBLISH_FIELD(table, sbtnHelp);
  PUBLISH_FIELD(table, sbtnAbout);
  PUBLISH_FIELD(table, sbtnRoll);
  PUBLISH_FIELD(table, btnRoll);
  PUBLISH_FIELD(table, pnlDice);
  PUBLISH_FIELD(table, lblDice);
  PUBLISH_FIELD(table, spnDice);
  PUBLISH_FIELD(table, pnlDiff);
  PUBLISH_FIELD(table, lblDiff);
  PUBLISH_FIELD(table, spnDiff);
  PUBLISH_FIELD(table, mnuZAV);
  PUBLISH_FIELD(table, FileMenu);
  PUBLISH_FIELD(table, FileExitItem);
  PUBLISH_FIELD(table, mnuCommands);
  PUBLISH_FIELD(table, mnuRoll);
  PUBLISH_FIELD(table, mnuHints);
  PUBLISH_FIELD(table, HelpMenu);
  PUBLISH_FIELD(table, HelpContentsItem);
  PUBLISH_FIELD(table, HelpSearchItem);
  PUBLISH_FIELD(table, HelpHowToUseItem);
  PUBLISH_FIELD(table, N3);
  PUBLISH_FIELD(table, HelpAboutItem);
  PUBLISH_FIELD(table, mnuPopZAV);
  PUBLISH_FIELD(table, popRoll);
  PUBLISH_FIELD(table, popHints);

  PUBLISH_NOTIFY(table, FormCreate);
  PUBLISH_NOTIFY(table, ShowHint);
  PUBLISH_NOTIFY(table, FileExit);
  PUBLISH_NOTIFY(table, HelpContents);
  PUBLISH_NOTIFY(table, HelpSearch);
  PUBLISH_NOTIFY(table, HelpHowToUse);
  PUBLISH_NOTIFY(table, HelpAbout);
  PUBLISH_NOTIFY(table, btnRollClick);
  table.Method("FormCloseQuery",
               TCloseQueryEvent([this](TObject* s, bool& canClose) { FormCloseQuery(s, canClose); }));
  PUBLISH_NOTIFY(table, spnDiffDownClick);
  PUBLISH_NOTIFY(table, spnDiffUpClick);
  PUBLISH_NOTIFY(table, spnDiceDownClick);
  PUBLISH_NOTIFY(table, spnDiceUpClick);
  PUBLISH_NOTIFY(table, popHintsClick);
  PublishEdition(table);
}

void TfrmZAV::ShowHint(TObject*) { StatusLine->SetCaption(Application->Hint()); }

void TfrmZAV::FileExit(TObject*) { Close(); }

void TfrmZAV::HelpSearch(TObject*) {
  Application->HelpCommand(HELP_PARTIALKEY, reinterpret_cast<HelpData>(kNoKeyword));
}

void TfrmZAV::HelpHowToUse(TObject*) { Application->HelpCommand(HELP_HELPONHELP, 0); }

void TfrmZAV::HelpAbout(TObject*) {
  frmZAVCredits = NewForm<TfrmZAVCredits>(frmZAV);
  if (!frmZAVCredits) return;
  frmZAVCredits->ShowModal();
  delete frmZAVCredits;
  frmZAVCredits = nullptr;
}

void TfrmZAV::FormCloseQuery(TObject*, bool& CanClose) { CanClose = Application->HelpCommand(HELP_QUIT, 0); }

void TfrmZAV::InitVar() { engine::ResetSettings(); }

namespace {
// One step of a setting, ignored at its bound; the label follows the value.
void StepSetting(EngineInt& value, int step, int low, int high, TLabel* label) {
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
  const bool on = !popHints->Checked();
  const std::string text = on ? "Turn hints off" : "Turn hints on";
  popHints->SetChecked(on);
  mnuHints->SetChecked(on);
  popHints->SetHint(text);
  mnuHints->SetHint(text);
  Application->SetShowHint(on);
}

void TfrmZAV::RollDice() { engine::RollDice(*this); }

void TfrmZAV::ShowDie(int index, const std::string& text) { lblDie[index]->SetCaption(text); }

void TfrmZAV::ShowResult(const std::string& text) { lblResult->SetCaption(text); }
