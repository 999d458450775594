#pragma once
// The main window. Its controls and menus are those of its description
// (ui/forms/Zav32.form, Zav16.form), declared by the TfrmZAVDesign made from
// it at build time; every command's handler is here.
#include <string>

#include "engine/Edition.h"
#include "engine/Engine.h"
#include "platform/classlib/Application.h"
#include "platform/classlib/Buttons.h"
#include "platform/classlib/ExtCtrls.h"
#include "platform/classlib/Menus.h"
#include "platform/classlib/Spin.h"
#include "platform/classlib/StdCtrls.h"
#include "ui/ZavDesign.h"

#if VONDREL_EDITION == 32
#include "tray/TaskIcon.h"
#endif

class TfrmZAV : public TfrmZAVDesign<TfrmZAV>, private engine::RollDisplay {
 public:
  explicit TfrmZAV(TComponent* owner);

  // lblDie1 to lblDie10 by number.
  TLabel* Die(int index) const;

  // Handlers, in the order the class declares them.
  void FormCreate(TObject* Sender);
  void ShowHint(TObject* Sender);
  void FileExit(TObject* Sender);
  void HelpContents(TObject* Sender);
  void HelpSearch(TObject* Sender);
  void HelpHowToUse(TObject* Sender);
  void HelpAbout(TObject* Sender);
  void btnRollClick(TObject* Sender);
#if VONDREL_EDITION == 16
  void FormShow(TObject* Sender);
#endif
  void FormCloseQuery(TObject* Sender, bool& CanClose);
  void InitVar();
  void RollDice();
  void spnDiffDownClick(TObject* Sender);
  void spnDiffUpClick(TObject* Sender);
  void spnDiceDownClick(TObject* Sender);
  void spnDiceUpClick(TObject* Sender);
  void popHintsClick(TObject* Sender);
#if VONDREL_EDITION == 32
  void popRestoreClick(TObject* Sender);
  void tskZAVClick(TObject* Sender);
  void tskZAVRightClick(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  void AppOnMinimize(TObject* Sender);
  void AppOnRestore(TObject* Sender);
  // Off the screen and out of the task bar, with the icon in the notification area.
  void GoToTray();
  void popTrayRollClick(TObject* Sender);
#else
  void popHideClick(TObject* Sender);
#endif

 protected:
  // Names the controls for screen readers.
  void Loaded() override;

 private:
#if VONDREL_EDITION == 16
  void SetFoldState(const std::string& caption, const std::string& hint, int height);
#endif
  void ShowDie(int index, const std::string& text) override;
  void ShowResult(const std::string& text) override;
};

extern TfrmZAV* frmZAV;
