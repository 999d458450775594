// Menus, hints, the Hints command, help commands, F1 and the About box.
#include <QAction>
#include <QHelpEvent>
#include <QPushButton>
#include <QTimer>
#include <QToolTip>

#include "tests/support/Fixture.h"
#include "ui/Zavcr.h"

namespace {
// The pop-up menu's items carry context 3 in the 32-bit edition. In the 16-bit edition they share
// 4 with the main menu's commands, so there F1 gives the same answer from either menu.
constexpr int kPopupContext = edition::k32 ? 3 : 4;

// What one menu item is expected to hold. The caption keeps its "&" accelerator mark, and a
// context of 0 stands for an item with no help topic, as with the menu headings and the separator.
struct ItemSpec {
  const char* name;
  const char* caption;
  const char* hint;
  int context;
};

// Keeps the menu's order and lists a separator as "-", so comparing the result with a literal list
// checks order, count and separators at once.
std::vector<std::string> Captions(const std::vector<TMenuItem*>& items) {
  std::vector<std::string> out;
  for (TMenuItem* i : items) out.push_back(i->Caption());
  return out;
}
}  // namespace

TEST_F(MainWindow, MenusHoldTheirItemsWithHintsAndHelpContexts) {
  // The two Hints items start with different capitals, "Turn hints off" and "Turn Hints Off", and
  // the comparison is exact. Once the command has run, both carry the spelling with small letters.
  const ItemSpec items[] = {
      {"FileMenu", "&File", "", 0},
      {"FileExitItem", "E&xit", "Exit this application", 4},
      {"mnuCommands", "&Commands", "", 0},
      {"mnuRoll", "&Roll", "Roll the dice", 4},
      {"mnuHints", "Hin&ts", "Turn hints off", 4},
      {"HelpMenu", "&Help", "", 0},
      {"HelpContentsItem", "&Contents", "Display the help contents screen", 4},
      {"HelpSearchItem", "&Search for Help On...", "Search help file for a topic", 4},
      {"HelpHowToUseItem", "&How to Use Help", "Help on using the help system", 4},
      {"N3", "-", "", 0},
      {"HelpAboutItem", "&About...", "Information about this program", 4},
      {"popRoll", "&Roll", "Roll the dice", kPopupContext},
      {"popHints", "Hin&ts", "Turn Hints Off", kPopupContext},
  };
  for (const ItemSpec& expected : items) {
    SCOPED_TRACE(expected.name);
    // The lookup goes by component name. The cast gives null for a missing component and for one
    // of another type alike, and the assertion stops the test before the pointer is used.
    auto* item = dynamic_cast<TMenuItem*>(form->FindComponent(expected.name));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->Caption(), expected.caption);
    // A separator's "-" exists only as the item's caption: the Qt action behind it has empty text.
    // For N3 that means Caption() is "-" while text() is "".
    EXPECT_EQ(item->Action()->text().toStdString(), item->IsSeparator() ? "" : expected.caption);
    EXPECT_EQ(item->Hint(), expected.hint);
    EXPECT_EQ(item->HelpContext(), expected.context);
  }
  EXPECT_TRUE(form->N3->Action()->isSeparator());
  EXPECT_EQ(Captions(form->mnuZAV->Items()), (std::vector<std::string>{"&File", "&Commands", "&Help"}));
  EXPECT_EQ(Captions(form->HelpMenu->Items()),
            (std::vector<std::string>{"&Contents", "&Search for Help On...", "&How to Use Help", "-", "&About..."}));
  // The state is kept twice, in the menu item and in the Qt action that draws the check mark, so
  // both are asked.
  EXPECT_TRUE(form->mnuHints->Checked() && form->mnuHints->Action()->isChecked());
  EXPECT_TRUE(form->popHints->Checked() && form->popHints->Action()->isChecked());
  // Only the 32-bit edition makes Roll the default item of the pop-up, and bold text is how a
  // default item shows.
  EXPECT_EQ(form->popRoll->Default(), edition::k32);
  EXPECT_EQ(form->popRoll->Action()->font().bold(), edition::k32);
  // The 16-bit edition has a third command, Hide, which folds the window. The Commands menu and
  // the pop-up must offer the same list in the same order.
  const std::vector<std::string> commands =
      edition::k32 ? std::vector<std::string>{"&Roll", "Hin&ts"} : std::vector<std::string>{"&Roll", "Hin&ts", "&Hide"};
  EXPECT_EQ(Captions(form->mnuCommands->Items()), commands);
  EXPECT_EQ(Captions(form->mnuPopZAV->Items()), commands);
  EXPECT_EQ(form->PopupMenu(), form->mnuPopZAV);
  EXPECT_EQ(form->Menu(), form->mnuZAV);
}

// ------------------------------------------------------------------ hints

TEST_F(MainWindow, StatusLineShowsTheHighlightedMenuItemsHintAndIsBlankOtherwise) {
  ShowMain();
  QMenu* file = SubMenuOf(form->FileMenu);
  Highlight(file, form->FileExitItem);
  EXPECT_EQ(form->StatusLine->Caption(), "Exit this application");
  file->close();
  // Lets the menu's closing take full effect before the status line is read; the hint has to go
  // when the highlight does.
  QApplication::processEvents();
  EXPECT_EQ(form->StatusLine->Caption(), "");

  QMenu* popup = form->mnuPopZAV->Menu();
  Highlight(popup, form->popHints);
  EXPECT_EQ(form->StatusLine->Caption(), "Turn Hints Off") << "a pop-up item shows its whole hint";
  popup->close();
  QApplication::processEvents();
  EXPECT_EQ(form->StatusLine->Caption(), "");

  // Resting on a control: its hints all end in "|", so the long part is empty.
  Highlight(file, form->FileExitItem);
  file->close();
  // Tells the application directly which control the pointer rests on, so the result does not
  // depend on where the real pointer is.
  Application->MouseOver(form->sbtnExit->Widget());
  EXPECT_EQ(form->StatusLine->Caption(), "");
}

TEST_F(MainWindow, TheHintHandlerRunsOncePerChangeOfText) {
  ShowMain();
  int calls = 0;
  // The handler in place is kept and called from the counting one, so hints still go their usual
  // way while the calls are counted.
  TNotifyEvent original = Application->OnHint;
  Application->OnHint = [&](TObject* s) {
    ++calls;
    original(s);
  };
  // Four settings make two changes: blank to text, then text to blank. Setting the same text again
  // must not reach the handler, or the count would be 4.
  Application->SetHint("Roll the dice");
  Application->SetHint("Roll the dice");
  Application->SetHint("");
  Application->SetHint("");
  EXPECT_EQ(calls, 2);
}

TEST_F(MainWindow, ToolTipsShowTheShortPartUntilHintsAreTurnedOff) {
  ShowMain();
  // Controls without a hint are listed with an empty tip, so a tip turning up on the result label
  // or the dice panel fails too.
  const std::pair<TControl*, const char*> tips[] = {
      {form->sbtnExit, "Exit"},
      {form->sbtnRoll, "Roll"},
      {form->sbtnHelp, "Help Contents"},
      {form->sbtnAbout, "About"},
      {form->btnRoll, "Roll the dice"},
      {form->spnDice, "Change the # of Dice"},
      {form->spnDiff, "Change the Difficulty"},
      {form->lblResult, ""},
      {form->pnlDice, ""},
  };
  for (const auto& [control, tip] : tips) EXPECT_EQ(control->Widget()->toolTip().toStdString(), tip) << control->Name();

  // Hints are on at the start, so one call turns them off. The handler is called directly with no
  // sender, which it must accept.
  form->popHintsClick(nullptr);
  QWidget* button = form->sbtnExit->Widget();
  // The event Qt sends when the pointer has rested on a widget, built by hand with the point in
  // both widget and screen coordinates. sendEvent delivers it before returning, so no waiting for
  // the tip delay is needed.
  QHelpEvent event(QEvent::ToolTip, QPoint(5, 5), button->mapToGlobal(QPoint(5, 5)));
  QApplication::sendEvent(button, &event);
  EXPECT_FALSE(QToolTip::isVisible());
  // Menu hints still reach the status line with tips off.
  Highlight(SubMenuOf(form->mnuCommands), form->mnuRoll);
  EXPECT_EQ(form->StatusLine->Caption(), "Roll the dice");
}

TEST_F(MainWindow, TheHintsCommandTurnsTipsOffAndOnFromEitherItem) {
  ShowMain();
  // The item is a pointer to a member of the form, so the table names which item to use and the
  // loop picks it from the form under test.
  struct Step {
    TMenuItem* TfrmZAV::*item;
    bool on;
    const char* hint;
  };
  // Hints start on and each step flips them: off, on, off, on. The hint text tells what the next
  // use will do, so it reads "Turn hints on" while they are off.
  const Step steps[] = {
      {&TfrmZAV::popHints, false, "Turn hints on"},
      {&TfrmZAV::mnuHints, true, "Turn hints off"},
      {&TfrmZAV::mnuHints, false, "Turn hints on"},
      {&TfrmZAV::popHints, true, "Turn hints off"},
  };
  for (const Step& step : steps) {
    (form->*step.item)->Action()->trigger();
    // Whichever item was used, both must change together: check mark, Qt action and hint text.
    for (TMenuItem* item : {form->popHints, form->mnuHints}) {
      SCOPED_TRACE(item->Name() + " after using " + (form->*step.item)->Name());
      EXPECT_EQ(item->Checked(), step.on);
      EXPECT_EQ(item->Action()->isChecked(), step.on);
      EXPECT_EQ(item->Hint(), step.hint);
    }
    EXPECT_EQ(Application->ShowHint(), step.on);
  }
}

TEST_F(MainWindow, TheHintsCommandReadsOnlyThePopupItem) {
  ShowMain();
  // The pop-up item is still checked here. Reading it, the command turns hints off; had it read
  // the main menu's item, now unchecked, it would turn them on. Afterwards both items agree again.
  form->mnuHints->SetChecked(false);  // out of step on purpose
  form->popHintsClick(nullptr);
  EXPECT_FALSE(form->popHints->Checked());
  EXPECT_FALSE(form->mnuHints->Checked());
  EXPECT_FALSE(Application->ShowHint());
}

// ------------------------------------------------------------------- help

TEST_F(MainWindow, HelpCommandsSendTheirCommandAndData) {
  ShowMain();
  struct Case {
    const char* what;
    std::function<void()> act;
    std::uint16_t command;
  };
  // The contents command differs by edition: HELP_FINDER opens the 32-bit help system's topics
  // dialog, while HELP_CONTENTS shows the contents topic of the file.
  const std::uint16_t contents = edition::k32 ? HELP_FINDER : HELP_CONTENTS;
  const Case cases[] = {
      {"Help speed button", [&] { QTest::mouseClick(form->sbtnHelp->Widget(), Qt::LeftButton); }, contents},
      {"Help > Contents", [&] { form->HelpContentsItem->Action()->trigger(); }, contents},
      {"Help > Search", [&] { form->HelpSearchItem->Action()->trigger(); }, HELP_PARTIALKEY},
      {"Help > How to Use Help", [&] { form->HelpHowToUseItem->Action()->trigger(); }, HELP_HELPONHELP},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Emptied for each case, so that the single call expected below, and entry 0, belong to the
    // command just used.
    help.calls.clear();
    help.answer = false;  // the answer is ignored
    c.act();
    ASSERT_EQ(help.calls.size(), 1u);
    EXPECT_EQ(help.calls[0].command, c.command);
    EXPECT_EQ(help.calls[0].owner, form->Handle());
    EXPECT_EQ(help.calls[0].file, kHelpPath);
    if (c.command == HELP_PARTIALKEY) {
      // For HELP_PARTIALKEY the data is the address of the keyword, so it must not be zero even
      // though the keyword is empty. The other commands here take no data and must send 0.
      EXPECT_NE(help.calls[0].data, 0);
      EXPECT_EQ(help.calls[0].keyword, "");
    } else {
      EXPECT_EQ(help.calls[0].data, 0);
    }
    EXPECT_FALSE(Application->Terminated());
  }
}

TEST_F(MainWindow, F1AsksForTheContextOfTheFocusOrTheHighlightedItem) {
  ShowMain();
  struct Case {
    const char* where;
    std::function<QWidget*()> prepare;  // answers the widget that gets the key
    int context;
  };
  // The context comes from the focused control or, while a menu is open, from its highlighted
  // item. The key therefore goes to the button in the first case and to the open menu in the other
  // two.
  const Case cases[] = {
      {"Roll button focused",
       [&] {
         form->btnRoll->SetFocus();
         return form->btnRoll->Widget();
       },
       4},
      {"File > Exit highlighted",
       [&] {
         Highlight(SubMenuOf(form->FileMenu), form->FileExitItem);
         return static_cast<QWidget*>(SubMenuOf(form->FileMenu));
       },
       4},
      {"pop-up Roll highlighted",
       [&] {
         Highlight(form->mnuPopZAV->Menu(), form->popRoll);
         return static_cast<QWidget*>(form->mnuPopZAV->Menu());
       },
       kPopupContext},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    help.calls.clear();
    QWidget* target = c.prepare();
    QTest::keyClick(target, Qt::Key_F1);
    // One press must ask for help once. The assertion also guards the reads of entry 0 that
    // follow.
    ASSERT_EQ(help.calls.size(), 1u);
    EXPECT_EQ(help.calls[0].command, HELP_CONTEXT);
    EXPECT_EQ(help.calls[0].data, c.context);
    EXPECT_EQ(help.calls[0].file, kHelpPath);
    // The loop after this check closes a menu that did stay open, so a failure here does not carry
    // over into the next case.
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << "the menu closes first";
    while (QWidget* popup = QApplication::activePopupWidget()) popup->close();
  }
}

TEST_F(MainWindow, F1OnAControlWithNoContextAsksNothing) {
  ShowMain();
  // Nothing up from the speed bar has a help context.
  form->btnRoll->Widget()->clearFocus();
  // Gives the bar a focus policy that lets it hold the focus, so that the key press starts from a
  // control without a context.
  form->SpeedBar->Widget()->setFocusPolicy(Qt::StrongFocus);
  form->SpeedBar->SetFocus();
  QTest::keyClick(form->SpeedBar->Widget(), Qt::Key_F1);
  // With no context found there must be no help call at all, not a call with context 0.
  EXPECT_TRUE(help.calls.empty());
}

// --------------------------------------------------------------- pop-up

TEST_F(MainWindow, RightClickAnywhereOpensThePopupMenu) {
  ShowMain();
  QMenu* popup = form->mnuPopZAV->Menu();
  // The casts give the list one element type. The targets mix a die, labels, a panel, the speed
  // bar and a button, because the menu has to open over each kind.
  for (TControl* target : {static_cast<TControl*>(form->Die(3)), static_cast<TControl*>(form->lblResult),
                           static_cast<TControl*>(form->StatusLine), static_cast<TControl*>(form->SpeedBar),
                           static_cast<TControl*>(form->btnRoll), static_cast<TControl*>(form->pnlDiff)}) {
    SCOPED_TRACE(target->Name());
    // Press and release are sent apart because the editions differ in between: the 16-bit one has
    // the menu open already, the 32-bit one opens it on the release.
    QTest::mousePress(target->Widget(), Qt::RightButton, {}, QPoint(3, 3));
    EXPECT_EQ(popup->isVisible(), edition::k16) << "the 16-bit edition opens on the press";
    QTest::mouseRelease(target->Widget(), Qt::RightButton, {}, QPoint(3, 3));
    EXPECT_TRUE(popup->isVisible());
    // The next target must start with the menu closed, or the check after its press would see this
    // one.
    popup->close();
  }
}

// --------------------------------------------------------------- About box

// Offscreen, with no window manager to hand the focus back: the control
// that had it before the box opened has it again once the box is gone.
TEST_F(MainWindow, TheFocusComesBackToTheMainWindowWhenTheAboutBoxCloses) {
  ShowMain();
  form->btnRoll->SetFocus();
  QApplication::processEvents();
  ASSERT_EQ(QApplication::focusWidget(), form->btnRoll->Widget());
  for (const char* way : {"OK", "Enter on OK", "the close box"}) {
    SCOPED_TRACE(way);
    // Queued before the box opens and run by the box's own event loop, as HelpAbout does not
    // return while the box is open. The callback has to close the box for the test to go on. It
    // copies the way to close, a plain pointer to a literal.
    QTimer::singleShot(0, [way] {
      ASSERT_NE(frmZAVCredits, nullptr);
      QWidget* ok = frmZAVCredits->OKButton->Widget();
      if (std::string(way) == "OK")
        QTest::mouseClick(ok, Qt::LeftButton);
      else if (std::string(way) == "Enter on OK")
        QTest::keyClick(ok, Qt::Key_Return);
      else
        frmZAVCredits->Window()->close();
    });
    form->HelpAbout(nullptr);
    // Runs the events left over from the closing, so the focus is read once it has settled.
    QApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), form->btnRoll->Widget());
    EXPECT_EQ(QApplication::activeWindow(), form->Window());
  }
}

// Enter, the keypad's Enter too, presses the focused button, as Space does.
TEST_F(MainWindow, EnterOnTheFocusedRollButtonRolls) {
  ShowMain();
  form->btnRoll->SetFocus();
  QApplication::processEvents();
  // The keypad's Enter has a key code of its own and comes with the keypad modifier, so it needs a
  // separate row.
  const struct {
    const char* what;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
  } keys[] = {{"Space", Qt::Key_Space, Qt::NoModifier},
              {"Enter", Qt::Key_Return, Qt::NoModifier},
              {"keypad Enter", Qt::Key_Enter, Qt::KeypadModifier}};
  for (const auto& k : keys) {
    SCOPED_TRACE(k.what);
    // A mark no roll can produce. Comparing with the previous number would miss a roll that gives
    // the same one again, such as 4 after 4.
    form->Die(1)->SetCaption("?");
    QTest::keyClick(form->btnRoll->Widget(), k.key, k.modifiers);
    QApplication::processEvents();
    EXPECT_NE(form->Die(1)->Caption(), "?") << "no roll";
  }
}

// Margin 2: the OK glyph starts 2 pixels from the button's left edge.
// Spacing -1: the caption is centred in the room right of the glyph.
TEST_F(MainWindow, TheAboutBoxOkButtonPlacesItsGlyphAndCaptionByMarginAndSpacing) {
  ShowMain();
  QTimer::singleShot(0, [] {
    ASSERT_NE(frmZAVCredits, nullptr);
    TBitBtn* ok = frmZAVCredits->OKButton;
    EXPECT_EQ(ok->Margin(), 2);
    EXPECT_EQ(ok->Spacing(), -1);
    // The test measures what is drawn: the button as it appears on screen is compared, column by
    // column, with the glyph's own image.
    const QImage shown = ok->Widget()->grab().toImage();
    const QImage glyph = ok->Glyph().toImage();
    ASSERT_FALSE(glyph.isNull());
    // The first column with the check mark's green, in the glyph and on the button.
    auto green = [](const QColor& c) { return c.alpha() > 0 && c.green() > 100 && c.red() < 80 && c.blue() < 80; };
    auto dark = [](const QColor& c) { return c.red() < 70 && c.green() < 70 && c.blue() < 70; };
    // Gives the leftmost column holding a pixel that passes the test, or -1 when there is none.
    auto firstColumn = [](const QImage& image, auto test) {
      for (int x = 0; x < image.width(); ++x)
        for (int y = 0; y < image.height(); ++y)
          if (test(QColor::fromRgba(image.pixel(x, y)))) return x;
      return -1;
    };
    auto columnHas = [&](int x, auto test) {
      for (int y = 0; y < shown.height(); ++y)
        if (test(QColor(shown.pixel(x, y)))) return true;
      return false;
    };
    // The glyph may have empty columns before its check mark, so its own first green column is
    // added to the margin. If the green starts at column 3 of the glyph, it must start at 2 + 3 =
    // 5 on the button.
    const int glyphFirst = firstColumn(glyph, green);
    ASSERT_GE(glyphFirst, 0);
    const int shownFirst = firstColumn(shown, green);
    EXPECT_EQ(shownFirst, 2 + glyphFirst) << "the glyph's first drawn column";
    const int roomLeft = 2 + glyph.width();
    // The search for the caption starts right of the glyph and leaves out the button's last two
    // columns, so that a dark edge there is not taken for text.
    int textLeft = roomLeft, textRight = shown.width() - 3;
    while (textLeft < textRight && !columnHas(textLeft, dark)) ++textLeft;
    while (textRight > textLeft && !columnHas(textRight, dark)) --textRight;
    // With no dark column in the room the two scans meet, and the assertion reports a missing
    // caption instead of comparing a meaningless centre.
    ASSERT_LT(textLeft, textRight) << "no caption drawn";
    // For example, with room from column 20 to 76 the centre is 48. A caption drawn from 38 to 57
    // has its centre at 47.5, well within the 2 pixels allowed.
    const double textCentre = (textLeft + textRight) / 2.0, roomCentre = (roomLeft + shown.width() - 1) / 2.0;
    EXPECT_NEAR(textCentre, roomCentre, 2.0) << "the caption in the middle of the room right of the glyph";
    frmZAVCredits->Close();
  });
  form->HelpAbout(nullptr);
}

TEST_F(MainWindow, AboutShowsAFreshModalBoxEachTimeAndChangesNothing) {
  ShowMain();
  form->spnDiceUpClick(nullptr);
  form->btnRollClick(nullptr);
  // The roll's outcome is noted before the box is opened, to be compared once both rounds are
  // over.
  const std::string result = form->lblResult->Caption();
  const std::string die1 = form->Die(1)->Caption();
  std::vector<TfrmZAVCredits*> seen;
  // Each round: look at the open box, then close it one way or the other.
  auto answer = [&](bool withOk) {
    // withOk is copied because answer() has returned by the time the timer fires. The other
    // captures are references to locals of the test, which outlive both rounds.
    QTimer::singleShot(0, [&, withOk] {
      TfrmZAVCredits* box = frmZAVCredits;
      ASSERT_NE(box, nullptr);
      seen.push_back(box);
      EXPECT_TRUE(box->Window()->isVisible());
      // Modal to the main window, which takes no input while it is open.
      EXPECT_EQ(box->Window()->windowModality(), Qt::WindowModal);
      EXPECT_EQ(box->Window()->windowHandle()->transientParent(), form->Window()->windowHandle());
      EXPECT_EQ(QApplication::activeModalWidget(), box->Window());
      EXPECT_EQ(box->Caption(), "About the Mirthane Vondrel");
      EXPECT_EQ(box->ClientWidget()->size(), QSize(298, 265));
      EXPECT_EQ(box->Window()->focusWidget(), box->OKButton->Widget());
      EXPECT_EQ(box->lblProduct->Caption(), "Mirthane's Vondrel");
      EXPECT_EQ(box->Version->Caption(), "Version 1.5");
      EXPECT_EQ(box->OKButton->ButtonWidget()->text(), "OK");
      EXPECT_EQ(box->ProgramIcon->Picture().Image.size(), QSize(35, 23));
      EXPECT_EQ(box->ProgramIcon->Widget()->size(), QSize(65, 57));
      if (withOk)
        QTest::mouseClick(box->OKButton->Widget(), Qt::LeftButton);
      else
        box->Window()->close();  // the system menu's Close
    });
  };
  answer(true);
  QTest::mouseClick(form->sbtnAbout->Widget(), Qt::LeftButton);
  // The call that opened the box returns only after it has closed, and by then the global pointer
  // is null again.
  EXPECT_EQ(frmZAVCredits, nullptr);
  answer(false);
  form->HelpAboutItem->Action()->trigger();
  EXPECT_EQ(frmZAVCredits, nullptr);
  // Shows that both callbacks ran; without it their checks could be skipped unnoticed. Only the
  // count is used, since the boxes themselves are gone.
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(form->lblResult->Caption(), result);
  EXPECT_EQ(form->Die(1)->Caption(), die1);
  // One die at the start and one step up make 2; opening the box must not reset it.
  EXPECT_EQ(engine::NumDice, 2);
  EXPECT_TRUE(help.calls.empty());
  EXPECT_FALSE(Application->Terminated());
}
