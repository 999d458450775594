// The 32-bit edition: minimizing moves the program into the notification
// area, and the tray icon and its menu bring it back.
#include <algorithm>

#include "platform/shell/Shell.h"
#include "tests/support/Fixture.h"
#include "tests/support/RecordingShell.h"

namespace {
// Runs the main window against a recording shell. Each test starts with the window shown and no
// icon, sends the window to the tray and back, then checks both the window's state and the
// messages the shell was sent.
class TrayWindow : public MainWindow {
 protected:
  // The recorder goes in before the base builds the form, so whatever the form asks of the shell
  // from its creation on is recorded.
  void SetUp() override {
    SetShell(&shell);
    MainWindow::SetUp();
    ShowMain();
  }
  // The reverse order of SetUp: the form goes while the recorder is still in place, so the
  // NIM_DELETE for an icon left active is still counted.
  void TearDown() override {
    MainWindow::TearDown();
    SetShell(nullptr);
  }
  ::testing::AssertionResult InTray() const {
    // Entries pair up with names[] by position, so a new condition needs its name at the same
    // index and a higher loop bound. With only the icon inactive, the failure reads "not icon
    // active".
    const bool parts[] = {!form->Visible(), !form->Window()->isVisible(), !Application->TaskbarEntryShown(),
                          Application->Minimized(), form->tskZAV->Active()};
    std::string failed;
    const char* names[] = {"form hidden", "window unmapped", "no task-bar entry", "minimized", "icon active"};
    for (int i = 0; i < 5; ++i)
      if (!parts[i]) failed += std::string(failed.empty() ? "" : ", ") + "not " + names[i];
    if (failed.empty()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << failed;
  }
  // Not the opposite of InTray(): a window iconified on the task bar, as when the icon is refused,
  // satisfies neither.
  bool Normal() const {
    return form->Visible() && form->Window()->isVisible() && Application->TaskbarEntryShown() &&
           !Application->Minimized() && !form->tskZAV->Active() &&
           !(form->Window()->windowState() & Qt::WindowMinimized);
  }
  // The shell reports a mouse message on the icon.
  void TrayMouse(UINT mouseMessage) {
    // WM_USER is the callback message the icon was added with, and the mouse message travels in
    // lParam. It is only queued here, so events must be processed before the handlers run.
    PostMessage(form->tskZAV->Handle(), WM_USER, 0, mouseMessage);
    QApplication::processEvents();
  }
  // Counts from the start of the test, not since the last trip.
  int Sent(DWORD message) const {
    const std::vector<DWORD> sent = shell.Messages();
    return static_cast<int>(std::count(sent.begin(), sent.end(), message));
  }
  void MinimizeBox() {
    form->Window()->showMinimized();
    QApplication::processEvents();
  }

  RecordingShell shell;
};
}  // namespace

TEST_F(TrayWindow, MinimizingPutsOneIconInTheTrayAndTakesTheWindowAway) {
  ASSERT_TRUE(Normal());
  MinimizeBox();
  EXPECT_TRUE(InTray());
  // Fatal on failure, because the checks below index calls[0].
  ASSERT_EQ(shell.calls.size(), 1u);
  const NOTIFYICONDATAA& sent = shell.calls[0].data;
  EXPECT_EQ(shell.calls[0].message, NIM_ADD);
  EXPECT_EQ(sent.cbSize, 88u);
  EXPECT_EQ(sent.hWnd, form->tskZAV->Handle());
  EXPECT_EQ(sent.uID, 0u);
  // NIF_MESSAGE (1), NIF_ICON (2) and NIF_TIP (4) together.
  EXPECT_EQ(sent.uFlags, 7u);
  EXPECT_EQ(sent.uCallbackMessage, WM_USER);
  EXPECT_EQ(sent.hIcon, form->tskZAV->Icon()->Handle());
  EXPECT_EQ(sent.szTip[0], '\0');
  EXPECT_EQ(form->tskZAV->Icon()->Image().size(), QSize(32, 32));
}

TEST_F(TrayWindow, ALeftClickOnTheIconRestoresTheWindow) {
  MinimizeBox();
  TrayMouse(WM_LBUTTONUP);
  EXPECT_TRUE(Normal());
  ASSERT_EQ(Sent(NIM_DELETE), 1);
  EXPECT_TRUE(SameRecord(shell.calls.back().data, shell.calls.front().data))
      << "the icon goes under the record it was added with";
  // Other mouse news on the icon do nothing.
  MinimizeBox();
  // The menu opens on the right button's release, so the press alone must do nothing.
  for (UINT other : {WM_MOUSEMOVE, WM_RBUTTONDOWN, WM_LBUTTONDBLCLK}) TrayMouse(other);
  EXPECT_TRUE(InTray());
}

TEST_F(TrayWindow, ARightClickOpensTheTrayMenuAtTheCursor) {
  MinimizeBox();
  // The posted message carries no coordinates, so the menu's position comes from the cursor. The
  // override is lifted as soon as the click is handled, to leave later tests the real one.
  SetCursorPosOverride(POINT{300, 200});
  TrayMouse(WM_RBUTTONUP);
  SetCursorPosOverride(std::nullopt);
  QMenu* menu = form->popTrayRight->Menu();
  EXPECT_TRUE(menu->isVisible());
  EXPECT_EQ(menu->pos(), QPoint(300, 200));
  EXPECT_TRUE(InTray());
  EXPECT_TRUE(form->popTrayRoll->Action()->font().bold());
  menu->close();
  QApplication::processEvents();
  EXPECT_TRUE(InTray()) << "dismissing the menu leaves the program in the tray";
}

TEST_F(TrayWindow, TrayMenuRollRestoresAndRolls) {
  // One die at the start and four steps up make five, so die 6 is the first one unused and shows
  // "X".
  for (int i = 0; i < 4; ++i) form->spnDiceUpClick(nullptr);
  MinimizeBox();
  form->popTrayRoll->Action()->trigger();
  EXPECT_TRUE(Normal());
  for (int i = 1; i <= 5; ++i) EXPECT_EQ(form->Die(i)->Caption(), std::to_string(engine::DieValue[i])) << i;
  EXPECT_EQ(form->Die(6)->Caption(), "X");
  EXPECT_EQ(engine::NumDice, 5) << "settings survive the trip";
}

TEST_F(TrayWindow, TrayMenuRestoreAndExit) {
  MinimizeBox();
  form->popRestore->Action()->trigger();
  EXPECT_TRUE(Normal());

  MinimizeBox();
  help.answer = false;
  form->popExit->Action()->trigger();
  EXPECT_EQ(help.Count(HELP_QUIT), 1);
  EXPECT_TRUE(InTray()) << "a refused close stays in the tray";

  help.answer = true;
  form->popExit->Action()->trigger();
  EXPECT_TRUE(Application->Terminated());
  // The icon was already removed once by the restore above, hence a baseline rather than a fixed
  // count.
  const int deletesBefore = Sent(NIM_DELETE);
  TearDown();
  EXPECT_EQ(Sent(NIM_DELETE), deletesBefore + 1) << "no icon is left behind";
  // The fixture tears down again after the test body, so it needs a new form to take down.
  SetUp();
}

TEST_F(TrayWindow, MinimizeWhenMinimizedAndRestoreWhenNormalDoNothing) {
  Application->Restore();
  EXPECT_TRUE(shell.calls.empty());
  EXPECT_TRUE(Normal());
  MinimizeBox();
  Application->Minimize();
  EXPECT_EQ(shell.calls.size(), 1u);
  EXPECT_TRUE(InTray());
}

TEST_F(TrayWindow, WithoutANotificationAreaTheWindowStaysOnTheTaskBar) {
  // With the add refused, Active() stays false and AppOnMinimize returns before GoToTray.
  shell.Refuse(NIM_ADD);
  // Never taken away on the way: a window hidden and iconified again at once
  // may be mapped back by the window manager instead.
  struct HideCounter : QObject {
    int hides = 0;
    bool eventFilter(QObject*, QEvent* e) override {
      // Qt marks events from the window system as spontaneous; a hide requested by the program is
      // not, and adds 1.
      hides += e->type() == QEvent::Hide && !e->spontaneous();  // not the iconifying itself
      return false;
    }
  } counter;
  form->Window()->installEventFilter(&counter);
  MinimizeBox();
  form->Window()->removeEventFilter(&counter);
  EXPECT_EQ(counter.hides, 0);
  EXPECT_FALSE(form->tskZAV->Active());
  EXPECT_TRUE(Application->TaskbarEntryShown());
  EXPECT_TRUE(form->Window()->isVisible()) << "the task-bar entry is the iconified window";
  EXPECT_TRUE(form->Window()->windowState() & Qt::WindowMinimized);
  // The user restores it from the task bar as usual.
  form->Window()->showNormal();
  QApplication::processEvents();
  EXPECT_TRUE(form->Visible());
  EXPECT_FALSE(Application->Minimized());
  EXPECT_EQ(Sent(NIM_DELETE), 0);
}

TEST_F(TrayWindow, AnIconTakenWithNoPlaceYetLeavesTheWindowOnTheTaskBar) {
  // Here the add succeeds, so Active() is true and it is LostWhenAdded() that keeps AppOnMinimize
  // from hiding the window.
  shell.loseWhenAdded = true;
  int hides = 0;
  struct HideCounter : QObject {
    int* hides;
    explicit HideCounter(int* h) : hides(h) {}
    bool eventFilter(QObject*, QEvent* e) override {
      *hides += e->type() == QEvent::Hide && !e->spontaneous();
      return false;
    }
  } counter(&hides);
  form->Window()->installEventFilter(&counter);
  MinimizeBox();
  form->Window()->removeEventFilter(&counter);
  EXPECT_EQ(hides, 0) << "never taken away and iconified again at once";
  EXPECT_TRUE(form->tskZAV->Active()) << "the shell shows it once it can";
  EXPECT_TRUE(Application->TaskbarEntryShown());
  EXPECT_TRUE(form->Window()->isVisible() && (form->Window()->windowState() & Qt::WindowMinimized));
  form->Window()->showNormal();
  QApplication::processEvents();
  EXPECT_TRUE(Normal());
  EXPECT_EQ(Sent(NIM_DELETE), 1) << "restored from the task bar, the icon goes";
}

TEST_F(TrayWindow, AnIconTheShellWillNotRemoveStaysActiveAndIsNotAddedAgain) {
  MinimizeBox();
  shell.Refuse(NIM_DELETE);
  TrayMouse(WM_LBUTTONUP);
  // Normal() would fail here, since it also requires the icon to be inactive.
  EXPECT_TRUE(form->Visible());
  EXPECT_TRUE(form->tskZAV->Active());
  MinimizeBox();
  EXPECT_EQ(Sent(NIM_ADD), 1);
}

TEST_F(TrayWindow, TheSettingsSurviveTripsToTheTray) {
  for (int i = 0; i < 3; ++i) form->spnDiceUpClick(nullptr);
  for (int i = 0; i < 5; ++i) form->spnDiffUpClick(nullptr);
  // Every restore shows the form again. This edition calls InitVar from FormCreate, not on
  // showing, so the settings must not be reset.
  for (int trip = 0; trip < 3; ++trip) {
    MinimizeBox();
    TrayMouse(WM_LBUTTONUP);
  }
  EXPECT_EQ(engine::NumDice, 4);
  EXPECT_EQ(engine::Difficulty, 7);
  EXPECT_EQ(form->lblDice->Caption(), "4");
}
