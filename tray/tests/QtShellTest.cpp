// The default shell and its X notification-area icons, on the offscreen platform.
#include <QCoreApplication>
#include <QMouseEvent>
#include <QPixmap>
#include <QTest>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "platform/classlib/Application.h"
#include "platform/classlib/ExtCtrls.h"
#include "platform/classlib/Graphics.h"
#include "platform/shell/Shell.h"
#include "platform/shell/XEmbedTray.h"
#include "tray/TaskIcon.h"

using ::testing::ElementsAre;

namespace {

NOTIFYICONDATAA Record(HWND window, UINT id, UINT flags, HICON icon, const std::string& tip) {
  NOTIFYICONDATAA data{};
  data.cbSize = sizeof data;
  data.hWnd = window;
  data.uID = id;
  data.uFlags = flags;
  data.uCallbackMessage = WM_USER + 5;
  data.hIcon = icon;
  std::memcpy(data.szTip, tip.data(), std::min(tip.size(), sizeof data.szTip));
  return data;
}

// An icon's picture: one colour, and the bottom-left pixel in the colour
// that stands for transparent.
QImage Picture(QRgb colour) {
  QImage image(32, 32, QImage::Format_RGB32);
  image.fill(colour);
  image.setPixel(0, 31, qRgb(255, 255, 255));
  return image;
}

class Window : public TMessageTarget {
 public:
  Window() : handle(AllocateHWnd(this)) {}
  ~Window() override { DeallocateHWnd(handle); }
  void Dispatch(TMessage& m) override { received.emplace_back(m.Msg, m.WParam, m.LParam); }
  HWND handle;
  std::vector<std::tuple<UINT, WPARAM, LPARAM>> received;
};

TEST(QtShell, OffscreenHasNoNotificationArea) {
  if (XEmbedTrayOwner() != 0) GTEST_SKIP() << "this desktop has a notification area";
  TApplication app(TPlatformFlavour::Win32);
  Window window;
  const NOTIFYICONDATAA data = Record(window.handle, 1, NIF_MESSAGE | NIF_ICON | NIF_TIP, 0, "Tip");
  SetShell(nullptr);
  EXPECT_EQ(Shell_NotifyIconA(NIM_ADD, &data), FALSE);
  EXPECT_EQ(Shell_NotifyIconA(NIM_MODIFY, &data), FALSE);
  EXPECT_EQ(Shell_NotifyIconA(NIM_DELETE, &data), FALSE);
  EXPECT_EQ(Shell_NotifyIconA(NIM_ADD, nullptr), FALSE);

  // The component, refused, stays inactive and sends nothing on destruction.
  TPanel* panel = new TPanel(&app);
  TTaskIcon* tsk = new TTaskIcon(&app);
  tsk->SetParent(panel);
  tsk->SetActive(true);
  EXPECT_FALSE(tsk->Active());
}

// With a notification area assumed, the icons themselves can be looked at.
class QtShellWithArea : public ::testing::Test {
 protected:
  TApplication app{TPlatformFlavour::Win32};
  TQtShell shell{[] { return true; }, [] { return false; }};
  Window window;
};

TEST_F(QtShellWithArea, ShowsUpdatesAndRemovesIconsByWindowAndIdentifier) {
  TIcon icon;
  icon.SetImage(QImage(16, 16, QImage::Format_RGB32));
  const UINT all = NIF_MESSAGE | NIF_ICON | NIF_TIP;
  const NOTIFYICONDATAA first = Record(window.handle, 1, all, icon.Handle(), "Roll");

  ASSERT_EQ(shell.NotifyIcon(NIM_ADD, first), TRUE);
  TXEmbedIcon* shown = shell.Find(window.handle, 1);
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->toolTip(), "Roll");
  EXPECT_FALSE(shown->Icon().isNull());
  EXPECT_EQ(shell.NotifyIcon(NIM_ADD, first), FALSE) << "already shown";

  // Another identifier on the same window is another icon; a tip that
  // fills all 64 bytes without a NUL is read no further.
  const NOTIFYICONDATAA second = Record(window.handle, 2, all, 0, std::string(64, 'x') + "beyond");
  ASSERT_EQ(shell.NotifyIcon(NIM_ADD, second), TRUE);
  ASSERT_NE(shell.Find(window.handle, 2), nullptr);
  EXPECT_EQ(shell.Find(window.handle, 2)->toolTip(), QString(64, 'x'));
  EXPECT_TRUE(shell.Find(window.handle, 2)->Icon().isNull());

  // Only the fields the flags name change.
  EXPECT_EQ(shell.NotifyIcon(NIM_MODIFY, Record(window.handle, 1, NIF_TIP, 0, "Dice")), TRUE);
  EXPECT_EQ(shown->toolTip(), "Dice");
  EXPECT_FALSE(shown->Icon().isNull());
  EXPECT_EQ(shell.NotifyIcon(NIM_MODIFY, Record(window.handle, 1, NIF_ICON, 0, "ignored")), TRUE);
  EXPECT_TRUE(shown->Icon().isNull());
  EXPECT_EQ(shown->toolTip(), "Dice");

  EXPECT_EQ(shell.NotifyIcon(NIM_DELETE, first), TRUE);
  EXPECT_EQ(shell.Find(window.handle, 1), nullptr);
  EXPECT_NE(shell.Find(window.handle, 2), nullptr);
  EXPECT_EQ(shell.NotifyIcon(NIM_DELETE, first), FALSE);
  EXPECT_EQ(shell.NotifyIcon(NIM_MODIFY, first), FALSE);
  EXPECT_EQ(shell.NotifyIcon(NIM_ADD, first), TRUE) << "a removed key can come back";
}

// Each minimize puts a new icon in the notification area. Qt keeps every
// size it has drawn an icon's picture at, under the picture's key, so the
// icon must come from one picture on every trip: a picture made anew each
// time would be drawn and kept anew each time, for as long as the program runs.
TEST_F(QtShellWithArea, EveryTripToTheAreaShowsTheIconFromOnePicture) {
  TPanel* panel = new TPanel(&app);
  TTaskIcon* tsk = new TTaskIcon(&app);
  tsk->SetParent(panel);
  tsk->Icon()->SetImage(Picture(qRgb(0, 128, 0)));
  struct ShellInUse {
    explicit ShellInUse(TShell* s) { SetShell(s); }
    ~ShellInUse() { SetShell(nullptr); }
  } inUse(&shell);
  // What the notification area paints: the icon at the size of its place there.
  const auto drawing = [&] {
    TXEmbedIcon* shown = shell.Find(tsk->Handle(), 0);
    return shown ? shown->Icon().pixmap(QSize(22, 22)) : QPixmap();
  };

  std::set<qint64> drawings;
  for (int trip = 0; trip < 4; ++trip) {
    tsk->SetActive(true);
    ASSERT_TRUE(tsk->Active());
    const QPixmap shown = drawing();
    ASSERT_FALSE(shown.isNull());
    drawings.insert(shown.cacheKey());
    tsk->SetActive(false);
  }
  EXPECT_EQ(drawings.size(), 1u) << "a new drawing of the same picture on every trip";

  // A new picture is drawn anew, on the icon shown and on the next trip.
  TIcon red;
  red.SetImage(Picture(qRgb(200, 0, 0)));
  tsk->SetActive(true);
  tsk->SetIcon(&red);
  EXPECT_EQ(drawing().toImage().pixel(11, 11), qRgb(200, 0, 0));
  tsk->SetActive(false);
  tsk->Icon()->SetImage(Picture(qRgb(0, 0, 200)));
  tsk->SetActive(true);
  EXPECT_EQ(drawing().toImage().pixel(11, 11), qRgb(0, 0, 200));
  tsk->SetActive(false);
}

// A button as the area passes it to the icon's window, at a place in it.
void Mouse(QWidget* icon, QEvent::Type type, Qt::MouseButton button, QPoint at = {5, 5}) {
  const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
  QMouseEvent event(type, at, icon->mapToGlobal(at), button, held, Qt::NoModifier);
  QCoreApplication::sendEvent(icon, &event);
}

// A click is a press and a release over the icon; the second press of a left
// double-click is told as well, then its release.
TEST_F(QtShellWithArea, MouseOnTheIconIsPostedToTheWindow) {
  ASSERT_EQ(shell.NotifyIcon(NIM_ADD, Record(window.handle, 9, NIF_MESSAGE, 0, "")), TRUE);
  TXEmbedIcon* shown = shell.Find(window.handle, 9);
  ASSERT_NE(shown, nullptr);

  const auto click = [&](Qt::MouseButton button, QPoint release) {
    Mouse(shown, QEvent::MouseButtonPress, button);
    Mouse(shown, QEvent::MouseButtonRelease, button, release);
  };
  click(Qt::LeftButton, {5, 5});
  Mouse(shown, QEvent::MouseButtonDblClick, Qt::LeftButton);
  Mouse(shown, QEvent::MouseButtonRelease, Qt::LeftButton);
  click(Qt::MiddleButton, {5, 5});
  click(Qt::LeftButton, {300, 300});                          // released away from the icon
  click(Qt::RightButton, {-40, 5});                           // the same
  Mouse(shown, QEvent::MouseButtonRelease, Qt::RightButton);  // a release with no press
  click(Qt::RightButton, {5, 5});
  EXPECT_TRUE(window.received.empty()) << "posted, not sent";

  QCoreApplication::sendPostedEvents();
  const UINT cb = WM_USER + 5;
  EXPECT_THAT(window.received, ElementsAre(std::tuple<UINT, WPARAM, LPARAM>{cb, 9, WM_LBUTTONUP},
                                           std::tuple<UINT, WPARAM, LPARAM>{cb, 9, WM_LBUTTONDBLCLK},
                                           std::tuple<UINT, WPARAM, LPARAM>{cb, 9, WM_LBUTTONUP},
                                           std::tuple<UINT, WPARAM, LPARAM>{cb, 9, WM_RBUTTONUP}));
}

TEST_F(QtShellWithArea, NoCallbackWithoutTheMessageFlag) {
  ASSERT_EQ(shell.NotifyIcon(NIM_ADD, Record(window.handle, 3, NIF_ICON | NIF_TIP, 0, "")), TRUE);
  Mouse(shell.Find(window.handle, 3), QEvent::MouseButtonPress, Qt::LeftButton);
  Mouse(shell.Find(window.handle, 3), QEvent::MouseButtonRelease, Qt::LeftButton);
  QCoreApplication::sendPostedEvents();
  EXPECT_TRUE(window.received.empty());
}

}  // namespace

namespace {
// A notification area that goes away is told to the icon's window once per
// going, and the icon's record stays for an area that comes back.
TEST(QtShellAreaGone, IsToldOnceEachTimeAndTheIconStays) {
  TApplication app(TPlatformFlavour::Win32);
  bool area = true;
  int asked = 0;
  TQtShell shell{[&] {
                   ++asked;
                   return area;
                 },
                 [] { return false; },
                 {},
                 std::chrono::milliseconds(5)};
  Window window;
  ASSERT_EQ(shell.NotifyIcon(NIM_ADD, Record(window.handle, 4, NIF_MESSAGE, 0, "")), TRUE);
  const std::tuple<UINT, WPARAM, LPARAM> lost{WM_USER + 5, 4, NIN_ICONLOST};
  // The shell asks the area `n` more times, and what it posted is delivered.
  const auto polls = [&](int n) {
    const int until = asked + n;
    const bool asks = QTest::qWaitFor([&] { return asked >= until; }, 5000);
    QCoreApplication::sendPostedEvents();
    return asks;
  };
  const auto told = [&](std::size_t n) { return QTest::qWaitFor([&] { return window.received.size() >= n; }, 5000); };

  ASSERT_TRUE(polls(3));
  EXPECT_TRUE(window.received.empty()) << "nothing while the area is there";
  area = false;
  ASSERT_TRUE(told(1));
  ASSERT_TRUE(polls(3));
  EXPECT_THAT(window.received, ElementsAre(lost)) << "once, however long it stays away";
  EXPECT_NE(shell.Find(window.handle, 4), nullptr);
  area = true;
  ASSERT_TRUE(polls(2));
  area = false;
  ASSERT_TRUE(told(2));
  ASSERT_TRUE(polls(3));
  EXPECT_THAT(window.received, ElementsAre(lost, lost)) << "a second going is told again";
  EXPECT_EQ(shell.NotifyIcon(NIM_DELETE, Record(window.handle, 4, 0, 0, "")), TRUE);
}

// A desktop that has not said yet whether it has a notification area (a
// StatusNotifier watcher slow to answer): the icon waits with nothing told,
// and shows, as last given, once the desktop has said; where it says there is
// no area, the window is told once, and the icon shows if one turns up later.
TEST(QtShellWaiting, TheIconWaitsUntilTheDesktopSays) {
  TApplication app(TPlatformFlavour::Win32);
  bool waiting = true, area = true;
  TQtShell shell{[&area] { return area; }, [] { return false; }, [&waiting] { return waiting; }};
  Window window;
  ASSERT_EQ(shell.NotifyIcon(NIM_ADD, Record(window.handle, 6, NIF_MESSAGE | NIF_TIP, 0, "Tip")), TRUE);
  ASSERT_EQ(shell.NotifyIcon(NIM_ADD, Record(window.handle, 7, NIF_MESSAGE, 0, "")), TRUE);
  EXPECT_EQ(shell.Find(window.handle, 6), nullptr);
  EXPECT_EQ(shell.NotifyIcon(NIM_MODIFY, Record(window.handle, 6, NIF_TIP, 0, "Later")), TRUE);
  EXPECT_EQ(shell.NotifyIcon(NIM_DELETE, Record(window.handle, 7, 0, 0, "")), TRUE) << "deleted while waiting";
  shell.Recheck();
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(shell.Find(window.handle, 6), nullptr) << "still waiting";
  using Told = std::tuple<UINT, WPARAM, LPARAM>;
  EXPECT_THAT(window.received,
              ElementsAre(Told{WM_USER + 5, 6, NIN_ICONWAITING}, Told{WM_USER + 5, 7, NIN_ICONWAITING}))
      << "told each waits as it is added, and nothing more while the desktop has not said";
  window.received.clear();

  waiting = false;
  shell.Recheck();
  ASSERT_NE(shell.Find(window.handle, 6), nullptr);
  EXPECT_EQ(shell.Find(window.handle, 6)->toolTip(), "Later");
  EXPECT_EQ(shell.Find(window.handle, 7), nullptr);
  EXPECT_EQ(shell.NotifyIcon(NIM_DELETE, Record(window.handle, 6, 0, 0, "")), TRUE);
  QCoreApplication::sendPostedEvents();
  EXPECT_THAT(window.received, ElementsAre(Told{WM_USER + 5, 6, NIN_ICONSHOWN})) << "shown, never lost";
  window.received.clear();

  // Said: no area at all.
  waiting = true;
  area = false;
  ASSERT_EQ(shell.NotifyIcon(NIM_ADD, Record(window.handle, 8, NIF_MESSAGE, 0, "")), TRUE);
  waiting = false;
  shell.Recheck();
  shell.Recheck();
  QCoreApplication::sendPostedEvents();
  EXPECT_THAT(window.received, ElementsAre(Told{WM_USER + 5, 8, NIN_ICONWAITING}, Told{WM_USER + 5, 8, NIN_ICONLOST}))
      << "told once";
  area = true;
  shell.Recheck();
  EXPECT_NE(shell.Find(window.handle, 8), nullptr) << "shown where an area turned up";
  EXPECT_EQ(shell.NotifyIcon(NIM_DELETE, Record(window.handle, 8, 0, 0, "")), TRUE);
}
}  // namespace
