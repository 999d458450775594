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

std::string TfrmZAV::DescriptionResource() const { return ":/forms/Zav16.form"; }

void TfrmZAV::PublishEdition(TPublished& table) {
  PUBLISH_FIELD(table, mnuHide);
  PUBLISH_FIELD(table, popHide);
  PUBLISH_NOTIFY(table, FormShow);
  PUBLISH_NOTIFY(table, popHideClick);
}

void TfrmZAV::FormCreate(TObject*) { Application->OnHint = [this](TObject* s) { ShowHint(s); }; }

void TfrmZAV::FormShow(TObject*) { InitVar(); }

void TfrmZAV::HelpContents(TObject*) { Application->HelpCommand(HELP_CONTENTS, 0); }

void TfrmZAV::popHideClick(TObject*) {
  if (popHide->Caption() == kHide) {
    popHide->SetCaption(kShow);
    mnuHide->SetCaption(kShow);
    popHide->SetHint(kShowHint);
    mnuHide->SetHint(kShowHint);
    SetHeight(kFoldedHeight);
  } else {
    popHide->SetCaption(kHide);
    mnuHide->SetCaption(kHide);
    popHide->SetHint(kHideHint);
    mnuHide->SetHint(kHideHint);
    SetHeight(kUnfoldedHeight);
  }
}

void TfrmZAV::btnRollClick(TObject*) {
  popHide->SetCaption(kHide);
  mnuHide->SetCaption(kHide);
  popHide->SetHint(kHideHint);
  mnuHide->SetHint(kHideHint);
  SetHeight(kUnfoldedHeight);
  RollDice();
}
