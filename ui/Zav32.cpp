// The 32-bit edition's main window: minimizing goes to the notification area.
#include "ui/Zav.h"

std::string TfrmZAV::DescriptionResource() const { return ":/forms/Zav32.form"; }

void TfrmZAV::PublishEdition(TPublished& table) {
  PUBLISH_FIELD(table, tskZAV);
  PUBLISH_FIELD(table, popTrayRight);
  PUBLISH_FIELD(table, popTrayRoll);
  PUBLISH_FIELD(table, popSep1);
  PUBLISH_FIELD(table, popRestore);
  PUBLISH_FIELD(table, popExit);
  PUBLISH_NOTIFY(table, popRestoreClick);
  PUBLISH_NOTIFY(table, tskZAVClick);
  table.Method("tskZAVRightClick",
               TMouseEvent([this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
                 tskZAVRightClick(s, b, sh, x, y);
               }));
  PUBLISH_NOTIFY(table, AppOnMinimize);
  PUBLISH_NOTIFY(table, AppOnRestore);
  PUBLISH_NOTIFY(table, popTrayRollClick);
}

void TfrmZAV::FormCreate(TObject*) {
  Application->OnHint = [this](TObject* s) { ShowHint(s); };
  Application->OnMinimize = [this](TObject* s) { AppOnMinimize(s); };
  Application->OnRestore = [this](TObject* s) { AppOnRestore(s); };
  InitVar();
}

void TfrmZAV::HelpContents(TObject*) { Application->HelpCommand(HELP_FINDER, 0); }

void TfrmZAV::btnRollClick(TObject*) { RollDice(); }

void TfrmZAV::AppOnMinimize(TObject*) {
  Hide();
  ShowWindow(Application->Handle(), SW_HIDE);
  tskZAV->SetActive(true);
  // Without a notification area the icon is refused; the task-bar entry
  // comes back so the window can still be restored from there.
  if (!tskZAV->Active()) ShowWindow(Application->Handle(), SW_SHOW);
}

void TfrmZAV::AppOnRestore(TObject*) {
  ShowWindow(Application->Handle(), SW_SHOW);
  Show();
  tskZAV->SetActive(false);
}

void TfrmZAV::tskZAVClick(TObject*) { Application->Restore(); }

void TfrmZAV::tskZAVRightClick(TObject*, TMouseButton, TShiftState, int X, int Y) { popTrayRight->Popup(X, Y); }

void TfrmZAV::popTrayRollClick(TObject*) {
  Application->Restore();
  RollDice();
}

void TfrmZAV::popRestoreClick(TObject*) { Application->Restore(); }
