// The 32-bit edition on a desktop without a notification area, through the
// default shell (the offscreen platform has none): minimizing cannot put
// the icon in the tray, so the window stays on the task bar, iconified,
// and comes back from there; nothing is lost and the program still closes.
#include <QApplication>
#include <QDeadlineTimer>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "engine/Engine.h"
#include "platform/classlib/Application.h"
#include "platform/classlib/Menus.h"
#include "platform/helpengine/WinHelp.h"
#include "platform/shell/Shell.h"
#include "platform/shell/StatusNotifier.h"
#include "platform/shell/XEmbedTray.h"
#include "tests/support/Fixture.h"  // RecordingHelp
#include "ui/Zav.h"

namespace {
// What the default shell finds: an X notification area, or a StatusNotifier
// host once the session's watcher has said so (it has its bound to answer).
bool DesktopHasNotificationArea() {
  StatusNotifierWatch& watch = StatusNotifierWatch::Session();
  const QDeadlineTimer deadline(StatusNotifierWatch::kBound + std::chrono::seconds(2));
  while (watch.Current() == StatusNotifierWatch::Answer::Waiting && !deadline.hasExpired())
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  return XEmbedTrayOwner() != 0 || watch.Current() == StatusNotifierWatch::Answer::Host;
}
}  // namespace

TEST(NoNotificationArea, MinimizingKeepsTheWindowOnTheTaskBarWithTheDefaultShell) {
  SetShell(nullptr);
  auto app = std::make_unique<TApplication>(TPlatformFlavour::Win32);
  if (DesktopHasNotificationArea()) GTEST_SKIP() << "this desktop has a notification area";
  RecordingHelp help;
  SetHelpEngine(&help);
  Application->SetHelpFile(kHelpPath);
  Application->CreateForm(frmZAV);
  ASSERT_NE(frmZAV, nullptr);
  TfrmZAV* form = frmZAV;
  form->Show();
  QApplication::processEvents();
  for (int i = 0; i < 3; ++i) form->spnDiceUpClick(nullptr);

  for (int trip = 0; trip < 3; ++trip) {
    SCOPED_TRACE(trip);
    form->Window()->showMinimized();
    QApplication::processEvents();
    EXPECT_TRUE(Application->Minimized());
    EXPECT_FALSE(form->tskZAV->Active());
    EXPECT_TRUE(Application->TaskbarEntryShown());
    EXPECT_TRUE(form->Window()->isVisible() && (form->Window()->windowState() & Qt::WindowMinimized))
        << "the iconified window is what the task bar shows";
    // The tray menu cannot be reached; its Roll still works when given.
    form->Window()->showNormal();
    QApplication::processEvents();
    EXPECT_FALSE(Application->Minimized());
    EXPECT_TRUE(form->Visible() && form->Window()->isVisible());
  }
  form->popTrayRoll->Action()->trigger();
  EXPECT_EQ(form->Die(4)->Caption(), std::to_string(engine::DieValue[4]));
  EXPECT_EQ(form->Die(5)->Caption(), "X");
  EXPECT_EQ(engine::NumDice, 4);

  form->FileExit(nullptr);
  EXPECT_EQ(help.Count(HELP_QUIT), 1);
  EXPECT_TRUE(Application->Terminated());
  app.reset();
  frmZAV = nullptr;
  SetHelpEngine(nullptr);
}
