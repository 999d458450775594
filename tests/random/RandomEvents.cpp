// Long seeded runs of random user events against the real main window of
// this edition, each event followed by a check of everything the user can
// see against a small model of what should have happened. A failure names
// its seed and shrinks the run to a short list of events that still shows
// it on a fresh window.
//
// Environment: VONDREL_RANDOM_SEEDS ("1 2 3 4"), VONDREL_RANDOM_EVENTS (events
// per seed, 25000).
#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "platform/classlib/Application.h"
#include "platform/classlib/Menus.h"
#include "platform/helpengine/WinHelp.h"
#include "tests/support/Fixture.h"  // RecordingHelp, kHelpPath
#include "ui/Zav.h"
#include "ui/Zavcr.h"

#if VONDREL_EDITION == 32
#include "platform/shell/Shell.h"
#include "tests/support/RecordingShell.h"
#endif

namespace {

constexpr bool k32 = edition::k32;

// ------------------------------------------------------------------ events

enum class Ev {
  // The order matters in two places. The values index kEventNames, and the kinds from
  // CloseSpeedButton on are the close requests, which `>=` comparisons pick out as the ones that
  // carry an answer. A new kind that is no close request goes before CloseSpeedButton, and Count
  // stays last.
  DiceUp,
  DiceDown,
  DiffUp,
  DiffDown,  // spin arrows, clicked
  RollButton,
  RollSpeedButton,
  RollMenu,
  RollPopup,
  RollTray,
  HintsPopup,
  HintsMenu,
  HidePopup,
  HideMenu,            // 16
  MinimizeBox,         // the window's minimize box
  MinimizeApp,         // Application->Minimize
  RestoreFromTaskBar,  // 16: the iconified window restored
  RestoreApp,          // Application->Restore
  TrayLeftClick,
  TrayRightClick,
  TrayOtherMouse,  // 32: the shell's callback
  TrayRestore,     // 32: tray menu Restore
  HelpButton,
  HelpContents,
  HelpSearch,
  HelpHowToUse,
  About,
  CloseSpeedButton,
  CloseMenu,
  CloseBox,
  CloseTray,  // answered by `yes`
  Count
};

// In the order of Ev, since the kind is the index.
const char* const kEventNames[] = {
    "dice up arrow",
    "dice down arrow",
    "difficulty up arrow",
    "difficulty down arrow",
    "Roll button",
    "Roll speed button",
    "Commands > Roll",
    "pop-up Roll",
    "tray menu Roll",
    "pop-up Hints",
    "Commands > Hints",
    "pop-up Hide/Show",
    "Commands > Hide/Show",
    "minimize box",
    "Application->Minimize()",
    "restore from the task bar",
    "Application->Restore()",
    "left click on the tray icon",
    "right click on the tray icon, menu dismissed",
    "other mouse news on the tray icon",
    "tray menu Restore",
    "Help speed button",
    "Help > Contents",
    "Help > Search for Help On...",
    "Help > How to Use Help",
    "About box opened and closed",
    "Exit speed button",
    "File > Exit",
    "close box",
    "tray menu Exit",
};
// Catches a name too many or too few, but not two names that changed places.
static_assert(sizeof kEventNames / sizeof *kEventNames == static_cast<int>(Ev::Count));

struct Event {
  Ev kind;
  bool yes = false;  // a close request: the help engine's answer to HELP_QUIT
};

// For a close request the answer is part of the event, because it decides whether the program
// ends.
std::string Describe(const Event& e) {
  std::string s = kEventNames[static_cast<int>(e.kind)];
  if (e.kind >= Ev::CloseSpeedButton) s += e.yes ? ", quit allowed" : ", quit refused";
  return s;
}

// ------------------------------------------------------------------- model

struct Model {
  // These are the values a freshly started window must show. The dice stay within 1 to 10 and the
  // difficulty within 2 to 10.
  int dice = 1, difficulty = 2;
  int pool = 0;        // dice in the last roll; 0: none yet
  // Indexed by die number, 1 to 10; index 0 is not used. Entries above `pool` may be left from an
  // earlier, larger roll and are not compared.
  int faces[11] = {};  // faces of the last roll, as the engine drew them
  std::string result = "Vondrel";
  bool hints = true;
  bool hintsUsed = false;  // the pop-up item keeps its designed "Turn Hints Off" until then
  bool minimized = false;  // 32: in the tray; 16: iconified
  bool folded = false;     // 16
  int quits = 0;           // HELP_QUIT calls over the whole run
};

// Whether the user can give this event in the model's state.
bool Reachable(const Model& m, Ev e) {
  const bool main = !m.minimized;  // the window and its menus are on screen
  switch (e) {
    case Ev::HidePopup:
    case Ev::HideMenu:
    // Both editions compile this line, and `!k32` makes the three events unreachable in the 32-bit
    // one. Restoring needs an iconified window, hiding one that is on screen.
    case Ev::RestoreFromTaskBar: return !k32 && (e == Ev::RestoreFromTaskBar ? m.minimized : main);
    case Ev::RollTray:
    case Ev::TrayLeftClick:
    case Ev::TrayRightClick:
    case Ev::TrayOtherMouse:
    case Ev::TrayRestore:
    case Ev::CloseTray:
      // The tray items also run while the window is up (a late click, a
      // restore that does nothing); the right click needs the icon.
      return k32 && (e != Ev::TrayRightClick || m.minimized);
    case Ev::MinimizeApp:
    // These call the application directly and need no window on screen, so they are given in every
    // state, also when they have nothing to change.
    case Ev::RestoreApp: return true;
    case Ev::CloseBox: return main || !k32;  // 16: from the iconified window's task-bar menu
    default: return main;
  }
}

struct Weighted {
  Ev kind;
  // A share relative to the other events that can be given at the moment, not a percentage.
  double weight;
};
// Rough mix of a session: mostly settings and rolls; About is slow, and an
// allowed quit rebuilds the window, so both are rare.
const Weighted kMix[] = {
    {Ev::DiceUp, 10},
    {Ev::DiceDown, 10},
    {Ev::DiffUp, 10},
    {Ev::DiffDown, 10},
    {Ev::RollButton, 5},
    {Ev::RollSpeedButton, 5},
    {Ev::RollMenu, 4},
    {Ev::RollPopup, 4},
    {Ev::RollTray, 3},
    {Ev::HintsPopup, 3},
    {Ev::HintsMenu, 3},
    {Ev::HidePopup, 4},
    {Ev::HideMenu, 4},
    {Ev::MinimizeBox, 2},
    {Ev::MinimizeApp, 1},
    {Ev::RestoreFromTaskBar, 20},
    {Ev::RestoreApp, 3},
    {Ev::TrayLeftClick, 12},
    {Ev::TrayRightClick, 4},
    {Ev::TrayOtherMouse, 5},
    {Ev::TrayRestore, 4},
    {Ev::HelpButton, 1},
    {Ev::HelpContents, 1},
    {Ev::HelpSearch, 1},
    {Ev::HelpHowToUse, 1},
    {Ev::About, 0.02},
    {Ev::CloseSpeedButton, 0.6},
    {Ev::CloseMenu, 0.6},
    {Ev::CloseBox, 0.6},
    {Ev::CloseTray, 1.5},
};
constexpr double kQuitAllowed = 0.05;  // share of close requests the help engine lets through

// Picks an event with a chance in proportion to its weight among those reachable now. A number
// below the total is drawn, and weights are taken off it until it drops below zero. The first
// three weights are 10 each, so 23 goes to 13, 3 and -7 and picks the third, the difficulty up
// arrow.
Event Draw(std::mt19937& rng, const Model& m) {
  double total = 0;
  for (const Weighted& w : kMix)
    if (Reachable(m, w.kind)) total += w.weight;
  double x = std::uniform_real_distribution<double>(0, total)(rng);
  Ev kind = Ev::DiceUp;
  for (const Weighted& w : kMix) {
    if (!Reachable(m, w.kind)) continue;
    // Set before the test, so that if rounding keeps x from dropping below zero, the last
    // reachable event is taken.
    kind = w.kind;
    if ((x -= w.weight) < 0) break;
  }
  Event e{kind};
  // The second number is drawn only for close requests. How far the generator has moved thus
  // depends on the events so far, and the same seed gives the same run as long as the model takes
  // the same path.
  if (kind >= Ev::CloseSpeedButton) e.yes = std::uniform_real_distribution<double>(0, 1)(rng) < kQuitAllowed;
  return e;
}

// Zero takes the plural, "0 Successes"; only a net below zero is a botch.
std::string ResultFor(int net) {
  if (net < 0) return "BOTCH !!!";
  if (net == 1) return "1 Success";
  return std::to_string(net) + " Successes";
}

// ----------------------------------------------------------------- session

struct Failure {
  std::string check;   // which check; a shrunk run must fail the same one
  std::string detail;  // what was seen
};

// One run of the program together with the model of it. Step gives an event to the real window,
// changes the model by the same rules, and compares the two. When a quit is allowed, the
// application is torn down and built anew within the same session, so a run goes on over many
// restarts.
class Session {
 public:
  Session() { Build(); }
  // Members are destroyed in reverse order, which would take help_ and shell_ away before app_.
  // TearDown ends the application while both still exist.
  ~Session() { TearDown(); }

  // Runs one event and checks the window against the model; the failure if any.
  std::optional<Failure> Step(const Event& e) {
    // Fail keeps the first failure it is given, so each step has to begin with none.
    failure_.reset();
    if (!form_) return Failure{"start-up", "no main form"};
    if (!Reachable(model_, e.kind)) return std::nullopt;  // a shrunk run may land here
    // The faces before the event, to show afterwards that only dice in the pool were redrawn, and
    // none without a roll.
    EngineInt before[11];
    for (int i = 0; i <= 10; ++i) before[i] = engine::DieValue[i];
    help_.calls.clear();
    // Set before the event, because a close request asks the help engine while it is being carried
    // out.
    help_.answer = e.yes;
    std::vector<std::uint16_t> expectedHelp;
    bool rolled = false, ended = false;

    auto roll = [&] {
      rolled = true;
      // In the 16-bit edition a roll unfolds a hidden window, so that the dice can be seen.
      if (!k32) model_.folded = false;
    };
    auto restore = [&] { model_.minimized = false; };
    auto close = [&] {
      // Each close request asks the help engine exactly once, whether or not it then lets the
      // program go; only the answer decides if the run ends.
      expectedHelp.push_back(HELP_QUIT);
      ++model_.quits;
      ended = e.yes;
    };

    switch (e.kind) {
      case Ev::DiceUp:
        Click(form_->spnDice->UpButton());
        // At 10 the arrow can still be clicked but must change nothing, and the model stops there
        // too.
        if (model_.dice < 10) ++model_.dice;
        break;
      case Ev::DiceDown:
        Click(form_->spnDice->DownButton());
        if (model_.dice > 1) --model_.dice;
        break;
      case Ev::DiffUp:
        Click(form_->spnDiff->UpButton());
        if (model_.difficulty < 10) ++model_.difficulty;
        break;
      case Ev::DiffDown:
        Click(form_->spnDiff->DownButton());
        // The lowest difficulty is 2, not 1, so a face of 1 can never count as a success.
        if (model_.difficulty > 2) --model_.difficulty;
        break;
      case Ev::RollButton:
        Click(form_->btnRoll->Widget());
        roll();
        break;
      case Ev::RollSpeedButton:
        Click(form_->sbtnRoll->Widget());
        roll();
        break;
      case Ev::RollMenu:
        form_->mnuRoll->Action()->trigger();
        roll();
        break;
      case Ev::RollPopup:
        form_->popRoll->Action()->trigger();
        roll();
        break;
      case Ev::HintsPopup:
      case Ev::HintsMenu:
        (e.kind == Ev::HintsPopup ? form_->popHints : form_->mnuHints)->Action()->trigger();
        model_.hints = !model_.hints;
        model_.hintsUsed = true;
        break;
      case Ev::MinimizeBox:
        form_->Window()->showMinimized();
        model_.minimized = true;
        break;
      case Ev::MinimizeApp:
        Application->Minimize();
        model_.minimized = true;
        break;
      case Ev::RestoreApp:
        Application->Restore();
        restore();
        break;
      case Ev::HelpButton:
        Click(form_->sbtnHelp->Widget());
        expectedHelp.push_back(ContentsCommand());
        break;
      case Ev::HelpContents:
        form_->HelpContentsItem->Action()->trigger();
        expectedHelp.push_back(ContentsCommand());
        break;
      case Ev::HelpSearch:
        form_->HelpSearchItem->Action()->trigger();
        expectedHelp.push_back(HELP_PARTIALKEY);
        break;
      case Ev::HelpHowToUse:
        form_->HelpHowToUseItem->Action()->trigger();
        expectedHelp.push_back(HELP_HELPONHELP);
        break;
      case Ev::About: OpenAndCloseAbout(); break;
      case Ev::CloseSpeedButton:
        close();
        Click(form_->sbtnExit->Widget());
        break;
      case Ev::CloseMenu:
        close();
        form_->FileExitItem->Action()->trigger();
        break;
      case Ev::CloseBox:
        close();
        form_->Window()->close();
        break;
#if VONDREL_EDITION == 16
      case Ev::HidePopup:
      case Ev::HideMenu:
        (e.kind == Ev::HidePopup ? form_->popHide : form_->mnuHide)->Action()->trigger();
        model_.folded = !model_.folded;
        break;
      case Ev::RestoreFromTaskBar:
        form_->Window()->showNormal();
        restore();
        break;
#else
      case Ev::RollTray:
        form_->popTrayRoll->Action()->trigger();
        // Rolling from the tray menu also brings the window back, so the model has two changes
        // here.
        restore();
        roll();
        break;
      case Ev::TrayLeftClick:
        TrayMouse(WM_LBUTTONUP);
        restore();
        break;
      case Ev::TrayOtherMouse: {
        // Mouse messages that must do nothing, so the model is not touched. They are taken in turn
        // and not at random, which leaves the generator to Draw alone.
        const UINT others[] = {WM_MOUSEMOVE, WM_RBUTTONDOWN, WM_LBUTTONDBLCLK};
        TrayMouse(others[otherMouse_++ % 3]);
        break;
      }
      case Ev::TrayRightClick: RightClickTray(); break;
      case Ev::TrayRestore:
        form_->popRestore->Action()->trigger();
        restore();
        break;
      case Ev::CloseTray:
        close();
        form_->popExit->Action()->trigger();
        break;
#endif
      // Reachable holds back the other edition's events, so coming here means that it and this
      // switch disagree.
      default: Fail("event", "not reachable in this edition: " + Describe(e)); break;
    }
    // Messages posted by the event take effect only here, so the calls and the window must not be
    // checked earlier.
    QApplication::processEvents();
    QApplication::processEvents();

    std::vector<std::uint16_t> sent;
    for (const RecordingHelp::Call& c : help_.calls) {
      // The owner is compared with the handle of the present form, so this has to come before an
      // allowed quit replaces it.
      sent.push_back(c.command);
      quitCalls_ += c.command == HELP_QUIT;
      if (c.file != kHelpPath || c.owner != form_->Handle()) Fail("help call", "sent to the wrong file or owner");
    }
    // Number and order both count: a call too many is as wrong as one missing.
    if (sent != expectedHelp) Fail("help calls", Commands(sent) + " sent, expected " + Commands(expectedHelp));
    if (ended) {
      if (!Application->Terminated()) Fail("quit", "an allowed quit did not end the program");
      // Leaves before the restart, which would put a new window and a new model in place of the
      // ones that failed.
      if (failure_) return failure_;
      // The run ends; the user starts the program again.
      TearDown();
      Build();
    } else if (Application->Terminated()) {
      Fail("quit", "the program ended without the help engine's leave");
    }
    if (rolled) {
      // The pool is fixed at the moment of the roll. Changing the dice afterwards moves lblDice,
      // but not how many faces are shown.
      model_.pool = model_.dice;
      int net = 0;
      for (int i = 1; i <= model_.pool; ++i) {
        const int face = engine::DieValue[i];
        if (face < 1 || face > 10) Fail("faces", "die " + std::to_string(i) + " drew " + std::to_string(face));
        model_.faces[i] = face;
        // Adds one for a face that reaches the difficulty and takes one off for a 1. With
        // difficulty 6, the faces 7, 1 and 6 give 1 - 1 + 1 = 1, shown as "1 Success".
        net += (face >= model_.difficulty) - (face == 1);
      }
      for (int i = model_.pool + 1; i <= 10; ++i)
        if (engine::DieValue[i] != before[i])
          Fail("faces", "die " + std::to_string(i) + " beyond the pool was redrawn");
      if (engine::Successes != net)
        Fail("successes", "engine has " + std::to_string(engine::Successes) + ", faces give " + std::to_string(net));
      // Worked out from the faces and not copied from the engine, so the label is checked on its
      // own.
      model_.result = ResultFor(net);
    } else if (!ended) {
      // Skipped after an allowed quit, since the program has been started again by then.
      for (int i = 0; i <= 10; ++i)
        if (engine::DieValue[i] != before[i]) Fail("faces", "a die changed without a roll");
    }
    CheckWindow();
    return failure_;
  }

 private:
  // The two editions open the contents with different commands.
  static std::uint16_t ContentsCommand() { return k32 ? HELP_FINDER : HELP_CONTENTS; }

  static std::string Commands(const std::vector<std::uint16_t>& list) {
    std::string s = "[";
    // The size is above 1 once something follows the bracket, so the first number gets no space
    // before it: "[3 11]".
    for (std::uint16_t c : list) s += (s.size() > 1 ? " " : "") + std::to_string(c);
    return s + "]";
  }

  void Fail(const std::string& check, const std::string& detail) {
    // The first failure is kept, because later ones in the same step are often only its
    // consequences, and Shrink compares by the name of the check.
    if (!failure_) failure_ = Failure{check, detail};
  }
  void Expect(bool ok, const std::string& check, const std::string& detail = {}) {
    if (!ok) Fail(check, detail);
  }
  void ExpectText(const std::string& seen, const std::string& expected, const std::string& check) {
    if (seen != expected) Fail(check, "shows \"" + seen + "\", expected \"" + expected + "\"");
  }

  static void Click(QWidget* widget) { QTest::mouseClick(widget, Qt::LeftButton); }

  // Starts the program as a user would and checks its first window. The settings below lie within
  // the allowed ranges but differ from the starting values, so a start-up that leaves them alone
  // is noticed.
  void Build() {
    // Settings left over from the last run: start-up must reset them.
    engine::NumDice = 7;
    engine::Difficulty = 9;
    app_ = std::make_unique<TApplication>(k32 ? TPlatformFlavour::Win32 : TPlatformFlavour::Win16);
    // Put in place before the form exists, so that all of the form's help calls are recorded.
    SetHelpEngine(&help_);
    Application->SetTitle("Vondrel 1.5");
    Application->SetHelpFile(kHelpPath);
    Application->CreateForm(frmZAV);
    form_ = frmZAV;
    // quitCalls_ is not reset by a restart, so the model's count has to survive it as well for the
    // two to stay equal.
    const int quits = model_.quits;  // the help engine's count goes on over restarts
    model_ = Model{};
    model_.quits = quits;
    if (!form_) {
      Fail("start-up", "the main form did not load");
      return;
    }
    form_->Show();  // what Run does before its loop
    QApplication::processEvents();
    CheckWindow();
  }

  void TearDown() {
    while (QWidget* popup = QApplication::activePopupWidget()) popup->close();
    // The application goes first, while the help engine is still set; the pointers to the form are
    // cleared after it.
    app_.reset();
    frmZAV = nullptr;
    form_ = nullptr;
    SetHelpEngine(nullptr);
  }

  void OpenAndCloseAbout() {
    bool seen = false;
    // The closing click is queued before the box is opened. It runs once events are processed,
    // which happens while the box is up, and so lets the call that opened it return.
    QTimer::singleShot(0, [&] {
      // Without a box `seen` stays false, and the check below reports it.
      if (!frmZAVCredits) return;
      seen = frmZAVCredits->Window()->isVisible();
      Click(frmZAVCredits->OKButton->Widget());
    });
    form_->sbtnAbout->Click();
    Expect(seen, "About", "the box did not show");
    Expect(frmZAVCredits == nullptr, "About", "the box was not freed");
  }

#if VONDREL_EDITION == 32
  void TrayMouse(UINT message) {
    // Takes the place of the notification area, which reports the mouse to the icon's window with
    // the mouse message as the last argument. It is posted, not sent, so events must be processed
    // before it arrives.
    PostMessage(form_->tskZAV->Handle(), WM_USER, 0, message);
    QApplication::processEvents();
  }
  void RightClickTray() {
    // A fixed position keeps the place of the menu independent of the real pointer. It is taken
    // back right after the click, so that nothing later sees it.
    SetCursorPosOverride(POINT{300, 200});
    TrayMouse(WM_RBUTTONUP);
    SetCursorPosOverride(std::nullopt);
    QMenu* menu = form_->popTrayRight->Menu();
    Expect(menu->isVisible(), "tray menu", "a right click did not open it");
    // An open pop-up would get in the way of the next event's clicks.
    menu->close();
  }
  int otherMouse_ = 0;
#endif

  // Compares everything the user can see, and the engine's settings behind it, with the model. It
  // changes nothing, and runs after each start and after each step.
  void CheckWindow() {
    if (!form_) return;
    const Model& m = model_;
    Expect(engine::NumDice == m.dice, "dice",
           "engine has " + std::to_string(engine::NumDice) + ", expected " + std::to_string(m.dice));
    Expect(engine::Difficulty == m.difficulty, "difficulty",
           "engine has " + std::to_string(engine::Difficulty) + ", expected " + std::to_string(m.difficulty));
    ExpectText(form_->lblDice->Caption(), std::to_string(m.dice), "lblDice");
    ExpectText(form_->lblDiff->Caption(), std::to_string(m.difficulty), "lblDiff");
    // Dice beyond the last roll show "X". Before the first roll the pool is 0, so all ten do.
    for (int i = 1; i <= 10; ++i)
      ExpectText(form_->Die(i)->Caption(), i <= m.pool ? std::to_string(m.faces[i]) : "X",
                 "lblDie" + std::to_string(i));
    ExpectText(form_->lblResult->Caption(), m.result, "lblResult");

    const std::string hintsHint = m.hints ? "Turn hints off" : "Turn hints on";
    // The two items differ until the first use: the pop-up one still has its capital letters,
    // "Turn Hints Off", while the main menu's already reads "Turn hints off". Using either one
    // sets both.
    ExpectText(form_->popHints->Hint(), m.hintsUsed ? hintsHint : "Turn Hints Off", "popHints hint");
    ExpectText(form_->mnuHints->Hint(), hintsHint, "mnuHints hint");
    // The item and the Qt action behind it each hold a check mark, and both must follow the model.
    for (TMenuItem* item : {form_->popHints, form_->mnuHints})
      Expect(item->Checked() == m.hints && item->Action()->isChecked() == m.hints, item->Name() + " check mark");
    for (TMenuItem* item : {form_->popRoll, form_->mnuRoll}) {
      ExpectText(item->Hint(), "Roll the dice", item->Name() + " hint");
      Expect(!item->Checked(), item->Name() + " check mark");
    }
    Expect(Application->ShowHint() == m.hints, "Application->ShowHint");

#if VONDREL_EDITION == 16
    for (TMenuItem* item : {form_->popHide, form_->mnuHide}) {
      ExpectText(item->Caption(), m.folded ? "&Show" : "&Hide", item->Name() + " caption");
      ExpectText(item->Hint(), m.folded ? "Show the Dice" : "Hide the dice", item->Name() + " hint");
    }
    Expect(form_->Height() == (m.folded ? 73 : 317), "height", std::to_string(form_->Height()));
    const bool iconified = form_->Window()->windowState() & Qt::WindowMinimized;
    // The application's own account and the real state of the window are kept apart, so both are
    // compared.
    Expect(Application->Minimized() == m.minimized && iconified == m.minimized, "minimized",
           std::string("Application->Minimized() ") + (Application->Minimized() ? "true" : "false") + ", window " +
               (iconified ? "iconified" : "not iconified"));
    // Holds whether or not the window is iconified, because in this edition an iconified window
    // stays on the task bar.
    Expect(form_->Visible() && Application->TaskbarEntryShown(), "window", "not shown");
#else
    // All of these must hold at once. `normal` is spelled out separately and is not just the
    // opposite, so a window caught half way, say hidden but without its icon, fails both.
    const bool inTray = !form_->Visible() && !form_->Window()->isVisible() && !Application->TaskbarEntryShown() &&
                        Application->Minimized() && form_->tskZAV->Active();
    const bool normal = form_->Visible() && form_->Window()->isVisible() && Application->TaskbarEntryShown() &&
                        !Application->Minimized() && !form_->tskZAV->Active() &&
                        !(form_->Window()->windowState() & Qt::WindowMinimized);
    if (m.minimized)
      Expect(inTray, "tray",
             "expected in the tray: form " + std::string(form_->Visible() ? "visible" : "hidden") + ", icon " +
                 (form_->tskZAV->Active() ? "active" : "inactive"));
    else
      Expect(normal, "tray",
             "expected normal: form " + std::string(form_->Visible() ? "visible" : "hidden") + ", icon " +
                 (form_->tskZAV->Active() ? "active" : "inactive") + ", minimized " +
                 (Application->Minimized() ? "yes" : "no"));
    // The calls are kept over restarts. A program that quits from the tray must therefore have
    // removed its icon, or the first check of the next window fails here.
    if (!shell_.calls.empty())
      Expect(shell_.calls.back().message == (m.minimized ? NIM_ADD : NIM_DELETE), "shell",
             "last notification-area call " + std::to_string(shell_.calls.back().message));
#endif
    Expect(quitCalls_ == m.quits, "HELP_QUIT calls",
           std::to_string(quitCalls_) + " over the run, expected " + std::to_string(m.quits));
  }

  std::unique_ptr<TApplication> app_;
  RecordingHelp help_;
#if VONDREL_EDITION == 32
  RecordingShell shell_;
#endif
  TfrmZAV* form_ = nullptr;
  Model model_;
  std::optional<Failure> failure_;
  int quitCalls_ = 0;  // as the help engine counted them

 public:
  const Model& model() const { return model_; }
};

// Replays `events` on a fresh window; the first failure and where it came.
struct Outcome {
  std::optional<Failure> failure;
  // The index of the failing event; it means nothing when there is no failure.
  std::size_t at = 0;
};
// Each replay has a session of its own, so no state from the first run or from an earlier attempt
// can take part.
Outcome Replay(const std::vector<Event>& events) {
  Session s;
  for (std::size_t i = 0; i < events.size(); ++i)
    if (auto f = s.Step(events[i])) return {f, i};
  return {};
}

// Removes chunks of events, largest first, while the same check still fails.
std::vector<Event> Shrink(std::vector<Event> events, const std::string& check) {
  // On running out of time the shortest list found so far is returned, which is still a failing
  // one. The clock is read between replays, so the last of them may run over.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  // The chunk is halved after each pass: 100 events are tried in pieces of 50, 25, 12, 6, 3 and 1.
  for (std::size_t chunk = events.size() / 2; chunk >= 1; chunk /= 2) {
    // After a successful cut `start` stays where it is, since the events behind the cut have moved
    // up to it. It advances only when the chunk turned out to be needed.
    for (std::size_t start = 0; start < events.size() && events.size() > 1;) {
      if (std::chrono::steady_clock::now() > deadline) return events;
      std::vector<Event> fewer(events.begin(), events.begin() + static_cast<std::ptrdiff_t>(start));
      // The last chunk may reach past the end, so its end is held to the size of the list.
      fewer.insert(fewer.end(), events.begin() + static_cast<std::ptrdiff_t>(std::min(start + chunk, events.size())),
                   events.end());
      const Outcome o = Replay(fewer);
      // Another check failing does not count; otherwise the list could shrink towards a different
      // problem from the one being reported.
      if (o.failure && o.failure->check == check) {
        fewer.resize(o.at + 1);  // what follows the failure is not needed
        events = std::move(fewer);
      } else {
        start += chunk;
      }
    }
    if (chunk == 1) break;
  }
  return events;
}

std::vector<unsigned> SeedsFromEnvironment() {
  const char* text = std::getenv("VONDREL_RANDOM_SEEDS");
  std::istringstream in(text ? text : "1 2 3 4");
  std::vector<unsigned> seeds;
  // Reading stops at the first word that is not a number, so "5 x 7" gives only seed 5.
  for (unsigned s; in >> s;) seeds.push_back(s);
  return seeds;
}

int EventsFromEnvironment() {
  const char* text = std::getenv("VONDREL_RANDOM_EVENTS");
  // atoi gives 0 for text that is no number, and the test refuses anything below 1.
  return text ? std::atoi(text) : 25000;
}

// The offscreen platform says on every minimize that it cannot raise a
// window; a run's worth of those would bury the report.
QtMessageHandler g_nextHandler = nullptr;
void QuietOffscreen(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (message.startsWith("This plugin does not support")) return;
  if (g_nextHandler)
    g_nextHandler(type, context, message);
  else
    std::fprintf(stderr, "%s\n", qPrintable(message));
}

}  // namespace

TEST(RandomEvents, TheWindowFollowsTheModelEventAfterEvent) {
  g_nextHandler = qInstallMessageHandler(QuietOffscreen);
  const int perSeed = EventsFromEnvironment();
  ASSERT_GT(perSeed, 0);
  long total = 0;
  QElapsedTimer clock;
  clock.start();
  for (unsigned seed : SeedsFromEnvironment()) {
    // A generator of its own for each seed, so one seed can be run again without the others.
    std::mt19937 rng(seed);
    std::vector<Event> events;
    events.reserve(static_cast<std::size_t>(perSeed));
    Session session;
    QElapsedTimer seedClock;
    seedClock.start();
    std::optional<Failure> failure;
    for (int i = 0; i < perSeed && !failure; ++i) {
      // The draw depends on the model as the last step left it, so events cannot be drawn ahead.
      // They are recorded instead, which also gives the replay its list.
      events.push_back(Draw(rng, session.model()));
      failure = session.Step(events.back());
    }
    total += static_cast<long>(events.size());
    int counts[static_cast<int>(Ev::Count)] = {};
    for (const Event& e : events) ++counts[static_cast<int>(e.kind)];
    std::string mix;
    for (int k = 0; k < static_cast<int>(Ev::Count); ++k)
      if (counts[k]) mix += std::string(mix.empty() ? "" : ", ") + kEventNames[k] + " " + std::to_string(counts[k]);
    const double seconds = static_cast<double>(seedClock.elapsed()) / 1000.0;
    std::printf("[ random  ] edition %d, seed %u: %zu events in %.1f s, %.0f events/s, %d quit requests\n",
                edition::kBits, seed, events.size(), seconds, static_cast<double>(events.size()) / seconds,
                session.model().quits);
    std::printf("[ random  ]   %s\n", mix.c_str());
    if (!failure) continue;

    std::ostringstream report;
    report << "seed " << seed << ": after event " << events.size() << " (" << Describe(events.back())
           << "): " << failure->check << ": " << failure->detail << "\n";
    // The whole list is tried on a fresh window first. Shrinking makes sense only if the failure
    // comes back there under the same check.
    const Outcome again = Replay(events);
    if (!again.failure || again.failure->check != failure->check) {
      report << "does not fail the same way on a fresh window; the whole run of " << events.size()
             << " events is the shortest known\n";
    } else {
      const std::vector<Event> shortest = Shrink(events, failure->check);
      // Run once more for its own detail, since the values seen after the short list can differ
      // from those of the long run.
      const Outcome last = Replay(shortest);
      report << "a fresh window shows it after these " << shortest.size() << " events:\n";
      for (std::size_t i = 0; i < shortest.size(); ++i)
        report << "  " << i + 1 << ". " << Describe(shortest[i]) << "\n";
      if (last.failure) report << "then " << last.failure->check << ": " << last.failure->detail << "\n";
    }
    // Does not end the test, so the remaining seeds still run and report.
    ADD_FAILURE() << report.str();
  }
  const double seconds = static_cast<double>(clock.elapsed()) / 1000.0;
  std::printf("[ random  ] edition %d: %ld events in %.1f s, %.0f events/s\n", edition::kBits, total, seconds,
              static_cast<double>(total) / seconds);
  qInstallMessageHandler(g_nextHandler);
}
