// TTaskIcon against a shell that records every call.
#include <QCoreApplication>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/classlib/Application.h"
#include "platform/classlib/ExtCtrls.h"
#include "tests/support/RecordingShell.h"
#include "tray/TaskIcon.h"

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

namespace {

// These tests drive a tray icon component through its setters and check the exact sequence of
// shell messages that each step causes. The fixture builds a recording shell, an application, a
// panel and an icon whose handlers log to a list of events. Tests of outgoing traffic clear or
// copy the recorded calls between steps, and some make the shell refuse a message. Tests of
// incoming traffic post callbacks to the icon's window, deliver them, then read the event list.
// The last test checks the 64-character string type alone, without the fixture.
QImage Filled(QRgb colour) {
  QImage image(32, 32, QImage::Format_RGB32);
  image.fill(colour);
  return image;
}

// Characters that differ from place to place, so a cut in the wrong place shows.
std::string Text(std::size_t length) {
  std::string s;
  // Runs from '!' to 'z' and repeats after 90, so a shorter text is always a prefix of a longer
  // one: Text(65) cut to 64 equals Text(64).
  for (std::size_t i = 0; i < length; ++i) s += static_cast<char>('!' + i % 90);
  return s;
}

class TaskIcon : public ::testing::Test {
 protected:
  TaskIcon() {
    tsk->SetParent(panel);
    tsk->OnClick = [this](TObject* s) { Event("click", s); };
    tsk->OnDblClick = [this](TObject* s) { Event("dblclick", s); };
    tsk->OnRightClick = [this](TObject* s, TMouseButton b, TShiftState shift, int x, int y) {
      Event("right " + std::to_string(x) + "," + std::to_string(y), s);
      EXPECT_EQ(b, TMouseButton::mbRight);
      EXPECT_TRUE(shift.empty());
    };
  }
  // The cursor override is set outside the fixture, so it is cleared here to keep one test's
  // position out of the next.
  ~TaskIcon() override { SetCursorPosOverride(std::nullopt); }

  void Event(const std::string& what, TObject* sender) {
    EXPECT_EQ(sender, tsk) << what;
    events.push_back(what);
  }
  // A failed ASSERT returns from this helper only; the calling test carries on.
  void Activate() {
    tsk->SetActive(true);
    ASSERT_TRUE(tsk->Active());
  }
  void Post(WPARAM wParam, LPARAM lParam, UINT msg = WM_USER) {
    ASSERT_TRUE(PostMessage(tsk->Handle(), msg, wParam, lParam));
  }
  // Handles everything queued so far without running an event loop, so tests decide when callbacks
  // arrive.
  static void Deliver() { QCoreApplication::sendPostedEvents(); }

  // Members are built in this order and destroyed in reverse, so the shell can still record a
  // removal sent while the application is torn down.
  RecordingShell shell;  // outlives the application, which destroys the icon
  TApplication app{TPlatformFlavour::Win32};
  TPanel* panel = new TPanel(&app);
  TTaskIcon* tsk = new TTaskIcon(&app);
  std::vector<std::string> events;
};

TEST_F(TaskIcon, ActivationSendsTheValuesSetWhileInactive) {
  TIcon source;
  source.SetImage(Filled(qRgb(200, 0, 0)));
  tsk->SetToolTip("Dice");
  tsk->SetTaskIconID(7);
  tsk->SetIcon(&source);
  EXPECT_TRUE(shell.calls.empty());
  EXPECT_FALSE(tsk->HandleAllocated());

  tsk->SetActive(true);

  EXPECT_TRUE(tsk->Active());
  ASSERT_THAT(shell.Messages(), ElementsAre(NIM_ADD));
  const NOTIFYICONDATAA& add = shell.Last();
  EXPECT_EQ(add.cbSize, 88u);
  ASSERT_TRUE(tsk->HandleAllocated());
  EXPECT_EQ(add.hWnd, tsk->Handle());
  ASSERT_TRUE(panel->HandleAllocated());
  // Reads the order of creation from the handle values, so it relies on later windows getting
  // larger handles.
  EXPECT_LT(panel->Handle(), tsk->Handle()) << "the parent's window is made first";
  EXPECT_EQ(add.uID, 7u);
  EXPECT_EQ(add.uFlags, NIF_MESSAGE | NIF_ICON | NIF_TIP);
  EXPECT_EQ(add.uFlags, 7u);
  EXPECT_EQ(add.uCallbackMessage, WM_USER);
  EXPECT_EQ(TipOf(add), "Dice");
  // The component sends its own copy, not the icon it was given.
  EXPECT_EQ(add.hIcon, tsk->Icon()->Handle());
  EXPECT_NE(add.hIcon, source.Handle());
  // Repainting the source after the add must leave the sent handle's image red.
  source.SetImage(Filled(qRgb(0, 0, 200)));
  EXPECT_EQ(TIcon::FromHandle(add.hIcon)->Image(), Filled(qRgb(200, 0, 0)));
}

TEST_F(TaskIcon, SettersGivenTheirCurrentValueSendNothing) {
  tsk->SetActive(false);
  EXPECT_TRUE(shell.calls.empty());

  tsk->SetToolTip(Text(70));
  tsk->SetTaskIconID(3);
  Activate();
  // Drops the add, so whatever is recorded below comes from the repeated setters.
  shell.calls.clear();

  tsk->SetActive(true);
  tsk->SetToolTip(Text(70));
  tsk->SetToolTip(Text(64));  // the same once cut
  tsk->SetToolTip(Text(64) + "different tail");
  tsk->SetTaskIconID(3);
  tsk->SetIcon(tsk->Icon());
  EXPECT_TRUE(shell.calls.empty());
  EXPECT_TRUE(tsk->Active());
}

TEST_F(TaskIcon, ToolTipIsCutTo64AndSentAsAtMost63) {
  struct Case {
    std::size_t length;
    bool sends;  // false: the same as the tip before, once cut
  };
  // Order matters, as each tip is compared with the one before. 200 sends nothing because it cuts
  // to the same 64 characters as the case before it; the empty tip in between lets 65 send again.
  // 63 to 64 still sends, though both go out as the same 63 characters.
  const Case cases[] = {{1, true}, {62, true}, {63, true}, {64, true}, {200, false}, {0, true}, {65, true}};
  Activate();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    shell.calls.clear();
    const std::string text = Text(c.length);
    tsk->SetToolTip(text);

    EXPECT_EQ(tsk->ToolTip().ToString(), text.substr(0, 64));
    EXPECT_EQ(tsk->ToolTip().Length(), std::min<std::size_t>(c.length, 64));
    if (!c.sends) {
      EXPECT_TRUE(shell.calls.empty());
      continue;
    }
    ASSERT_THAT(shell.Messages(), ElementsAre(NIM_MODIFY));
    const NOTIFYICONDATAA& sent = shell.Last();
    EXPECT_EQ(TipOf(sent), text.substr(0, 63));
    // The terminator follows the text: index 1 for length 1, index 63 for length 64 and above.
    EXPECT_EQ(sent.szTip[std::min<std::size_t>(c.length, 63)], '\0');
  }
}

TEST_F(TaskIcon, ModifySendsCurrentValuesAndKeepsTheAddRecordForRemoval) {
  tsk->SetToolTip("Before");
  tsk->SetTaskIconID(3);
  Activate();
  // Taken as a copy, because later calls change what Last() gives.
  const NOTIFYICONDATAA add = shell.Last();

  tsk->SetToolTip("After");
  ASSERT_THAT(shell.Messages(), ElementsAre(NIM_ADD, NIM_MODIFY));
  EXPECT_EQ(TipOf(shell.Last()), "After");
  EXPECT_EQ(shell.Last().hWnd, add.hWnd);
  EXPECT_EQ(shell.Last().uID, 3u);
  EXPECT_EQ(shell.Last().uFlags, 7u);

  // An image loaded into the icon object itself is not sent by itself...
  tsk->Icon()->SetImage(Filled(qRgb(0, 200, 0)));
  EXPECT_EQ(shell.calls.size(), 2u);
  // ...but a refused modify changes nothing on the component either.
  TIcon other;
  other.SetImage(Filled(qRgb(0, 0, 200)));
  shell.Refuse(NIM_MODIFY);
  tsk->SetIcon(&other);
  ASSERT_THAT(shell.Messages(), ElementsAre(NIM_ADD, NIM_MODIFY, NIM_MODIFY));
  // The refused message was still recorded, and the component already holds the new image: the
  // setter does not roll back.
  EXPECT_EQ(shell.Last().hIcon, tsk->Icon()->Handle());
  EXPECT_EQ(tsk->Icon()->Image(), other.Image());
  EXPECT_TRUE(tsk->Active());

  tsk->SetActive(false);
  ASSERT_THAT(shell.Messages(), ElementsAre(NIM_ADD, NIM_MODIFY, NIM_MODIFY, NIM_DELETE));
  // The removal repeats the add record, with the tip "Before", rather than the current values.
  EXPECT_TRUE(SameRecord(shell.Last(), add));
  EXPECT_FALSE(tsk->Active());
}

TEST_F(TaskIcon, RefusedAddLeavesItInactiveAndTheNextActivationTriesAgain) {
  // The refusal covers one call: the second add below succeeds with nothing done to lift it.
  shell.Refuse(NIM_ADD);
  tsk->SetActive(true);
  EXPECT_FALSE(tsk->Active());

  tsk->SetToolTip("Later");  // inactive: only stored
  ASSERT_THAT(shell.Messages(), ElementsAre(NIM_ADD));

  tsk->SetActive(true);
  EXPECT_TRUE(tsk->Active());
  ASSERT_THAT(shell.Messages(), ElementsAre(NIM_ADD, NIM_ADD));
  EXPECT_EQ(TipOf(shell.Last()), "Later");
}

TEST_F(TaskIcon, RefusedDeleteLeavesItActiveAndDestructionTriesAgain) {
  Activate();
  const NOTIFYICONDATAA add = shell.Last();
  shell.Refuse(NIM_DELETE);
  tsk->SetActive(false);
  EXPECT_TRUE(tsk->Active());

  tsk->SetActive(true);  // already is: no second add
  tsk->SetToolTip("Still here");
  ASSERT_THAT(shell.Messages(), ElementsAre(NIM_ADD, NIM_DELETE, NIM_MODIFY));

  // tsk dangles from here on, so nothing after this line, the fixture's destructor included, may
  // use it.
  delete tsk;
  ASSERT_THAT(shell.Messages(), ElementsAre(NIM_ADD, NIM_DELETE, NIM_MODIFY, NIM_DELETE));
  EXPECT_TRUE(SameRecord(shell.Last(), add));
}

TEST_F(TaskIcon, DestructionRemovesOnlyAShownIcon) {
  struct Case {
    bool active;
    std::vector<DWORD> sent;
  };
  const Case cases[] = {{false, {}}, {true, {NIM_ADD, NIM_DELETE}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.active);
    shell.calls.clear();
    auto* icon = new TTaskIcon(&app);
    icon->SetParent(panel);
    icon->SetToolTip("Gone soon");
    icon->SetActive(c.active);
    delete icon;
    EXPECT_THAT(shell.Messages(), ElementsAreArray(c.sent));
    if (c.active) {
      EXPECT_TRUE(SameRecord(shell.calls[0].data, shell.calls[1].data));
    }
  }
}

TEST_F(TaskIcon, NewIdentifierWhileActiveMovesTheIcon) {
  struct Case {
    const char* what;
    // No refusal is -1 because NIM_ADD is itself 0.
    int refuse;  // the message the shell refuses, or -1
    std::vector<DWORD> sent;
    bool activeAfter;
    UINT removedLaterAs;  // uID of the next NIM_DELETE, if still active
  };
  // Each icon goes from identifier 1 to 2. If the delete is refused, no add follows and the icon
  // stays active under 1, although TaskIconID() already says 2. If the add is refused, the old
  // icon is gone, so the component ends inactive.
  const Case cases[] = {
      {"moved", -1, {NIM_DELETE, NIM_ADD}, true, 2},
      {"shell keeps the old one", NIM_DELETE, {NIM_DELETE}, true, 1},
      {"shell refuses the new one", NIM_ADD, {NIM_DELETE, NIM_ADD}, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto* icon = new TTaskIcon(&app);
    icon->SetParent(panel);
    icon->SetTaskIconID(1);
    icon->SetActive(true);
    // Copied before the clear below empties the record.
    const NOTIFYICONDATAA add = shell.Last();
    shell.calls.clear();
    if (c.refuse >= 0) shell.Refuse(static_cast<DWORD>(c.refuse));

    icon->SetTaskIconID(2);

    EXPECT_EQ(icon->TaskIconID(), 2);
    ASSERT_THAT(shell.Messages(), ElementsAreArray(c.sent));
    EXPECT_TRUE(SameRecord(shell.calls[0].data, add)) << "removed as it was added";
    if (c.sent.size() > 1) {
      EXPECT_EQ(shell.calls[1].data.uID, 2u);
    }
    EXPECT_EQ(icon->Active(), c.activeAfter);

    shell.calls.clear();
    // Deactivating shows which identifier the component believes the shell holds.
    icon->SetActive(false);
    if (c.activeAfter) {
      ASSERT_THAT(shell.Messages(), ElementsAre(NIM_DELETE));
      EXPECT_EQ(shell.Last().uID, c.removedLaterAs);
    } else {
      EXPECT_TRUE(shell.calls.empty());
    }
    delete icon;
  }
}

TEST_F(TaskIcon, CallbacksArePostedAndRaiseEventsInOrder) {
  // The icon is never activated in this test: callbacks raise events even while it is inactive.
  tsk->SetTaskIconID(5);
  SetCursorPosOverride(POINT{40, 700});
  struct Case {
    WPARAM wParam;
    LPARAM lParam;
    UINT msg = WM_USER;
  };
  std::vector<Case> cases = {
      {5, WM_LBUTTONUP},     {6, WM_LBUTTONUP},  // another icon's
      {5, WM_LBUTTONDBLCLK}, {5, WM_LBUTTONUP},  // the release after a double-click clicks too
      {5, 0x0201},                               // left press
      {5, WM_MOUSEMOVE},     {5, WM_RBUTTONDOWN},
      {5, 0x0206},                                            // right double-click
      {5, 0x0207},                                            // middle press
      {5, 0x0208},                                            // middle release
      {4, WM_RBUTTONUP},     {5, WM_LBUTTONUP, WM_USER + 1},  // not the shell's message
      {5, WM_RBUTTONUP},
  };
  // Cut to 32 bits this identifier would be 5 and add a click; the expected list has none for it,
  // so the whole wParam must be compared.
  if (sizeof(WPARAM) > 4) cases.push_back({(WPARAM(1) << 32) | 5, WM_LBUTTONUP});
  for (const Case& c : cases) Post(c.wParam, c.lParam, c.msg);
  EXPECT_TRUE(events.empty()) << "posted, not sent";

  Deliver();
  EXPECT_THAT(events, ElementsAre("click", "dblclick", "click", "right 40,700"));
}

TEST_F(TaskIcon, CallbackMatchesTheIdentifierAsTheShellEchoesIt) {
  tsk->SetTaskIconID(-1);
  Activate();
  // The shell's uID is unsigned, so -1 comes back as 4294967295. Where WPARAM is wider than 32
  // bits, a sign-extended -1 would not match it.
  Post(shell.Last().uID, WM_LBUTTONUP);
  Deliver();
  EXPECT_THAT(events, ElementsAre("click"));
}

TEST_F(TaskIcon, RightClickTakesTheCursorWhereItIsWhenHandled) {
  SetCursorPosOverride(POINT{10, 20});
  Post(0, WM_RBUTTONUP);
  // Moved between posting and delivery: the event must report this position, negative x included,
  // not 10,20.
  SetCursorPosOverride(POINT{-300, 1400});
  Deliver();
  EXPECT_THAT(events, ElementsAre("right -300,1400"));
}

TEST_F(TaskIcon, WindowNeverShowsOnItsParent) {
  panel->SetBounds(0, 0, 200, 200);
  tsk->SetBounds(0, 120, 16, 17);
  panel->Widget()->show();
  tsk->SetVisible(true);
  Activate();
  EXPECT_TRUE(panel->Widget()->isVisible());
  EXPECT_FALSE(tsk->Widget()->isVisible());
  // isVisibleTo() would be true for a child merely waiting for its parent to show, so this proves
  // that the icon's widget is itself hidden, despite SetVisible(true).
  EXPECT_FALSE(tsk->Widget()->isVisibleTo(panel->Widget()));
}

TEST(String64, CutsTo64AndComparesLengthAndCharacters) {
  EXPECT_TRUE(String64().Empty());
  EXPECT_EQ(String64(Text(64)).Length(), 64u);
  EXPECT_EQ(String64(Text(65)), String64(Text(64)));
  EXPECT_FALSE(String64("ab") == String64("abc"));
  EXPECT_FALSE(String64("abd") == String64("abc"));
  // A NUL is a character like another.
  EXPECT_EQ(String64(std::string("a\0b", 3)).Length(), 3u);
  // The strings differ only after the NUL, so a comparison that stopped there would call them
  // equal.
  EXPECT_FALSE(String64(std::string("a\0b", 3)) == String64(std::string("a\0c", 3)));
}

}  // namespace
