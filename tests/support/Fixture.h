#pragma once
// The real main window of this edition, offscreen, with a help engine that
// records what it is asked.
#include <QApplication>
#include <QMenu>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "platform/classlib/Application.h"
#include "platform/classlib/Menus.h"
#include "platform/helpengine/WinHelp.h"
#include "ui/Zav.h"

class RecordingHelp : public THelpEngine {
 public:
  struct Call {
    HWND owner;
    std::string file;
    std::uint16_t command;
    HelpData data;
    std::string keyword;  // for HELP_PARTIALKEY
  };
  bool WinHelp(HWND owner, const std::string& file, std::uint16_t command, HelpData data) override {
    Call call{owner, file, command, data, {}};
    if (command == HELP_PARTIALKEY && data) call.keyword = reinterpret_cast<const char*>(data);
    calls.push_back(call);
    if (onCall) onCall(call);
    return answer;
  }
  int Count(std::uint16_t command) const {
    int n = 0;
    for (const Call& c : calls) n += c.command == command;
    return n;
  }
  std::vector<Call> calls;
  bool answer = true;
  std::function<void(const Call&)> onCall;  // after each call is recorded
};

inline constexpr const char* kHelpPath = "/opt/vondrel-test/help/ZAV.HLP";

class MainWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    app_ = std::make_unique<TApplication>(edition::k16 ? TPlatformFlavour::Win16 : TPlatformFlavour::Win32);
    SetHelpEngine(&help);
    Application->SetTitle("Vondrel 1.5");
    Application->SetHelpFile(kHelpPath);
    // Leave settings from an earlier test behind, to see start-up reset them.
    engine::NumDice = 7;
    engine::Difficulty = 9;
    Application->CreateForm(frmZAV);
    ASSERT_NE(frmZAV, nullptr);
    form = frmZAV;
  }
  void TearDown() override {
    while (QWidget* popup = QApplication::activePopupWidget()) popup->close();
    app_.reset();
    frmZAV = nullptr;
    SetHelpEngine(nullptr);
  }
  // What Application->Run does before it enters the event loop.
  void ShowMain() {
    form->Show();
    QApplication::processEvents();
  }
  static QMenu* SubMenuOf(TMenuItem* item) { return item->Action()->menu(); }
  // Opens a menu and highlights one of its items, as the mouse would.
  static void Highlight(QMenu* menu, TMenuItem* item) {
    if (!menu->isVisible()) menu->popup(QPoint(0, 0));
    menu->setActiveAction(item->Action());
    QApplication::processEvents();
  }

  RecordingHelp help;
  TfrmZAV* form = nullptr;

 private:
  std::unique_ptr<TApplication> app_;
};

// Where the controls lie and whether their texts fit: run at the designed
// resolution and again with large desktop fonts.
class Layout : public MainWindow {};
