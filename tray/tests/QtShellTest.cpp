// The default shell over QSystemTrayIcon, on the offscreen platform.
#include <QCoreApplication>
#include <QPixmap>
#include <QSystemTrayIcon>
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
  if (QSystemTrayIcon::isSystemTrayAvailable()) GTEST_SKIP() << "this desktop has a notification area";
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
  QSystemTrayIcon* shown = shell.Find(window.handle, 1);
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->toolTip(), "Roll");
  EXPECT_FALSE(shown->icon().isNull());
  EXPECT_EQ(shown->contextMenu(), nullptr) << "the program opens its own menu";
  EXPECT_EQ(shell.NotifyIcon(NIM_ADD, first), FALSE) << "already shown";

  // Another identifier on the same window is another icon; a tip that
  // fills all 64 bytes without a NUL is read no further.
  const NOTIFYICONDATAA second = Record(window.handle, 2, all, 0, std::string(64, 'x') + "beyond");
  ASSERT_EQ(shell.NotifyIcon(NIM_ADD, second), TRUE);
  ASSERT_NE(shell.Find(window.handle, 2), nullptr);
  EXPECT_EQ(shell.Find(window.handle, 2)->toolTip(), QString(64, 'x'));
  EXPECT_TRUE(shell.Find(window.handle, 2)->icon().isNull());

  // Only the fields the flags name change.
  EXPECT_EQ(shell.NotifyIcon(NIM_MODIFY, Record(window.handle, 1, NIF_TIP, 0, "Dice")), TRUE);
  EXPECT_EQ(shown->toolTip(), "Dice");
  EXPECT_FALSE(shown->icon().isNull());
  EXPECT_EQ(shell.NotifyIcon(NIM_MODIFY, Record(window.handle, 1, NIF_ICON, 0, "ignored")), TRUE);
  EXPECT_TRUE(shown->icon().isNull());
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
    QSystemTrayIcon* shown = shell.Find(tsk->Handle(), 0);
    return shown ? shown->icon().pixmap(QSize(22, 22)) : QPixmap();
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

TEST_F(QtShellWithArea, MouseOnTheIconIsPostedToTheWindow) {
  ASSERT_EQ(shell.NotifyIcon(NIM_ADD, Record(window.handle, 9, NIF_MESSAGE, 0, "")), TRUE);
  QSystemTrayIcon* shown = shell.Find(window.handle, 9);
  ASSERT_NE(shown, nullptr);

  for (auto reason : {QSystemTrayIcon::Trigger, QSystemTrayIcon::DoubleClick, QSystemTrayIcon::MiddleClick,
                      QSystemTrayIcon::Unknown, QSystemTrayIcon::Context})
    emit shown->activated(reason);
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
  emit shell.Find(window.handle, 3)->activated(QSystemTrayIcon::Trigger);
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
// StatusNotifier watcher slow to answer): the icon is taken as one whose area
// went away, its window told at once, and shows, as last given, once the
// desktop has said.
TEST(QtShellWaiting, TheIconIsLostUntilTheDesktopSays) {
  TApplication app(TPlatformFlavour::Win32);
  bool waiting = true;
  TQtShell shell{[] { return true; }, [] { return false; }, [&waiting] { return waiting; }};
  Window window;
  ASSERT_EQ(shell.NotifyIcon(NIM_ADD, Record(window.handle, 6, NIF_MESSAGE | NIF_TIP, 0, "Tip")), TRUE);
  ASSERT_EQ(shell.NotifyIcon(NIM_ADD, Record(window.handle, 7, NIF_MESSAGE, 0, "")), TRUE);
  // Told before the call returns, not afterwards.
  EXPECT_THAT(window.received, ElementsAre(std::tuple<UINT, WPARAM, LPARAM>{WM_USER + 5, 6, NIN_ICONLOST},
                                           std::tuple<UINT, WPARAM, LPARAM>{WM_USER + 5, 7, NIN_ICONLOST}));
  EXPECT_EQ(shell.Find(window.handle, 6), nullptr);
  EXPECT_EQ(shell.NotifyIcon(NIM_MODIFY, Record(window.handle, 6, NIF_TIP, 0, "Later")), TRUE);
  EXPECT_EQ(shell.NotifyIcon(NIM_DELETE, Record(window.handle, 7, 0, 0, "")), TRUE) << "deleted while waiting";
  shell.Recheck();
  EXPECT_EQ(shell.Find(window.handle, 6), nullptr) << "still waiting";

  waiting = false;
  shell.Recheck();
  ASSERT_NE(shell.Find(window.handle, 6), nullptr);
  EXPECT_EQ(shell.Find(window.handle, 6)->toolTip(), "Later");
  EXPECT_EQ(shell.Find(window.handle, 7), nullptr);
  EXPECT_EQ(shell.NotifyIcon(NIM_DELETE, Record(window.handle, 6, 0, 0, "")), TRUE);
}
}  // namespace
