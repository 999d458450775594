// The main window as both editions lay it out, and its life from start to close.
#include <QAbstractButton>
#include <QFontInfo>
#include <QImageReader>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QTimer>
#include <csignal>
#include <functional>

#include <QImageReader>

#include "engine/Clock.h"
#include "tests/support/Fixture.h"

namespace {
// The client area is six pixels shorter in the 32 edition, and the status line moves up with it.
// The line is 23 high, so it ends flush with the client area in both: 248 + 23 = 271 and 254 + 23
// = 277. Change the two constants together.
constexpr int kClientHeight = edition::k32 ? 271 : 277;
constexpr int kStatusTop = edition::k32 ? 248 : 254;

// One row of the expected layout. left and top count from the parent's client widget, not from the
// window, so sbtnExit at 8, 4 is measured inside SpeedBar.
struct Placement {
  const char* name;
  const char* parent;
  int left, top, width, height;
};

// The dice stand in two rows of five, 40 pixels apart: lblDie7 is second in the lower row, so left
// is 16 + 40 = 56 and top is 72. Only the StatusLine row depends on the edition.
const Placement kPlacements[] = {
    {"lblResult", "frmZAV", 16, 104, 193, 33}, {"lblDie1", "frmZAV", 16, 40, 33, 25},
    {"lblDie2", "frmZAV", 56, 40, 33, 25},     {"lblDie3", "frmZAV", 96, 40, 33, 25},
    {"lblDie4", "frmZAV", 136, 40, 33, 25},    {"lblDie5", "frmZAV", 176, 40, 33, 25},
    {"lblDie6", "frmZAV", 16, 72, 33, 25},     {"lblDie7", "frmZAV", 56, 72, 33, 25},
    {"lblDie8", "frmZAV", 96, 72, 33, 25},     {"lblDie9", "frmZAV", 136, 72, 33, 25},
    {"lblDie10", "frmZAV", 176, 72, 33, 25},   {"StatusLine", "frmZAV", 0, kStatusTop, 225, 23},
    {"SpeedBar", "frmZAV", 0, 0, 225, 33},     {"sbtnExit", "SpeedBar", 8, 4, 25, 25},
    {"sbtnRoll", "SpeedBar", 72, 4, 25, 25},   {"sbtnHelp", "SpeedBar", 164, 4, 25, 25},
    {"sbtnAbout", "SpeedBar", 196, 4, 25, 25}, {"btnRoll", "frmZAV", 72, 144, 73, 33},
    {"pnlDice", "frmZAV", 16, 186, 89, 57},    {"lblDice", "pnlDice", 48, 16, 33, 25},
    {"spnDice", "pnlDice", 8, 16, 33, 25},     {"pnlDiff", "frmZAV", 120, 186, 89, 57},
    {"lblDiff", "pnlDiff", 48, 16, 33, 25},    {"spnDiff", "pnlDiff", 8, 16, 33, 25},
};

// Gives null both for a name the form does not have and for a component that is not a TControl, so
// a caller has to check before using it. The form must already exist.
TControl* Control(const char* name) { return dynamic_cast<TControl*>(frmZAV->FindComponent(name)); }
}  // namespace

TEST_F(MainWindow, EveryControlSitsWhereTheLayoutPutsIt) {
  ShowMain();
  for (const Placement& p : kPlacements) {
    SCOPED_TRACE(p.name);
    TControl* c = Control(p.name);
    // An ASSERT leaves the whole test, not just this row, because the lines below dereference c.
    // The EXPECTs let the remaining rows run.
    ASSERT_NE(c, nullptr);
    // Its widget is found by the component's name too.
    EXPECT_EQ(form->Window()->findChild<QWidget*>(p.name), c->Widget());
    TWinControl* parent = c->Parent();
    ASSERT_NE(parent, nullptr);
    EXPECT_EQ(parent->Name(), p.parent);
    // A child hangs from its parent's client widget, which for the form lies below the menu bar.
    // That is what makes the table's coordinates comparable with geometry().
    EXPECT_EQ(c->Widget()->parentWidget(), parent->ClientWidget());
    EXPECT_EQ(c->Widget()->geometry(), QRect(p.left, p.top, p.width, p.height));
    EXPECT_TRUE(c->Widget()->isVisible());
  }
}

TEST_F(MainWindow, ClientAreaBelowTheMenuBarHasTheDesignedSize) {
  ShowMain();
  EXPECT_EQ(form->ClientWidget()->size(), QSize(225, kClientHeight));
  ASSERT_NE(form->MenuBar(), nullptr);
  // Measured rather than fixed, since the font and style decide how high a menu bar is. With one
  // of 22 pixels the 32 edition's window would be 225 by 293.
  const int menuHeight = form->MenuBar()->height();
  EXPECT_GT(menuHeight, 0);
  EXPECT_EQ(form->ClientWidget()->y(), menuHeight);
  EXPECT_EQ(form->Window()->size(), QSize(225, menuHeight + kClientHeight));
  // The designed size is the least the window manager may give it; maximized
  // it grows (dragged edges snap back: the end-to-end suite drags them).
  EXPECT_EQ(form->Window()->minimumSize(), form->Window()->size());
  // Height() is the client height plus a designed constant, so it does not follow the menu bar
  // height measured above.
  EXPECT_EQ(form->Height(), kClientHeight + kDesignedNonClientHeight);
}

// Every picture the forms name: 8 bits with a 256-entry palette, the
// designed size, and the transparent colour in the bottom-left corner.
TEST(Pictures, HaveTheirDesignedSizeDepthAndTransparentColour) {
  const QRgb olive = qRgb(128, 128, 0), black = qRgb(0, 0, 0);
  struct Shipped {
    const char* path;
    int width, height;
    QRgb transparent;
  };
  const Shipped pictures[] = {
      {":/forms/pictures/exit.xpm", 40, 20, olive},  {":/forms/pictures/help.xpm", 40, 20, olive},
      {":/forms/pictures/about.xpm", 40, 20, olive}, {":/forms/pictures/roll.xpm", 20, 20, black},
      {":/forms/pictures/up.xpm", 9, 6, olive},      {":/forms/pictures/down.xpm", 9, 6, olive},
      {":/forms/pictures/icon.xpm", 32, 32, olive},  {":/forms/pictures/emblem.xpm", 35, 23, olive},
      {":/classlib/ok.xpm", 36, 18, olive},
  };
  // Any ratio above 1 counts as scaled, so a screen at 1.25 also expects the image at ratio 2.0.
  const bool scaled = qApp->devicePixelRatio() > 1.0;
  for (const Shipped& p : pictures) {
    SCOPED_TRACE(p.path);
    QImage image;
    std::string error;
    ASSERT_TRUE(LoadPicture(p.path, image, error)) << error;
    EXPECT_EQ(image.format(), QImage::Format_Indexed8);
    EXPECT_EQ(image.colorCount(), 256);
    // Laid out at the designed size whatever the screen's scale; finer where it scales.
    EXPECT_EQ(image.deviceIndependentSize().toSize(), QSize(p.width, p.height));
    EXPECT_EQ(image.devicePixelRatio(), scaled ? 2.0 : 1.0);
    // In an indexed image the transparent colour is an ordinary opaque palette entry. pixel()
    // returns it with full alpha, as qRgb() builds it, so the two compare equal.
    EXPECT_EQ(image.pixel(0, image.height() - 1), p.transparent);
    // Counts the pixels that differ from the transparent colour. More than a tenth must: over 80
    // of the 800 in a 40 by 20 picture, and at least 6 of the 54 in a 9 by 6 one, as the division
    // rounds down.
    int drawn = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) drawn += image.pixel(x, y) != p.transparent;
    EXPECT_GT(drawn, image.width() * image.height() / 10) << "a picture, not a blank";
  }
}

// Each picture's double-size drawing: twice as wide and high, the same
// colours and transparent corner, and finer than the picture's pixels
// doubled (somewhere a 2x2 block is not of one colour).
TEST(Pictures, EachHasAFinerDrawingAtTwiceTheSize) {
  const char* const paths[] = {":/forms/pictures/exit.xpm", ":/forms/pictures/help.xpm",   ":/forms/pictures/about.xpm",
                               ":/forms/pictures/roll.xpm", ":/forms/pictures/up.xpm",     ":/forms/pictures/down.xpm",
                               ":/forms/pictures/icon.xpm", ":/forms/pictures/emblem.xpm", ":/classlib/ok.xpm"};
  for (const char* path : paths) {
    SCOPED_TRACE(path);
    // Both drawings are read directly instead of through LoadPicture, so the pair is compared
    // whatever the scale of the screen the test runs on.
    QImageReader designedReader(path, "xpm"), fineReader(DoubleSizeName(path), "xpm");
    const QImage designed = designedReader.read(), fine = fineReader.read();
    ASSERT_FALSE(designed.isNull());
    ASSERT_FALSE(fine.isNull()) << fineReader.errorString().toStdString();
    EXPECT_EQ(fine.size(), designed.size() * 2);
    // The tables must agree entry by entry, order included, not merely hold the same set of
    // colours.
    EXPECT_EQ(fine.colorTable(), designed.colorTable());
    EXPECT_EQ(fine.pixel(0, fine.height() - 1), designed.pixel(0, designed.height() - 1));
    // Walks the fine drawing in steps of two, so each block covers one pixel of the designed
    // picture, and stops at the first block with mixed colours. A 9 by 6 picture merely doubled
    // gives 54 blocks of one colour each and leaves this false.
    bool finer = false;
    for (int y = 0; y + 1 < fine.height() && !finer; y += 2)
      for (int x = 0; x + 1 < fine.width() && !finer; x += 2) {
        const QRgb c = fine.pixel(x, y);
        finer = fine.pixel(x + 1, y) != c || fine.pixel(x, y + 1) != c || fine.pixel(x + 1, y + 1) != c;
      }
    EXPECT_TRUE(finer) << "the picture's pixels only doubled";
  }
}

TEST_F(MainWindow, StartsWithTheDesignedTextsColoursAndFonts) {
  ShowMain();
  EXPECT_EQ(form->Caption(), "Vondrel 1.5");
  EXPECT_EQ(form->Window()->windowTitle(), "Vondrel 1.5");
  EXPECT_EQ(form->ClientWidget()->palette().color(QPalette::Window), QColor(0, 128, 128));
  EXPECT_EQ(form->lblResult->Caption(), "Vondrel");
  // Dice are numbered from 1. X marks a die with no face to show, which before the first roll is
  // all ten.
  for (int i = 1; i <= 10; ++i) EXPECT_EQ(form->Die(i)->Caption(), "X") << i;
  EXPECT_EQ(form->lblDice->Caption(), "1");
  EXPECT_EQ(form->lblDiff->Caption(), "2");
  EXPECT_EQ(form->StatusLine->Caption(), "");
  EXPECT_EQ(form->btnRoll->ButtonWidget()->text(), "&Roll");

  QLabel* result = form->lblResult->LabelWidget();
  EXPECT_EQ(result->palette().color(QPalette::Window), QColor(0, 0, 0));
  EXPECT_EQ(result->palette().color(QPalette::WindowText), QColor(128, 0, 0));
  EXPECT_EQ(result->font().pixelSize(), 27);
  EXPECT_FALSE(result->font().bold());
  // Tests the horizontal bit alone; the vertical alignment is left open.
  EXPECT_TRUE(result->alignment() & Qt::AlignHCenter);
  EXPECT_EQ(form->Die(4)->LabelWidget()->font().pixelSize(), 20);
  EXPECT_EQ(form->lblDice->LabelWidget()->palette().color(QPalette::Window), QColor(0, 128, 128));
  EXPECT_EQ(form->lblDice->LabelWidget()->palette().color(QPalette::WindowText), QColor(0, 0, 0));
  // The Roll button keeps the form's bold font; the status line has its own.
  EXPECT_TRUE(form->btnRoll->Widget()->font().bold());
  EXPECT_EQ(form->btnRoll->Widget()->font().pixelSize(), 11);
  EXPECT_FALSE(form->StatusLine->Widget()->font().bold());
  // QFontInfo tells which font is really in use, while font().family() would only repeat the one
  // asked for. The check therefore fails where the font is not installed.
  EXPECT_EQ(QFontInfo(form->btnRoll->Widget()->font()).family(), "Liberation Sans");
}

TEST_F(MainWindow, WindowedControlsLieInFrontOfLabelsAndTheSpeedBarInFrontOfTheStatusLine) {
  ShowMain();
  // Qt draws sibling widgets in the order of this list, so a higher index means further in front.
  const QObjectList& order = form->ClientWidget()->children();  // back to front
  auto at = [&](TControl* c) { return order.indexOf(c->Widget()); };
  EXPECT_LT(at(form->StatusLine), at(form->SpeedBar));
  EXPECT_LT(at(form->SpeedBar), at(form->btnRoll));
  // Being behind the status line puts the dice behind the speed bar and the Roll button too, by
  // the two comparisons above.
  for (int i = 1; i <= 10; ++i) EXPECT_LT(at(form->Die(i)), at(form->StatusLine)) << i;
  // Among labels the later-created lies in front: the result first, then lblDie10 down to lblDie1.
  EXPECT_LT(at(form->lblResult), at(form->Die(10)));
  EXPECT_LT(at(form->Die(10)), at(form->Die(1)));
}

TEST_F(MainWindow, OnlyTheRollButtonTakesTheFocus) {
  ShowMain();
  EXPECT_EQ(QApplication::focusWidget(), form->btnRoll->Widget());
  for (TSpinButton* spin : {form->spnDice, form->spnDiff}) {
    EXPECT_EQ(spin->UpButton()->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(spin->DownButton()->focusPolicy(), Qt::NoFocus);
    // The policy alone is not trusted: a real click on the arrow must leave the focus on the Roll
    // button.
    QTest::mouseClick(spin->UpButton(), Qt::LeftButton);
    EXPECT_EQ(QApplication::focusWidget(), form->btnRoll->Widget());
  }
  // The casts give the braced list a single element type, which the range loop needs to deduce it.
  for (TControl* c : {static_cast<TControl*>(form->pnlDice), static_cast<TControl*>(form->StatusLine),
                      static_cast<TControl*>(form->sbtnRoll)})
    EXPECT_EQ(c->Widget()->focusPolicy(), Qt::NoFocus) << c->Name();
}

// A glyph holds its images side by side: 40 by 20 with two images means 20 by 20 for each. The
// glyph itself stays an indexed picture, and transparency appears only in the image GlyphImage
// makes from it, which is why the alpha is read there.
TEST_F(MainWindow, SpeedButtonsCarryTheirPicturesWithTheBottomLeftColourTransparent) {
  struct Glyph {
    TSpeedButton* button;
    QSize size;
    int images;
  };
  for (const Glyph& g : {Glyph{form->sbtnExit, {40, 20}, 2}, Glyph{form->sbtnHelp, {40, 20}, 2},
                         Glyph{form->sbtnAbout, {40, 20}, 2}, Glyph{form->sbtnRoll, {20, 20}, 1}}) {
    SCOPED_TRACE(g.button->Name());
    EXPECT_EQ(g.button->Glyph().size(), g.size);
    EXPECT_EQ(g.button->Glyph().format(), QImage::Format_Indexed8);
    EXPECT_EQ(g.button->NumGlyphs(), g.images);
    QImage shown = GlyphImage(g.button->Glyph(), g.images, 0).toImage();
    EXPECT_EQ(qAlpha(shown.pixel(0, shown.height() - 1)), 0);
  }
}

// ------------------------------------------------------------ the settings

TEST_F(MainWindow, StartsWithOneDieAtDifficultyTwo) {
  ShowMain();
  EXPECT_EQ(engine::NumDice, 1);
  EXPECT_EQ(engine::Difficulty, 2);
  EXPECT_EQ(engine::Successes, 0);
}

TEST_F(MainWindow, SpinArrowsStepTheSettingsWithinTheirBounds) {
  ShowMain();
  struct Case {
    const char* what;
    QAbstractButton* arrow;
    int clicks;
    // A pointer, so the setting is read after the clicks and one table can serve both settings.
    const EngineInt* value;
    TLabel* label;
    int expected;
  };
  // The rows run on one form and each starts where the earlier ones left off, so their order
  // matters. Dice go 1, 1, 10, 10, 7. Difficulty goes 2, 2, then twelve clicks up stop at 10
  // instead of 14, and seven down give 3.
  const Case cases[] = {
      {"fewer dice at 1", form->spnDice->DownButton(), 1, &engine::NumDice, form->lblDice, 1},
      {"lower difficulty at 2", form->spnDiff->DownButton(), 1, &engine::Difficulty, form->lblDiff, 2},
      {"nine more dice", form->spnDice->UpButton(), 9, &engine::NumDice, form->lblDice, 10},
      {"a tenth more", form->spnDice->UpButton(), 1, &engine::NumDice, form->lblDice, 10},
      {"difficulty to the top and past it", form->spnDiff->UpButton(), 12, &engine::Difficulty, form->lblDiff, 10},
      {"three fewer dice", form->spnDice->DownButton(), 3, &engine::NumDice, form->lblDice, 7},
      {"difficulty down to 3", form->spnDiff->DownButton(), 7, &engine::Difficulty, form->lblDiff, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (int i = 0; i < c.clicks; ++i) QTest::mouseClick(c.arrow, Qt::LeftButton);
    EXPECT_EQ(*c.value, c.expected);
    // The engine's value and the label are separate copies of the setting, so both are checked
    // after each row.
    EXPECT_EQ(c.label->Caption(), std::to_string(c.expected));
  }
}

TEST_F(MainWindow, AHeldArrowRunsTheSettingToItsBoundAndStaysThere) {
  ShowMain();
  QAbstractButton* up = form->spnDiff->UpButton();
  // Pressed without a release, so the steps come from the button's auto-repeat while qWaitFor runs
  // the event loop. From 2 it takes eight steps to reach 10.
  QTest::mousePress(up, Qt::LeftButton);
  // A QtTest macro would only return from this function on a timeout;
  // the wait's answer is checked here instead.
  EXPECT_TRUE(QTest::qWaitFor([] { return engine::Difficulty == 10; }, 5000))
      << "the difficulty stopped at " << engine::Difficulty;
  // Held on through three more repeats of the arrow.
  int repeats = 0;
  // Connected only once the bound is reached, so the repeats counted are ones that push against
  // it.
  QObject::connect(up, &QAbstractButton::clicked, up, [&repeats] { ++repeats; });
  EXPECT_TRUE(QTest::qWaitFor([&repeats] { return repeats >= 3; }, 5000)) << repeats << " repeats";
  // Letting go of a button emits one more click, so the check below covers that step as well.
  QTest::mouseRelease(up, Qt::LeftButton);
  EXPECT_EQ(engine::Difficulty, 10);
  EXPECT_EQ(form->lblDiff->Caption(), "10");
}

// ----------------------------------------------------------------- rolling

TEST_F(MainWindow, RollShowsTheFacesOfTheRollAndItsResult) {
  ShowMain();
  // Both clocks are held before the click, because the faces expected below belong to one fixed
  // time. In SYSTEMTIME the third field is the day of the week and the fourth the day of the
  // month.
  clock_seam::Fix(SYSTEMTIME{2026, 12, 2, 22, 12, 0, 0, 0});
  clock_seam::Fix(DOSTIME{12, 0, 0, 0});
  // Nine steps up from 1 give ten dice, and four up from 2 give difficulty 6.
  for (int i = 0; i < 9; ++i) form->spnDiceUpClick(nullptr);
  for (int i = 0; i < 4; ++i) form->spnDiffUpClick(nullptr);
  QTest::mouseClick(form->btnRoll->Widget(), Qt::LeftButton);
  // The click is handled before mouseClick returns, so the faces are settled and the clocks can be
  // let go.
  clock_seam::Release();
  for (int i = 1; i <= 10; ++i) EXPECT_EQ(form->Die(i)->Caption(), std::to_string(engine::DieValue[i])) << i;
  EXPECT_EQ(form->lblResult->Caption(), engine::ResultText(engine::Successes));
  // Exact faces are pinned for the 32 edition only; the other is held to labels that agree with
  // the engine. Four faces here reach 6 (8, 8, 6 and 10) but the text says 3, so the result is not
  // a plain count of them. DieValue starts at 1 and faces at 0, hence i - 1.
  if constexpr (edition::k32) {
    // 12:00:00.000 UTC, ten dice at difficulty 6.
    const int faces[] = {4, 5, 8, 3, 5, 8, 6, 2, 1, 10};
    for (int i = 1; i <= 10; ++i) EXPECT_EQ(engine::DieValue[i], faces[i - 1]) << i;
    EXPECT_EQ(form->lblResult->Caption(), "3 Successes");
  }
}

TEST_F(MainWindow, ASmallerPoolShowsXBeyondItOnTheNextRoll) {
  ShowMain();
  // Four steps up from 1 make a pool of five, so die 5 is the last one rolled.
  for (int i = 0; i < 4; ++i) form->spnDiceUpClick(nullptr);
  form->btnRollClick(nullptr);
  // The clock runs free here, so the face is not known beforehand. It is kept as a copy to compare
  // with after the label has changed.
  const std::string fifth = form->Die(5)->Caption();
  for (int i = 0; i < 2; ++i) form->spnDiceDownClick(nullptr);
  EXPECT_EQ(form->Die(5)->Caption(), fifth) << "changing a setting leaves the last roll shown";
  form->btnRollClick(nullptr);
  // The pool is down to 5 - 2 = 3, so dice 4 to 10 show X.
  for (int i = 4; i <= 10; ++i) EXPECT_EQ(form->Die(i)->Caption(), "X") << i;
  // The engine keeps the old value of a die outside the pool; only its label turns to X. DieValue
  // alone does not tell which dice were rolled.
  EXPECT_EQ(std::to_string(engine::DieValue[5]), fifth);
}

// ---------------------------------------------------------------- closing

namespace {
#if VONDREL_EDITION == 32
// Runs `then` from the event loop once `ready` holds; given up with `owner`.
void WhenReady(QWidget* owner, std::function<bool()> ready, std::function<void()> then) {
  // A child of owner, so the timer and both callbacks go with the window if it is destroyed before
  // ready holds.
  auto* poll = new QTimer(owner);
  QObject::connect(poll, &QTimer::timeout, poll, [poll, ready = std::move(ready), then = std::move(then)] {
    if (!ready()) return;
    // Stopped first, so that then runs only once even if it starts an event loop of its own. The
    // timer is deleted later, not here, because this lambda and the then it holds belong to the
    // timer's connection and are still running.
    poll->stop();
    poll->deleteLater();
    then();
  });
  poll->start(1);
}
#endif

// close is a plain function pointer, so the lambdas in the table may capture nothing and get the
// form as their argument.
struct CloseWay {
  const char* name;
  void (*close)(TfrmZAV*);
};
// The signal rows raise a real signal in the test process. The default action would kill it, so
// they depend on the program having its handlers in place.
const CloseWay kCloseWays[] = {
    {"Exit speed button", [](TfrmZAV* f) { QTest::mouseClick(f->sbtnExit->Widget(), Qt::LeftButton); }},
    {"File > Exit", [](TfrmZAV* f) { f->FileExitItem->Action()->trigger(); }},
    {"close box or Alt+F4", [](TfrmZAV* f) { f->Window()->close(); }},
    {"the session ending", [](TfrmZAV*) { Application->QueryEndSession(); }},
    // Told to end by a signal: a shutdown, Ctrl+C, the terminal closing.
    {"SIGTERM", [](TfrmZAV*) { std::raise(SIGTERM); }},
    {"SIGINT", [](TfrmZAV*) { std::raise(SIGINT); }},
    {"SIGHUP", [](TfrmZAV*) { std::raise(SIGHUP); }},
#if VONDREL_EDITION == 32
    {"the tray menu's Exit",
     [](TfrmZAV* f) {
       // Minimizing may take effect only after further events, so the menu item is triggered once
       // the application reports itself minimized.
       f->Window()->showMinimized();
       WhenReady(
           f->Window(), [] { return Application->Minimized(); }, [f] { f->popExit->Action()->trigger(); });
     }},
#endif
};
}  // namespace

// Each way of closing, from inside the running event loop: the program asks
// the help engine to quit once, and Run returns with exit code 0.
TEST_F(MainWindow, EveryWayOfClosingAsksTheHelpEngineToQuitOnce) {
  // Closing ends the program, so each way needs a fresh one. The fixture is torn down and set up
  // by hand; the first pass replaces the one gtest made, and gtest tears down the last.
  for (const CloseWay& way : kCloseWays) {
    SCOPED_TRACE(way.name);
    TearDown();
    SetUp();
    help.calls.clear();
    // Fires once Run has its loop going. It captures this rather than the form, because SetUp may
    // have made a new one.
    QTimer::singleShot(0, [this, &way] { way.close(form); });
    bool stuck = false;
    // Ends the loop after five seconds if the close did not, so a failure is reported instead of
    // hanging the suite.
    QTimer guard;
    guard.setSingleShot(true);
    guard.callOnTimeout([&stuck] {
      stuck = true;
      QCoreApplication::exit(3);
    });
    guard.start(5000);
    Application->Run();
    ASSERT_FALSE(stuck) << "the program did not end";
    // Must hold before calls[0] is read. It also catches a close that goes through two paths and
    // asks twice.
    ASSERT_EQ(help.calls.size(), 1u);
    EXPECT_EQ(help.calls[0].command, HELP_QUIT);
    EXPECT_EQ(help.calls[0].data, 0);
    EXPECT_EQ(help.calls[0].owner, form->Handle());
    EXPECT_EQ(help.calls[0].file, kHelpPath);
    EXPECT_TRUE(Application->Terminated());
    EXPECT_EQ(Application->ExitCode(), 0);
  }
}

TEST_F(MainWindow, ARefusedCloseChangesNothingAndTheNextOneAsksAgain) {
  ShowMain();
  // Moves the state away from its starting values, two dice and a rolled result, so that a close
  // that reset anything would show.
  form->spnDiceUpClick(nullptr);
  form->btnRollClick(nullptr);
  const std::string result = form->lblResult->Caption();
  // The help engine now refuses to quit, which must keep the program running. One form can
  // therefore serve every way in turn, unlike in the test above.
  help.answer = false;
  for (const CloseWay& way : kCloseWays) {
    SCOPED_TRACE(way.name);
    help.calls.clear();
    // Inside the running loop; the test ends the loop itself once the
    // refused quit has been answered and what it set off has run.
    help.onCall = [](const RecordingHelp::Call& call) {
      if (call.command == HELP_QUIT) QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
    };
    // Queued before Run, so the close happens inside the loop and the refusal is answered there.
    QTimer::singleShot(0, [this, &way] { way.close(form); });
    QTimer guard;
    guard.setSingleShot(true);
    guard.callOnTimeout([] { QCoreApplication::exit(3); });
    guard.start(5000);
    Application->Run();
    // Removed before the accepted close at the end, which must not queue another exit.
    help.onCall = nullptr;
    // A single-shot timer is inactive once it has fired. Still active means the loop ended before
    // the five seconds were up, so no separate flag is needed.
    ASSERT_TRUE(guard.isActive()) << "the help engine was never asked to quit";
    EXPECT_EQ(help.Count(HELP_QUIT), 1);
    EXPECT_FALSE(Application->Terminated());
    EXPECT_EQ(engine::NumDice, 2);
    EXPECT_EQ(form->lblResult->Caption(), result);
#if VONDREL_EDITION == 32
    // The tray menu's way leaves the window minimized. It is brought back so that the visibility
    // check holds and the next way starts from a shown window.
    if (Application->Minimized()) form->popRestoreClick(nullptr);
#endif
    QApplication::processEvents();
    EXPECT_TRUE(form->Window()->isVisible());
  }
  // With the refusal lifted, the same form closes after all the refused attempts. FileExit is
  // called outside the loop, so the application must be marked terminated as soon as it returns.
  help.answer = true;
  form->FileExit(nullptr);
  EXPECT_TRUE(Application->Terminated());
}

TEST_F(MainWindow, HelpFilePathIsHandedOverWithEveryCommand) {
  ShowMain();
  // A command other than quit; the closing test checks the same path and owner for HELP_QUIT.
  form->HelpHowToUse(nullptr);
  ASSERT_EQ(help.calls.size(), 1u);
  EXPECT_EQ(help.calls[0].file, kHelpPath);
  EXPECT_EQ(help.calls[0].owner, form->Handle());
}
