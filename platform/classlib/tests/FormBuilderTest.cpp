// Building forms from descriptions: what loads, and what stops a load.
#include <QApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fstream>

#include "platform/classlib/Application.h"
#include "platform/classlib/Menus.h"
#include "platform/classlib/StdCtrls.h"

namespace {
// A form that publishes one field and three handlers for the descriptions below to bind to. The
// two counters let a test tell whether OnCreate and OnClick ran, and how often.
class TTestForm : public TForm {
 public:
  TTestForm(TComponent* owner, std::string path) : TForm(owner), path_(std::move(path)) {}
  std::string ClassName() const override { return "TTestForm"; }
  // Null until a load binds it: Publish gives the table a reference to this very member, and the
  // binder writes the component through it.
  TButton* btnGo = nullptr;
  int clicks = 0, creates = 0;

 protected:
  std::string DescriptionResource() const override { return path_; }
  void Publish(TPublished& table) override {
    table.Field("btnGo", btnGo);
    table.Method("GoClick", TNotifyEvent([this](TObject*) { ++clicks; }));
    table.Method("FormCreate", TNotifyEvent([this](TObject*) { ++creates; }));
    // Takes a bool& as well, so it is stored as a TCloseQueryEvent; naming it for OnClick finds
    // the handler but fails the type check.
    table.Method("AskClose", TCloseQueryEvent([](TObject*, bool&) {}));
  }

 private:
  std::string path_;
};

class FormBuilder : public ::testing::Test {
 protected:
  // Loads `text` as test.form; answers the error, or "" when it loaded.
  std::string Load(const std::string& text) {
    const std::string path = dir.filePath("test.form").toStdString();
    // The temporary stream closes at the end of this statement, so the whole text is written
    // before the form reads it.
    std::ofstream(path) << text;
    // A new form for each load, so both counters start from zero.
    form = std::make_unique<TTestForm>(nullptr, path);
    ReadError error;
    return form->Load(error) ? std::string() : error.Message();
  }
  // Members are destroyed in reverse order: the form goes first, then the folder, and the
  // application last, after the widgets that need it.
  TApplication app{TPlatformFlavour::Win32};
  QTemporaryDir dir;
  std::unique_ptr<TTestForm> form;
};

const char* const kGood = R"(object frmTest: TTestForm
  Caption = 'Test'
  ClientWidth = 100
  ClientHeight = 50
  Menu = mnuMain
  OnCreate = FormCreate
  object btnGo: TButton
    Left = 4
    Top = 5
    Width = 60
    Height = 20
    Caption = '&Go'
    OnClick = GoClick
  end
  object mnuMain: TMainMenu
    object mnuFile: TMenuItem
      Caption = '&File'
    end
  end
end
)";
}  // namespace

TEST_F(FormBuilder, AGoodDescriptionBuildsBindsAndRunsOnCreate) {
  ASSERT_EQ(Load(kGood), "");
  ASSERT_NE(form->btnGo, nullptr);
  EXPECT_EQ(form->btnGo->Caption(), "&Go");
  EXPECT_EQ(form->btnGo->Widget()->geometry(), QRect(4, 5, 60, 20));
  EXPECT_EQ(form->creates, 1);
  form->btnGo->Click();
  EXPECT_EQ(form->clicks, 1);
  EXPECT_EQ(form->Menu()->Items().size(), 1u);
}

TEST_F(FormBuilder, MistakesNameTheFileTheLineAndTheName) {
  struct Case {
    const char* what;
    std::string from, to;  // a change to the good description
    const char* message;
  };
  const Case cases[] = {
      {"unknown class", "btnGo: TButton", "btnGo: TButtn", "test.form:7: TButtn btnGo: unknown class 'TButtn'"},
      {"unknown property", "    Caption = '&Go'", "    Captoin = '&Go'",
       "test.form:12: TButton btnGo: unknown property 'Captoin'"},
      {"unknown handler", "OnClick = GoClick", "OnClick = GoClik",
       "test.form:13: TButton btnGo: OnClick: no published handler 'GoClik'"},
      {"handler of another kind", "OnClick = GoClick", "OnClick = AskClose",
       "test.form:13: TButton btnGo: OnClick: handler 'AskClose' does not fit this event"},
      {"unknown enum value", "  Caption = 'Test'", "  BorderStyle = bsRound",
       "test.form:2: TTestForm frmTest: BorderStyle: unknown value 'bsRound'"},
      {"unknown colour", "  Caption = 'Test'", "  Color = clTael",
       "test.form:2: TTestForm frmTest: Color: unknown colour 'clTael'"},
      {"wrong kind of value", "    Left = 4", "    Left = 'four'",
       "test.form:8: TButton btnGo: Left: expected a whole number"},
      {"missing component reference", "  Menu = mnuMain", "  Menu = mnuMian",
       "test.form:5: TTestForm frmTest: Menu: no component named 'mnuMian'"},
      {"reference of the wrong class", "  Menu = mnuMain", "  Menu = btnGo",
       "test.form:5: TTestForm frmTest: Menu: component 'btnGo' is of the wrong class here"},
      {"published field without a component", "object btnGo: TButton", "object btnStop: TButton",
       "test.form: TTestForm: published field 'btnGo' has no component"},
      {"description for another class", "frmTest: TTestForm", "frmTest: TOtherForm",
       "the description is for class 'TOtherForm', not 'TTestForm'"},
      {"missing picture", "  object mnuMain: TMainMenu",
       "  object sbtnX: TSpeedButton\n    Glyph = 'nothere.xpm'\n  end\n  object mnuMain: TMainMenu",
       "test.form:16: TSpeedButton sbtnX: Glyph: nothere.xpm: cannot read the picture"},
      {"picture outside the program's pictures", "  object mnuMain: TMainMenu",
       "  object sbtnX: TSpeedButton\n    Glyph = '../etc/passwd'\n  end\n  object mnuMain: TMainMenu",
       "test.form:16: TSpeedButton sbtnX: Glyph: bad picture name '../etc/passwd'"},
      {"syntax", "    Left = 4", "    Left 4", "test.form:8:"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string text = kGood;
    const auto at = text.find(c.from);
    // Stops when kGood has changed and the text to replace is gone; replace would throw at npos.
    ASSERT_NE(at, std::string::npos);
    text.replace(at, c.from.size(), c.to);
    const std::string error = Load(text);
    // A substring is enough, as a folder may precede the file name and the syntax case gives just
    // the place.
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
    EXPECT_EQ(form->creates, 0) << "OnCreate never runs for a description that does not load";
  }
}

TEST_F(FormBuilder, AMissingDescriptionSaysSo) {
  // Built by hand because the Load helper would create the file.
  form = std::make_unique<TTestForm>(nullptr, dir.filePath("none.form").toStdString());
  ReadError error;
  EXPECT_FALSE(form->Load(error));
  EXPECT_NE(error.Message().find("none.form: cannot read the form description"), std::string::npos) << error.Message();
}
