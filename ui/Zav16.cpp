// The 16-bit edition's main window: Hide/Show folds it down to its speed bar.
#include "ui/Zav.h"

namespace {
const std::string kHide = "&Hide";
const std::string kShow = "&Show";
const std::string kHideHint = "Hide the dice";
const std::string kShowHint = "Show the Dice";
constexpr int kFoldedHeight = 73;     // caption, menu bar and speed bar
constexpr int kUnfoldedHeight = 317;  // the whole window
}  // namespace

TfrmZAV::TfrmZAV(TComponent* owner) : TfrmZAVDesign(owner) {}

void TfrmZAV::FormCreate(TObject*) {
  Application->OnHint = [this](TObject* s) { ShowHint(s); };
}

void TfrmZAV::FormShow(TObject*) { InitVar(); }

void TfrmZAV::HelpContents(TObject*) { Application->HelpCommand(HELP_CONTENTS, 0); }

// Sets both items, the pop-up one first, then the window's height.
void TfrmZAV::SetFoldState(const std::string& caption, const std::string& hint, int height) {
  popHide->SetCaption(caption);
  mnuHide->SetCaption(caption);
  popHide->SetHint(hint);
  mnuHide->SetHint(hint);
  SetHeight(height);
}

void TfrmZAV::popHideClick(TObject*) {
  if (popHide->Caption() == kHide)
    SetFoldState(kShow, kShowHint, kFoldedHeight);
  else
    SetFoldState(kHide, kHideHint, kUnfoldedHeight);
}

void TfrmZAV::btnRollClick(TObject*) {
  SetFoldState(kHide, kHideHint, kUnfoldedHeight);
  RollDice();
}
