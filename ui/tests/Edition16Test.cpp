// The 16-bit edition: Hide/Show folds the window down to its speed bar, and
// the settings survive minimizing.
#include "tests/support/Fixture.h"

namespace {
// Both Hide items must agree with the window. The outer height exceeds the client height by 317 -
// 277 = 40 pixels, the same as when folded (73 - 33), so folding takes height from the client area
// alone.
void ExpectUnfolded(TfrmZAV* f) {
  for (TMenuItem* item : {f->popHide, f->mnuHide}) {
    EXPECT_EQ(item->Caption(), "&Hide") << item->Name();
    EXPECT_EQ(item->Hint(), "Hide the dice") << item->Name();
  }
  EXPECT_EQ(f->Height(), 317);
  EXPECT_EQ(f->ClientWidget()->height(), 277);
}

// Caption and hint name the next action, so a folded window offers Show. Folding takes 277 - 33 =
// 244 pixels away.
void ExpectFolded(TfrmZAV* f) {
  for (TMenuItem* item : {f->popHide, f->mnuHide}) {
    EXPECT_EQ(item->Caption(), "&Show") << item->Name();
    EXPECT_EQ(item->Hint(), "Show the Dice") << item->Name();
  }
  EXPECT_EQ(f->Height(), 73);
  EXPECT_EQ(f->ClientWidget()->height(), 33);
}
}  // namespace

TEST_F(MainWindow, HideAndShowFoldAndUnfoldFromEitherItem) {
  ShowMain();
  ExpectUnfolded(form);
  struct Step {
    TMenuItem* TfrmZAV::*item;
    bool folded;
  };
  // The order makes each item both fold and unfold, and has each undo a fold made by the other:
  // steps 3 and 4 go from pop-up to main menu, steps 5 and 6 the other way.
  const Step steps[] = {{&TfrmZAV::mnuHide, true},  {&TfrmZAV::mnuHide, false}, {&TfrmZAV::popHide, true},
                        {&TfrmZAV::mnuHide, false}, {&TfrmZAV::mnuHide, true},  {&TfrmZAV::popHide, false}};
  for (const Step& step : steps) {
    SCOPED_TRACE((form->*step.item)->Name());
    (form->*step.item)->Action()->trigger();
    if (step.folded)
      ExpectFolded(form);
    else
      ExpectUnfolded(form);
  }
}

TEST_F(MainWindow, FoldedTheSpeedBarShowsWholeInFrontOfTheStatusLine) {
  ShowMain();
  // Width and position are noted before folding, as only the height may change.
  const int width = form->Window()->width();
  const int left = form->Window()->x(), top = form->Window()->y();
  form->popHideClick(nullptr);
  const int menuHeight = form->MenuBar()->height();
  // The Qt window's size takes in the menu bar but not the frame, so the expected height is the
  // menu bar's own plus the 33 pixels of client area.
  EXPECT_EQ(form->Window()->size(), QSize(width, menuHeight + 33));
  EXPECT_EQ(form->Window()->pos(), QPoint(left, top)) << "only the bottom edge moves";
  EXPECT_EQ(form->SpeedBar->Widget()->geometry(), QRect(0, 0, 225, 33));
  for (TSpeedButton* b : {form->sbtnExit, form->sbtnRoll, form->sbtnHelp, form->sbtnAbout}) {
    // The button's position is translated into the client area's coordinates, because its own
    // geometry is relative to its parent.
    const QRect inClient(b->Widget()->mapTo(form->ClientWidget(), QPoint(0, 0)), b->Widget()->size());
    EXPECT_TRUE(form->ClientWidget()->rect().contains(inClient)) << b->Name();
  }
  // The status line keeps to the bottom of the 33 pixels, behind the speed bar.
  EXPECT_EQ(form->StatusLine->Widget()->geometry(), QRect(0, 10, 225, 23));
  // Qt draws sibling widgets in the order of this list, later ones in front. The status line
  // overlaps the speed bar while folded, so it must come earlier.
  const QObjectList& order = form->ClientWidget()->children();
  EXPECT_LT(order.indexOf(form->StatusLine->Widget()), order.indexOf(form->SpeedBar->Widget()));
  form->popHideClick(nullptr);
  // Back at the bottom of the full client area: 254 + 23 = 277.
  EXPECT_EQ(form->StatusLine->Widget()->geometry(), QRect(0, 254, 225, 23));
  EXPECT_EQ(form->Window()->size(), QSize(width, menuHeight + 277));
}

TEST_F(MainWindow, RollUnfoldsFirstAndShowsTheDice) {
  ShowMain();
  // Two steps up from one die make three, so dice 1 to 3 get numbers and die 4 shows the "X" of a
  // die not in play.
  for (int i = 0; i < 2; ++i) form->spnDiceUpClick(nullptr);
  form->popHideClick(nullptr);
  ExpectFolded(form);
  form->sbtnRoll->Click();
  ExpectUnfolded(form);
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(form->Die(i)->Caption(), std::to_string(engine::DieValue[i]));
  EXPECT_EQ(form->Die(4)->Caption(), "X");
  // Unfolded already: the items and height stay, the roll goes ahead.
  form->btnRollClick(nullptr);
  ExpectUnfolded(form);
}

TEST_F(MainWindow, AnyCaptionButExactlyHideCountsAsFolded) {
  ShowMain();
  // Each caption differs from "&Hide" in one way: case, the missing "&", a trailing space, another
  // word. The handler folds on the exact text only, so each one leads to unfolding.
  for (const char* caption : {"&hide", "Hide", "&Hide ", "&Show"}) {
    SCOPED_TRACE(caption);
    // The window is in fact unfolded, so the click must leave its height alone and put the proper
    // caption back.
    form->popHide->SetCaption(caption);
    form->popHideClick(nullptr);
    ExpectUnfolded(form);
  }
}

TEST_F(MainWindow, FoldingKeepsTheSettingsAndTheLastRoll) {
  ShowMain();
  form->spnDiceUpClick(nullptr);
  form->spnDiffUpClick(nullptr);
  form->btnRollClick(nullptr);
  const std::string result = form->lblResult->Caption(), die2 = form->Die(2)->Caption();
  // Called twice: the first folds, the second unfolds.
  form->popHideClick(nullptr);
  form->popHideClick(nullptr);
  EXPECT_EQ(engine::NumDice, 2);
  EXPECT_EQ(engine::Difficulty, 3);
  EXPECT_EQ(form->lblResult->Caption(), result);
  EXPECT_EQ(form->Die(2)->Caption(), die2);
}

TEST_F(MainWindow, SettingsSurviveMinimizingAndRestoring) {
  ShowMain();
  for (int i = 0; i < 3; ++i) form->spnDiceUpClick(nullptr);
  for (int i = 0; i < 5; ++i) form->spnDiffUpClick(nullptr);
  // Minimizing is tried both ways, through the window itself and then through the application. The
  // values come from the starting 1 and 2: 1 + 3 = 4 dice and difficulty 2 + 5 = 7.
  form->Window()->showMinimized();
  QApplication::processEvents();
  EXPECT_TRUE(Application->Minimized());
  form->Window()->showNormal();
  QApplication::processEvents();
  EXPECT_FALSE(Application->Minimized());
  Application->Minimize();
  Application->Restore();
  EXPECT_EQ(engine::NumDice, 4);
  EXPECT_EQ(engine::Difficulty, 7);
  EXPECT_EQ(form->lblDice->Caption(), "4");
  EXPECT_EQ(form->lblDiff->Caption(), "7");
}

TEST_F(MainWindow, SettingsAreResetWhenTheWindowIsFirstShown) {
  EXPECT_EQ(engine::NumDice, 7) << "not yet: the 16-bit edition resets on the first show";
  ShowMain();
  EXPECT_EQ(engine::NumDice, 1);
  EXPECT_EQ(engine::Difficulty, 2);
}

// Folded at any font size, the window shows its speed bar whole and nothing
// below it; unfolded, the status line is back at the bottom.
TEST_F(Layout, TheFoldFitsTheSpeedBar) {
  ShowMain();
  const QSize unfolded = form->ClientWidget()->size();
  form->popHideClick(nullptr);
  QApplication::processEvents();
  // Compared with the bar's actual height, not the designed 33 pixels, since the bar grows with
  // the font.
  EXPECT_EQ(form->ClientWidget()->height(), form->SpeedBar->Widget()->height());
  EXPECT_EQ(form->ClientWidget()->width(), unfolded.width());
  for (TSpeedButton* b : {form->sbtnExit, form->sbtnRoll, form->sbtnHelp, form->sbtnAbout}) {
    const QRect inClient(b->Widget()->mapTo(form->ClientWidget(), QPoint(0, 0)), b->Widget()->size());
    EXPECT_TRUE(form->ClientWidget()->rect().contains(inClient)) << b->Name();
  }
  form->popHideClick(nullptr);
  QApplication::processEvents();
  EXPECT_EQ(form->ClientWidget()->size(), unfolded);
  // QRect::bottom() is the last row inside the rectangle, hence the height less one: row 276 for a
  // height of 277.
  EXPECT_EQ(form->StatusLine->Widget()->geometry().bottom(), unfolded.height() - 1);
}
