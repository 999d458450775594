// TTaskIcon as a form description names it.
#include <QCoreApplication>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/classlib/Application.h"
#include "platform/components/FormBuilder.h"
#include "platform/components/FormReader.h"
#include "tests/support/RecordingShell.h"
#include "tray/TaskIcon.h"

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;

namespace {

// Feeds form description text through the parser and the form builder, then checks the tray icon
// component that results and the calls it makes to the shell. Build wraps a test's property lines
// in a form holding one icon, keeps the form and the icon in the fixture, and returns an empty
// string or the error message. Published handlers append to a shared event list, so a test can
// post shell messages to the icon and read back which handlers ran. A recording shell stands in
// for the notification area.
class TrayForm : public TForm {
 public:
  using TForm::TForm;
  std::string ClassName() const override { return "TTrayForm"; }

 protected:
  std::string DescriptionResource() const override { return {}; }
  void Publish(TPublished&) override {}
};

class TaskIconForm : public ::testing::Test {
 protected:
  TaskIconForm() {
    RegisterTaskIconClass();
    // The handler types matter: Clicked is a TNotifyEvent and RightClicked a TMouseEvent, which
    // gives the mismatch cases below a name that exists but does not fit.
    table.Method("Clicked", TNotifyEvent([this](TObject*) { events.push_back("click"); }));
    table.Method("DoubleClicked", TNotifyEvent([this](TObject*) { events.push_back("dblclick"); }));
    table.Method("RightClicked", TMouseEvent([this](TObject*, TMouseButton, TShiftState, int x, int y) {
                   events.push_back("right " + std::to_string(x) + "," + std::to_string(y));
                 }));
  }
  // The cursor override is not part of the fixture, so it would outlast the test that set it.
  ~TaskIconForm() override { SetCursorPosOverride(std::nullopt); }

  // Builds a form holding one tray icon with these property lines.
  std::string Build(const std::string& properties) {
    const std::string text =
        "object frmTray: TTrayForm\n"
        "  object tskTray: TTaskIcon\n" +
        properties +
        "  end\n"
        "end\n";
    FormObject root;
    ReadError error;
    // The prefix keeps syntax errors apart from build errors. This return leaves form and tsk as
    // an earlier call set them.
    if (!ParseFormDescription(text, "tray.form", root, error)) return "parse: " + error.Message();
    form = new TrayForm(&app);
    const bool built =
        BuildForm(FormTarget{*form, "TTrayForm", "TForm", table, ":/tray-tests"}, root, "tray.form", error);
    // Looked up even after a failed build; tsk is null if the component is missing or of another
    // class.
    tsk = dynamic_cast<TTaskIcon*>(form->FindComponent("tskTray"));
    return built ? std::string() : error.Message();
  }

  // Declared before app and so destroyed after it: the shell is still there while app is torn
  // down.
  RecordingShell shell;
  TApplication app{TPlatformFlavour::Win32};
  TPublished table;
  TrayForm* form = nullptr;
  TTaskIcon* tsk = nullptr;
  std::vector<std::string> events;
};

TEST_F(TaskIconForm, EveryPropertyIsRead) {
  ASSERT_EQ(Build("    Left = 0\n"
                  "    Top = 120\n"
                  "    Width = 16\n"
                  "    Height = 17\n"
                  "    Hint = 'In the tray'\n"
                  "    HelpContext = 3\n"
                  "    Icon = 'icon.xpm'\n"
                  "    ToolTip = 'Roll it'\n"
                  "    TaskIconID = 4\n"
                  "    Active = True\n"
                  "    OnClick = Clicked\n"
                  "    OnDblClick = DoubleClicked\n"
                  "    OnRightClick = RightClicked\n"),
            "");
  ASSERT_NE(tsk, nullptr);
  EXPECT_EQ(tsk->Parent(), form);
  EXPECT_EQ(tsk->Left(), 0);
  EXPECT_EQ(tsk->Top(), 120);
  EXPECT_EQ(tsk->Width(), 16);
  EXPECT_EQ(tsk->Height(), 17);
  EXPECT_EQ(tsk->Hint(), "In the tray");
  EXPECT_EQ(tsk->HelpContext(), 3);
  QImage expected;
  std::string error;
  ASSERT_TRUE(LoadPicture(":/tray-tests/icon.xpm", expected, error)) << error;
  EXPECT_EQ(tsk->Icon()->Image(), expected);
  EXPECT_EQ(tsk->ToolTip().ToString(), "Roll it");
  EXPECT_EQ(tsk->TaskIconID(), 4);

  // Active came last, so the icon went out with everything before it.
  EXPECT_TRUE(tsk->Active());
  // The order of the lines counts: with Active first, ToolTip would add a NIM_MODIFY, and
  // TaskIconID a NIM_DELETE and a second NIM_ADD.
  ASSERT_THAT(shell.Messages(), ElementsAre(NIM_ADD));
  EXPECT_EQ(shell.Last().uID, 4u);
  EXPECT_EQ(TipOf(shell.Last()), "Roll it");
  EXPECT_EQ(shell.Last().hIcon, tsk->Icon()->Handle());

  SetCursorPosOverride(POINT{8, 9});
  // WParam 4 is the TaskIconID set above; WndProc drops a WM_USER message with another identifier.
  for (LPARAM mouse : {WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_RBUTTONUP}) PostMessage(tsk->Handle(), WM_USER, 4, mouse);
  QCoreApplication::sendPostedEvents();
  EXPECT_THAT(events, ElementsAre("click", "dblclick", "right 8,9"));
}

TEST_F(TaskIconForm, AnInactiveIconInTheDescriptionSendsNothing) {
  ASSERT_EQ(Build("    Active = False\n"
                  "    TaskIconID = 0\n"
                  "    ToolTip = ''\n"),
            "");
  ASSERT_NE(tsk, nullptr);
  EXPECT_FALSE(tsk->Active());
  // SetActive returns early when the state is unchanged, and the other setters call the shell only
  // while the icon is active.
  EXPECT_TRUE(shell.calls.empty());
}

TEST_F(TaskIconForm, BadValuesNameTheLineAndTheProperty) {
  struct Case {
    std::string line;
    std::string problem;
  };
  const Case cases[] = {
      {"Active = 1", "Active: expected True or False"},
      {"TaskIconID = 'one'", "TaskIconID: expected a whole number"},
      {"ToolTip = Tip", "ToolTip: expected a quoted text"},
      {"Icon = 'nowhere.xpm'", "Icon: nowhere.xpm: cannot read the picture"},
      {"Icon = '../forms/icon.xpm'", "Icon: bad picture name"},
      {"Icon = 5", "Icon: expected a picture file name"},
      {"OnClick = Nobody", "OnClick: no published handler 'Nobody'"},
      {"OnRightClick = Clicked", "OnRightClick: handler 'Clicked' does not fit this event"},
      {"OnDblClick = RightClicked", "OnDblClick: handler 'RightClicked' does not fit this event"},
      {"PopupMenu = popTray", "unknown property 'PopupMenu'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const std::string error = Build("    Top = 1\n    " + c.line + "\n");
    EXPECT_THAT(error, StartsWith("tray.form:4: TTaskIcon tskTray: "));
    EXPECT_THAT(error, HasSubstr(c.problem));
  }
  EXPECT_TRUE(shell.calls.empty());
}

}  // namespace
