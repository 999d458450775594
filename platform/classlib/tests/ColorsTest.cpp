// Desktop colours: the system ones follow the running palette, text stays
// legible on them, and a theme change reaches forms already shown.
#include <QApplication>
#include <QLabel>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fstream>

#include "platform/classlib/Application.h"
#include "platform/classlib/ExtCtrls.h"
#include "platform/classlib/StdCtrls.h"
#include "platform/shell/Legibility.h"

namespace {
// A desktop palette: its face (windows and buttons), its text on every
// ground, and the base of entry fields and pages.
QPalette Palette(QColor face, QColor text, QColor base) {
  QPalette p;
  // Both roles share one colour, so a check on clBtnFace can be compared with the face given here.
  // Roles that are not set keep the colours of a default-made QPalette.
  for (auto role : {QPalette::Window, QPalette::Button}) p.setColor(role, face);
  for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) p.setColor(role, text);
  p.setColor(QPalette::Base, base);
  return p;
}

QPalette DarkPalette() {
  QPalette p = Palette(QColor(0x35, 0x35, 0x35), QColor(0xee, 0xee, 0xec), QColor(0x2d, 0x2d, 0x2d));
  p.setColor(QPalette::Light, QColor(0x50, 0x50, 0x50));
  p.setColor(QPalette::Dark, QColor(0x20, 0x20, 0x20));
  return p;
}

QPalette LightPalette() { return Palette(QColor(0xef, 0xef, 0xef), QColor(0, 0, 0), QColor(255, 255, 255)); }

class TColourForm : public TForm {
 public:
  TColourForm(TComponent* owner, std::string path) : TForm(owner), path_(std::move(path)) {}
  std::string ClassName() const override { return "TColourForm"; }
  TLabel* lblOnTeal = nullptr;
  TLabel* lblOnFace = nullptr;
  TLabel* lblResult = nullptr;
  TPanel* pnlFace = nullptr;
  TButton* btnGo = nullptr;

 protected:
  std::string DescriptionResource() const override { return path_; }
  void Publish(TPublished& table) override {
    // The names must match the objects in kForm; loading fills the pointers through this table,
    // and they are null before that.
    table.Field("lblOnTeal", lblOnTeal);
    table.Field("lblOnFace", lblOnFace);
    table.Field("lblResult", lblResult);
    table.Field("pnlFace", pnlFace);
    table.Field("btnGo", btnGo);
  }

 private:
  std::string path_;
};

// A teal form in the desktop's text colour, a panel in the desktop's face
// with black writing, a fixed pair and a black-lettered button.
const char* const kForm = R"(object frmColours: TColourForm
  ClientWidth = 200
  ClientHeight = 120
  Color = clTeal
  Font.Color = clWindowText
  object lblOnTeal: TLabel
    Left = 4
    Top = 4
    Caption = '1'
  end
  object lblResult: TLabel
    Left = 40
    Top = 4
    Color = clBlack
    Font.Color = clMaroon
    Caption = 'Vondrel'
  end
  object pnlFace: TPanel
    Left = 4
    Top = 30
    Width = 150
    Height = 40
    Caption = 'hint'
    Font.Color = clBlack
    object lblOnFace: TLabel
      Left = 2
      Top = 2
      Caption = 'Version'
    end
  end
  object btnGo: TButton
    Left = 4
    Top = 80
    Width = 60
    Height = 25
    Caption = 'Go'
    Font.Color = clBlack
  end
end
)";

class DesktopColours : public ::testing::Test {
 protected:
  // The palette belongs to the whole process, so each test's change is undone in TearDown, or it
  // would leak into the next test.
  void SetUp() override { saved = QApplication::palette(); }
  void TearDown() override { QApplication::setPalette(saved); }
  void Load() {
    const std::string path = dir.filePath("colours.form").toStdString();
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // form reads it.
    std::ofstream(path) << kForm;
    form = std::make_unique<TColourForm>(nullptr, path);
    ReadError error;
    ASSERT_TRUE(form->Load(error)) << error.Message();
  }
  // Reads the colour the widget ended up with, after any adjustment for legibility, and not the
  // font colour the description asked for.
  static QColor TextOf(TControl* c) { return c->Widget()->palette().color(QPalette::WindowText); }
  // BackColor may be a system colour, so it goes through ToQColor to get its value under the
  // running palette.
  static double Legibility(TControl* c) { return ContrastRatio(TextOf(c), ToQColor(c->BackColor())); }

  // Members are destroyed in reverse order, so the form goes before the directory and the
  // application object it was made under.
  TApplication app{TPlatformFlavour::Win32};
  QPalette saved;
  QTemporaryDir dir;
  std::unique_ptr<TColourForm> form;
};
}  // namespace

// The ratio does not depend on the order of the pair and runs from 1 for equal colours to 21 for
// black and white. On teal, white reaches 4.77 and black only 4.40, which brackets the 4.5 the
// tests below ask for.
TEST(Contrast, RatiosOfKnownPairs) {
  struct Case {
    QColor a, b;
    double ratio;
  } cases[] = {
      {Qt::black, Qt::white, 21.0},
      {Qt::white, Qt::black, 21.0},
      {QColor(0, 128, 128), QColor(0, 128, 128), 1.0},
      {QColor(0, 0, 0), QColor(0, 128, 128), 4.40},
      {QColor(255, 255, 255), QColor(0, 128, 128), 4.77},
      {QColor(0x32, 0x32, 0x32), QColor(0, 0, 0), 1.64},
  };
  for (const Case& c : cases) EXPECT_NEAR(ContrastRatio(c.a, c.b), c.ratio, 0.01) << c.a.name().toStdString();
}

TEST_F(DesktopColours, SystemColoursComeFromTheRunningPalette) {
  QApplication::setPalette(DarkPalette());
  EXPECT_EQ(ToQColor(clBtnFace), QColor(0x35, 0x35, 0x35));
  EXPECT_EQ(ToQColor(clWindowText), QColor(0xee, 0xee, 0xec));
  EXPECT_EQ(ToQColor(clWindow), QColor(0x2d, 0x2d, 0x2d));
  // Teal is a fixed colour and ignores the palette, unlike the three above. ClassicColor ignores
  // it even for system colours: the face is 192 grey there while ToQColor gives 0x35.
  EXPECT_EQ(ToQColor(clTeal), QColor(0, 128, 128));
  EXPECT_EQ(ClassicColor(clBtnFace), QColor(192, 192, 192));
  EXPECT_EQ(ClassicColor(clWindowText), QColor(0, 0, 0));
}

// The numbers behind these checks: the palette's light text on teal gives about 4.1 and black on
// the 0x35 face about 1.7, so both must be replaced to reach 4.5. Maroon on black gives only about
// 1.9, yet it must stay, because both of its colours are fixed.
TEST_F(DesktopColours, TextOnADarkThemeIsLegibleAndFixedPairsStay) {
  QApplication::setPalette(DarkPalette());
  Load();
  // The desktop's light text on teal falls short; white reads.
  EXPECT_GE(Legibility(form->lblOnTeal), 4.5);
  // Black writing on the dark face turns light.
  EXPECT_GE(Legibility(form->lblOnFace), 4.5);
  // The panel's own text is checked by asking TextColorOn directly, while the button below is
  // measured by the two palette roles it holds.
  EXPECT_GE(ContrastRatio(TextColorOn(form->pnlFace->Font().Color, form->pnlFace->Color()),
                          ToQColor(form->pnlFace->Color())),
            4.5);
  EXPECT_GE(ContrastRatio(form->btnGo->Widget()->palette().color(QPalette::ButtonText),
                          form->btnGo->Widget()->palette().color(QPalette::Button)),
            4.5);
  // Two fixed colours are the design, whatever the desktop.
  EXPECT_EQ(TextOf(form->lblResult), QColor(128, 0, 0));
}

TEST_F(DesktopColours, ALightThemeKeepsTheDesignedColours) {
  QApplication::setPalette(LightPalette());
  Load();
  // Black on teal measures 4.40, a little under the 4.5 asked for on the dark theme, and still has
  // to be kept here.
  EXPECT_EQ(TextOf(form->lblOnTeal), QColor(0, 0, 0));
  EXPECT_EQ(TextOf(form->lblOnFace), QColor(0, 0, 0));
  EXPECT_EQ(form->btnGo->Widget()->palette().color(QPalette::ButtonText), QColor(0, 0, 0));
  EXPECT_EQ(TextColorOn(clBlack, clBtnFace), QColor(0, 0, 0));
}

TEST_F(DesktopColours, AThemeChangeReachesAShownForm) {
  QApplication::setPalette(LightPalette());
  Load();
  // Establishes that the text starts out black, so the later checks can pass only if the new
  // palette reached the form.
  ASSERT_EQ(TextOf(form->lblOnFace), QColor(0, 0, 0));
  QApplication::setPalette(DarkPalette());
  // Lets work queued by the palette change finish before the colours are read; the form is not
  // loaded again.
  QApplication::processEvents();
  EXPECT_GE(Legibility(form->lblOnFace), 4.5);
  EXPECT_GE(Legibility(form->lblOnTeal), 4.5);
  // The face itself has to follow too, not just the writing on it.
  EXPECT_EQ(form->btnGo->Widget()->palette().color(QPalette::Button), QColor(0x35, 0x35, 0x35));
}
