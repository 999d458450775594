#pragma once
// The main window: its controls, menus and every command's handler.
#include <string>

#include "engine/Edition.h"
#include "engine/Engine.h"
#include "platform/Forms.h"
#include "platform/Menus.h"

#if VONDREL_EDITION == 32
#include "tray/TaskIcon.h"
#endif

class TfrmZAV : public TForm, private engine::RollDisplay {
 public:
  explicit TfrmZAV(TComponent* owner) : TForm(owner) {}
  std::string ClassName() const override { return "TfrmZAV"; }

  TLabel* lblResult = nullptr;
  TLabel* lblDie[11] = {};  // lblDie1..lblDie10; [0] unused
  TPanel* StatusLine = nullptr;
  TPanel* SpeedBar = nullptr;
  TSpeedButton* sbtnExit = nullptr;
  TSpeedButton* sbtnHelp = nullptr;
  TSpeedButton* sbtnAbout = nullptr;
  TSpeedButton* sbtnRoll = nullptr;
  TButton* btnRoll = nullptr;
  TPanel* pnlDice = nullptr;
  TLabel* lblDice = nullptr;
  TSpinButton* spnDice = nullptr;
  TPanel* pnlDiff = nullptr;
  TLabel* lblDiff = nullptr;
  TSpinButton* spnDiff = nullptr;
  TMainMenu* mnuZAV = nullptr;
  TMenuItem* FileMenu = nullptr;
  TMenuItem* FileExitItem = nullptr;
  TMenuItem* mnuCommands = nullptr;
  TMenuItem* mnuRoll = nullptr;
  TMenuItem* mnuHints = nullptr;
  TMenuItem* HelpMenu = nullptr;
  TMenuItem* HelpContentsItem = nullptr;
  TMenuItem* HelpSearchItem = nullptr;
  TMenuItem* HelpHowToUseItem = nullptr;
  TMenuItem* N3 = nullptr;
  TMenuItem* HelpAboutItem = nullptr;
  TPopupMenu* mnuPopZAV = nullptr;
  TMenuItem* popRoll = nullptr;
  TMenuItem* popHints = nullptr;
#if VONDREL_EDITION == 32
  TTaskIcon* tskZAV = nullptr;
  TPopupMenu* popTrayRight = nullptr;
  TMenuItem* popTrayRoll = nullptr;
  TMenuItem* popSep1 = nullptr;
  TMenuItem* popRestore = nullptr;
  TMenuItem* popExit = nullptr;
#else
  TMenuItem* mnuHide = nullptr;
  TMenuItem* popHide = nullptr;
#endif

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
#if VONDREL_EDITION == 16
  void RollDice();
#endif
  void spnDiffDownClick(TObject* Sender);
  void spnDiffUpClick(TObject* Sender);
  void spnDiceDownClick(TObject* Sender);
  void spnDiceUpClick(TObject* Sender);
#if VONDREL_EDITION == 32
  void popRestoreClick(TObject* Sender);
  void popHintsClick(TObject* Sender);
  void tskZAVClick(TObject* Sender);
  void tskZAVRightClick(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  void AppOnMinimize(TObject* Sender);
  void AppOnRestore(TObject* Sender);
  void RollDice();
  void popTrayRollClick(TObject* Sender);
#else
  void popHideClick(TObject* Sender);
  void popHintsClick(TObject* Sender);
#endif

 protected:
  std::string DescriptionResource() const override;
  void Publish(TPublished& table) override;
  // Names the controls for screen readers.
  void Loaded() override;

 private:
  void PublishEdition(TPublished& table);
#if VONDREL_EDITION == 16
  void SetFoldState(const std::string& caption, const std::string& hint, int height);
#endif
  void ShowDie(int index, const std::string& text) override;
  void ShowResult(const std::string& text) override;
};

extern TfrmZAV* frmZAV;
