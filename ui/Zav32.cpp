// The 32-bit edition's main window: minimizing goes to the notification area.
#include "ui/Zav.h"

TfrmZAV::TfrmZAV(TComponent* owner) : TfrmZAVDesign(owner) { RegisterTaskIconClass(); }

void TfrmZAV::FormCreate(TObject*) {
  Application->OnHint = [this](TObject* s) { ShowHint(s); };
  Application->OnMinimize = [this](TObject* s) { AppOnMinimize(s); };
  Application->OnRestore = [this](TObject* s) { AppOnRestore(s); };
  // A notification area that goes away while the window waits in it: the
  // task-bar entry comes back, as where there is none.
  tskZAV->OnIconLost = [](TObject*) { ShowWindow(Application->Handle(), SW_SHOW); };
  // An icon that waited for the desktop's answer is shown: the window, still
  // iconified in the task bar, leaves it now.
  tskZAV->OnIconShown = [this](TObject*) {
    if (Application->Minimized()) GoToTray();
  };
  InitVar();
}

void TfrmZAV::HelpContents(TObject*) { Application->HelpCommand(HELP_FINDER, 0); }

void TfrmZAV::btnRollClick(TObject*) { RollDice(); }

void TfrmZAV::AppOnMinimize(TObject*) {
  // Without a notification area the icon is refused: the window stays
  // iconified on the task bar, to be restored from there. (Taken away and
  // iconified again at once, a window manager may map it back instead.)
  // So too while the desktop has not said yet where icons go: taken off the
  // screen only once the icon shows (OnIconShown).
  tskZAV->SetActive(true);
  if (!tskZAV->Active() || tskZAV->LostWhenAdded() || tskZAV->WaitingWhenAdded()) return;
  GoToTray();
}

void TfrmZAV::GoToTray() {
  Hide();
  ShowWindow(Application->Handle(), SW_HIDE);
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
