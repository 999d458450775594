/*
 * Puts forms and the application object on top of Qt. A form wraps a FormWindow that holds a menu
 * bar and a client area laid out by hand; its client size flows through UpdateWindowSize to Qt,
 * and resizes come back through resizeEvent. Load fills a form from its description, using the
 * property table registered at the end. The TApplication constructor sets the global Application
 * and registers the classes, so it comes before the first Load. The first form adopted is the main
 * form: closing it ends the program, and minimizing or restoring it does so for the application.
 * An event filter on the whole program serves hints, F1 and pop-up menus.
 */
#include "platform/Forms.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDirIterator>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QSessionManager>
#include <QToolTip>
#include <QWindow>
#include <algorithm>
#include <cstdio>

#include "platform/FormBuilder.h"
#include "platform/FormReader.h"
#include "platform/Menus.h"

// Null outside the life of the TApplication object, which is why code that may run earlier or
// later tests it first.
TApplication* Application = nullptr;

// Called by name from the TApplication constructor, so the class table is filled at a known moment
// and not during static initialisation.
void RegisterControlClasses();
void RegisterMenuClasses();
void RegisterFormClass();

// ------------------------------------------------------------- FormWindow

class FormWindow : public QWidget {
 public:
  // Runs while the TForm's base class is still being constructed, so the pointer may be stored
  // here but not used.
  explicit FormWindow(TForm* form) : form_(form) {}

 protected:
  // Qt's own closing is refused each time; TForm::Close decides whether the window is hidden, its
  // modal loop ended or the program quit.
  void closeEvent(QCloseEvent* event) override {
    event->ignore();
    form_->Close();
  }
  // The old state goes along because the form acts on the step into or out of minimized, not on
  // the state alone.
  void changeEvent(QEvent* event) override {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange)
      form_->WindowStateChanged(static_cast<QWindowStateChangeEvent*>(event)->oldState());
  }
  // The frame is known only once the window manager has framed the window;
  // a centred form is placed again then, frame included.
  void moveEvent(QMoveEvent* event) override {
    QWidget::moveEvent(event);
    // The flag stays set while there is no native window or the frame is still unknown, so a later
    // move event tries again.
    if (!recentre || !windowHandle()) return;
    const QMargins frame = windowHandle()->frameMargins();
    if (frame.isNull()) return;
    // Cleared before move(), which can bring a further move event into this handler.
    recentre = false;
    if (QScreen* screen = this->screen()) {
      const QRect area = screen->geometry();
      const QSize outer = size().grownBy(frame);
      move(area.x() + (area.width() - outer.width()) / 2, area.y() + (area.height() - outer.height()) / 2);
    }
  }

 public:
  // Set by PlaceOnScreen when it had no frame to reckon with, and cleared by the first move event
  // that knows one.
  bool recentre = false;

 protected:
  // The menu bar keeps its height and takes the full width; the client area gets the rest. A
  // window 400 high with a 24 high bar leaves 376 for the client. Controls are aligned last,
  // against the new client size.
  void resizeEvent(QResizeEvent* event) override {
    QWidget::resizeEvent(event);
    const int menuHeight = form_->menuBar_ ? form_->menuBar_->height() : 0;
    if (form_->menuBar_) form_->menuBar_->setGeometry(0, 0, width(), menuHeight);
    form_->client_->setGeometry(0, menuHeight, width(), height() - menuHeight);
    form_->AlignControls();
  }

 private:
  TForm* form_;
};

// ------------------------------------------------------------------- TForm

TForm::TForm(TComponent* owner) : TWinControl(owner, new FormWindow(this)) {
  // The client area is a widget of its own below the menu bar, so the form's colour is painted
  // there and not behind the bar.
  client_ = new QWidget(Widget());
  client_->setAutoFillBackground(true);
  SetColor(clBtnFace);
  ColorChanged();
  // A new form starts hidden; Show() brings it up.
  TControl::SetVisible(false);
}

TForm::~TForm() {
  // The components go first, while the window they live in still exists.
  DestroyComponents();
}

// Reads, parses, builds and then runs the handlers; the first failure stops it and leaves the
// reason in `error`. A form that failed may be partly built, so it is fit only to be deleted, as
// AdoptForm does.
bool TForm::Load(std::string& error) {
  const QString resource = QString::fromStdString(DescriptionResource());
  // Messages carry the bare file name: ":/forms/main.txt" is reported as "main.txt".
  const std::string source = QFileInfo(resource).fileName().toStdString();
  QFile file(resource);
  if (!file.open(QIODevice::ReadOnly)) {
    error = source + ": cannot read the form description: " + file.errorString().toStdString();
    return false;
  }
  const QByteArray text = file.readAll();
  FormObject root;
  // The parser gets a view into `text`, not a copy, so the byte array has to stay alive through
  // this call.
  if (!ParseFormDescription(std::string_view(text.constData(), text.size()), source, root, error)) return false;
  TPublished table;
  // The handlers must be in the table before BuildForm runs, since event properties are looked up
  // there by name.
  Publish(table);
  error = BuildForm(*this, table, root, source);
  if (!error.empty()) return false;
  Loaded();
  // OnCreate is itself bound by the description, so it can run only after the build, when the
  // handler finds the components in place.
  if (OnCreate) OnCreate(this);
  return true;
}

void TForm::SetCaption(const std::string& caption) {
  if (caption == caption_) return;
  caption_ = caption;
  Window()->setWindowTitle(QString::fromStdString(caption));
}

void TForm::SetClientWidth(int width) {
  if (width == clientWidth_) return;
  clientWidth_ = width;
  UpdateWindowSize();
}

void TForm::SetClientHeight(int height) {
  if (height == clientHeight_) return;
  clientHeight_ = height;
  UpdateWindowSize();
}

// Takes a height that includes title and frame and keeps the client part. A value below
// kDesignedNonClientHeight gives 0, not a negative size.
void TForm::SetHeight(int height) {
  SetClientHeight(std::max(0, height - kDesignedNonClientHeight));
}

void TForm::SetBorderStyle(TFormBorderStyle style) {
  borderStyle_ = style;
  // The hints count only with CustomizeWindowHint: a dialog frame has no
  // minimize or maximize box.
  const Qt::WindowFlags frame =
      Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
  // bsSingle and bsSizeable get the same flags; what sets them apart is the fixed size that
  // UpdateWindowSize gives to styles other than bsSizeable.
  Qt::WindowFlags flags = Qt::Dialog | frame;
  if (style != TFormBorderStyle::bsDialog)
    flags = Qt::Window | frame | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint;
  // Qt hides a visible window when its flags change, so a style set on an open form needs a new
  // Show().
  Window()->setWindowFlags(flags);
  UpdateWindowSize();
}

void TForm::SetMenu(TMainMenu* menu) {
  if (menu == menu_) return;
  menu_ = menu;
  // The bar is made once and reused when another menu is set.
  if (!menuBar_) {
    menuBar_ = new QMenuBar(Window());
    // The bar has to lie inside the window, because its height is part of the form's layout.
    menuBar_->setNativeMenuBar(false);
    // The menu bar is the desktop's, not the form's: it keeps the regular face.
    menuBar_->setFont(TFont{}.ToQFont());
  }
  menu->AttachTo(menuBar_);
  // The window grows by the height of the bar, so the client area keeps its designed size.
  UpdateWindowSize();
}

void TForm::ColorChanged() {
  // There is nothing to colour until the constructor has made the client area.
  if (!client_) return;
  QPalette pal = client_->palette();
  pal.setColor(QPalette::Window, ToQColor(Color()));
  client_->setPalette(pal);
}

// Works outwards from the client size: a client of 400 by 300 under a 22 high menu bar makes a
// window of 400 by 322, with the client at y 22.
void TForm::UpdateWindowSize() {
  int menuHeight = 0;
  if (menuBar_) {
    // A narrow form may wrap its menu onto several rows, so the height is asked for this width;
    // the size hint stands in when the bar gives no answer.
    menuHeight = menuBar_->heightForWidth(clientWidth_);
    if (menuHeight <= 0) menuHeight = menuBar_->sizeHint().height();
    menuBar_->setGeometry(0, 0, clientWidth_, menuHeight);
  }
  const QSize size(clientWidth_, menuHeight + clientHeight_);
  // A maximized window keeps its size; the new client size stays in the fields.
  if (Window()->isMaximized()) return;
  if (borderStyle_ == TFormBorderStyle::bsSizeable) {
    Window()->resize(size);
  } else {
    // Equal minimum and maximum sizes keep the user from dragging the border.
    Window()->setFixedSize(size);
  }
  // Laid out here as well as in resizeEvent, since Qt holds back the resize event of a hidden
  // window and sends none when the size stays the same.
  client_->setGeometry(0, menuHeight, clientWidth_, clientHeight_);
  AlignControls();
}

namespace {
// Null margins mean that the frame is not known, as before the native window exists.
QMargins FrameOf(const QWidget* window) {
  return window && window->windowHandle() ? window->windowHandle()->frameMargins() : QMargins();
}
}  // namespace

void TForm::PlaceOnScreen() {
  if (position_ != TPosition::poScreenCenter) return;
  QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect area = screen->geometry();
  // The top left corner that centres the window with its frame. On a 1920 by 1080 screen at 0,0,
  // an 800 by 600 window with margins of 4 and a top of 30 is 808 by 634 outside, so it goes to
  // 556,223.
  auto frameAt = [&](const QMargins& frame) {
    const QSize outer = Window()->size().grownBy(frame);
    return QPoint(area.x() + (area.width() - outer.width()) / 2, area.y() + (area.height() - outer.height()) / 2);
  };
  // A framed window is moved by its frame. An unframed one is placed by its
  // inside, so the frame is guessed from the main form's; the first window
  // of all is placed again once its frame is known.
  if (const QMargins own = FrameOf(Window()); !own.isNull()) {
    Window()->move(frameAt(own));
    return;
  }
  const QMargins guess = Application && Application->MainForm() ? FrameOf(Application->MainForm()->Window()) : QMargins();
  // Adding the guessed left and top turns the frame's corner into the inside's: 556,223 with
  // margins 4 and 30 becomes 560,253.
  Window()->move(frameAt(guess) + QPoint(guess.left(), guess.top()));
  // Without a guess the window is centred by its inside for now, and moveEvent corrects it. The
  // cast holds because the constructor always makes a FormWindow.
  static_cast<FormWindow*>(Window())->recentre = guess.isNull();
}

namespace {
// The first control, in tab order, that takes the focus.
TWinControl* FirstTabStop(TWinControl* parent) {
  // Hidden and disabled controls are left out together with all they contain.
  std::vector<TWinControl*> windowed;
  for (TControl* c : parent->Controls())
    if (auto* w = dynamic_cast<TWinControl*>(c); w && w->Visible() && w->Enabled()) windowed.push_back(w);
  // A stable sort keeps controls with equal tab order in the sequence Controls() gives.
  std::stable_sort(windowed.begin(), windowed.end(),
                   [](TWinControl* a, TWinControl* b) { return a->TabOrder() < b->TabOrder(); });
  for (TWinControl* w : windowed) {
    if (w->TabStop()) return w;
    // Searches depth first: a panel of order 0 that is no tab stop yields its first inner edit box
    // before a button of order 1 is tried.
    if (TWinControl* inner = FirstTabStop(w)) return inner;
  }
  return nullptr;
}
}  // namespace

void TForm::Show() {
  // OnShow runs only on the step from hidden to shown, and before the window appears. The flag is
  // set first, so a Show() inside the handler does not run it again.
  if (!formVisible_) {
    formVisible_ = true;
    if (OnShow) OnShow(this);
  }
  // Centred when first shown, and a modal box each time it opens.
  if (!shownBefore_ || inModal_) {
    shownBefore_ = true;
    PlaceOnScreen();
  }
  if (Window()->windowState() & Qt::WindowMinimized)
    Window()->showNormal();
  else
    Window()->show();
  Window()->raise();
  Window()->activateWindow();
  TWinControl* focus = activeControl_ ? activeControl_ : FirstTabStop(this);
  // Qt remembers which child of a window had the focus, so a form shown again keeps the user's
  // place.
  if (focus && !Window()->focusWidget()) focus->SetFocus();
}

// Clearing the flag makes the next Show() run OnShow again.
void TForm::Hide() {
  formVisible_ = false;
  Window()->hide();
}

// A form without a handler may close. This is also asked when the session ends, so a handler can't
// assume that the form closes right after a yes.
bool TForm::CloseQuery() {
  bool canClose = true;
  if (OnCloseQuery) OnCloseQuery(this, canClose);
  return canClose;
}

// The modal case is tested first, so a form in ShowModal gives mrCancel even if it is the main
// form. Other forms are hidden, not destroyed, and can be shown again.
void TForm::Close() {
  if (!CloseQuery()) return;
  if (inModal_) {
    SetModalResult(mrCancel);
  } else if (Application && Application->MainForm() == this) {
    Application->Terminate();
  } else {
    Hide();
  }
}

void TForm::WindowStateChanged(Qt::WindowStates old) {
  if (!Application || Application->MainForm() != this) return;
  // Only the minimized bit is compared: maximized to minimized counts as a step, normal to
  // maximized does not.
  const bool now = Window()->windowState() & Qt::WindowMinimized;
  const bool before = old & Qt::WindowMinimized;
  // Acted on from the event loop, once the window has finished changing:
  // the handlers may hide or show it again.
  // The window is the context: a call still queued when it goes is dropped.
  if (now && !before) QMetaObject::invokeMethod(Window(), [] { Application->Minimize(); }, Qt::QueuedConnection);
  if (!now && before) QMetaObject::invokeMethod(Window(), [] { Application->Restore(); }, Qt::QueuedConnection);
}

// mrNone is stored but leaves the modal loop running; any other result ends it.
void TForm::SetModalResult(TModalResult result) {
  modalResult_ = result;
  if (inModal_ && result != mrNone && modalLoop_) modalLoop_->quit();
}

// Blocks in a local event loop until a result is set. modalLoop_ points to a variable on this
// stack, so it is cleared before returning.
int TForm::ShowModal() {
  QEventLoop loop;
  modalLoop_ = &loop;
  inModal_ = true;
  // A result left from the last time would end the dialog before it ran.
  modalResult_ = mrNone;
  Window()->setWindowModality(Qt::ApplicationModal);
  // Kept above the form that owns it.
  if (auto* owner = dynamic_cast<TForm*>(Owner())) {
    // Asking for the id makes Qt create the native window; until then windowHandle() is null and
    // no parent can be set.
    Window()->winId();
    if (Window()->windowHandle() && owner->Window()->windowHandle())
      Window()->windowHandle()->setTransientParent(owner->Window()->windowHandle());
  }
  Show();
  // Show() leaves an existing focus alone, whereas a modal box starts at its active control each
  // time.
  if (activeControl_) activeControl_->SetFocus();
  // An OnShow handler may already have set a result. Its quit() came before the loop ran and had
  // no effect, so entering the loop now would wait for another one.
  if (modalResult_ == mrNone) loop.exec();
  inModal_ = false;
  modalLoop_ = nullptr;
  Hide();
  return modalResult_;
}

// ------------------------------------------------------------ TApplication

namespace {
// The program's main icon: every size the program carries in its MAINICON
// resource folder, so window lists and task switchers pick a sharp one.
QIcon MainIcon() {
  QIcon icon;
  for (QDirIterator it(":/MAINICON"); it.hasNext();) icon.addFile(it.next());
  return icon;
}
}  // namespace

// A small QObject that passes events on to the application. It is also the context of the session
// connection, which ends when the filter is deleted.
class TApplication::EventFilter : public QObject {
 public:
  explicit EventFilter(TApplication* app) : app_(app) {}
  bool eventFilter(QObject* target, QEvent* event) override { return app_->HandleEvent(target, event); }

 private:
  TApplication* app_;
};

TApplication::TApplication(TPlatformFlavour flavour) : TComponent(nullptr), flavour_(flavour) {
  // Set first, so that the rest of the constructor can already reach the application through the
  // global.
  Application = this;
  RegisterControlClasses();
  RegisterMenuClasses();
  // The form class names TWinControl as its base and so is registered after the controls.
  RegisterFormClass();
  InstallFontSubstitutes();
  // Menus and tips use the forms' own face, regular: the classic look, and
  // one font family to load rather than two.
  QApplication::setFont(TFont{}.ToQFont());
  QApplication::setWindowIcon(MainIcon());
  handle_ = AllocateHWnd(this);
  filter_ = new EventFilter(this);
  qApp->installEventFilter(filter_);
  // Logging off asks the main form too; its answer decides whether the
  // session may end.
  QObject::connect(qApp, &QGuiApplication::commitDataRequest, filter_, [this](QSessionManager& session) {
    if (mainForm_ && !mainForm_->CloseQuery()) session.cancel();
  });
}

TApplication::~TApplication() {
  qApp->removeEventFilter(filter_);
  // Also drops the session connection, whose lambda holds a pointer to this object.
  delete filter_;
  // The forms' handlers go before the forms do.
  OnHint = nullptr;
  OnMinimize = nullptr;
  OnRestore = nullptr;
  DestroyComponents();
  mainForm_ = nullptr;
  DeallocateHWnd(handle_);
  if (Application == this) Application = nullptr;
}

void TApplication::SetTitle(const std::string& title) {
  title_ = title;
}

// On failure the form is deleted, so the caller must not touch it after a false answer; the exit
// code becomes 1 and Run() returns at once. The first form that loads becomes the main form.
bool TApplication::AdoptForm(TForm* form) {
  std::string error;
  if (!form->Load(error)) {
    ReportFormError(error);
    delete form;
    exitCode_ = 1;
    terminated_ = true;
    return false;
  }
  if (!mainForm_) mainForm_ = form;
  return true;
}

void ReportFormError(const std::string& error) {
  // Can be called with no application object, hence the fixed title.
  const std::string title = Application ? Application->Title() : std::string("vondrel");
  std::fprintf(stderr, "%s: a window cannot be built: %s\n", title.c_str(), error.c_str());
}

void TApplication::Run() {
  // Covers a failed load as well as a Terminate() made while the forms were being loaded.
  if (terminated_ || !mainForm_) return;
  mainForm_->Show();
  QApplication::exec();
}

void TApplication::Terminate() {
  // The flag is needed beside quit(), which does nothing before the event loop runs.
  terminated_ = true;
  QCoreApplication::quit();
}

void TApplication::SetHint(const std::string& hint) {
  // Hints are set again and again as the mouse moves, so the handler runs only when the text
  // changes, and by then Hint already holds the new text.
  if (hint == hint_) return;
  hint_ = hint;
  if (OnHint) OnHint(this);
}

void TApplication::SetShowHint(bool on) {
  if (on == showHint_) return;
  showHint_ = on;
  // Takes down a tip that is already open; HandleEvent holds back the later ones.
  if (!on) QToolTip::hideText();
}

bool TApplication::HelpCommand(std::uint16_t command, HelpData data) {
  if (helpFile_.empty()) return false;
  const HWND owner = mainForm_ ? mainForm_->Handle() : 0;
  return WinHelp(owner, helpFile_, command, data);
}

bool TApplication::HelpContext(int context) { return HelpCommand(HELP_CONTEXT, context); }

// Reached from code and from the main form's own state change. The flag goes up before
// showMinimized(), so the call which that change queues finds it set and OnMinimize runs once.
void TApplication::Minimize() {
  if (minimized_) return;
  minimized_ = true;
  if (mainForm_ && mainForm_->Window()->isVisible() && !(mainForm_->Window()->windowState() & Qt::WindowMinimized))
    mainForm_->Window()->showMinimized();
  if (OnMinimize) OnMinimize(this);
}

void TApplication::Restore() {
  if (!minimized_) return;
  minimized_ = false;
  // A hidden main form stays hidden; only OnRestore tells the program about it.
  if (mainForm_ && mainForm_->Window()->isVisible()) {
    mainForm_->Window()->showNormal();
    mainForm_->Window()->raise();
    mainForm_->Window()->activateWindow();
  }
  if (OnRestore) OnRestore(this);
}

HWND TApplication::Handle() { return handle_; }

void TApplication::SetTaskbarEntryShown(bool shown) {
  taskbarEntry_ = shown;
  // A visible main form has its own place on the task bar, so only the flag changes.
  if (!mainForm_ || mainForm_->Visible()) return;
  // A hidden main form of a minimized program is represented on the task
  // bar by its window, iconified.
  if (shown && minimized_)
    mainForm_->Window()->showMinimized();
  else if (!shown)
    mainForm_->Window()->hide();
}

void TApplication::MenuItemHighlighted(TMenuItem* item) {
  if (!item) {
    SetHint({});
    return;
  }
  TMenu* menu = item->Menu();
  // Pop-up items show their hint whole, main menu items what GetLongHint takes from it.
  SetHint(menu && menu->IsPopup() ? item->Hint() : GetLongHint(item->Hint()));
}

void TApplication::MenuClosed() { SetHint({}); }

// The nearest hint wins: a label without one shows that of the panel around it. With none up to
// the form, the old hint is cleared.
void TApplication::MouseOver(QWidget* widget) {
  for (TControl* c = TControl::FromWidget(widget); c; c = c->Parent()) {
    if (!c->Hint().empty()) {
      SetHint(GetLongHint(c->Hint()));
      return;
    }
  }
  SetHint({});
}

namespace {
// Goes by the top-level window, so it answers null for windows that are no form's.
TForm* FormOf(const QWidget* widget) {
  if (!widget) return nullptr;
  return dynamic_cast<TForm*>(TControl::FromWidget(widget->window()));
}

// A menu bar lies inside a form's window and would pass the FormOf test, so menus are told apart
// by type.
bool IsMenuWidget(const QObject* o) { return qobject_cast<const QMenu*>(o) || qobject_cast<const QMenuBar*>(o); }
}  // namespace

// Sees the events of every object in the program before their targets do; answering true keeps an
// event from its target.
bool TApplication::HandleEvent(QObject* target, QEvent* event) {
  auto* widget = qobject_cast<QWidget*>(target);
  switch (event->type()) {
    case QEvent::KeyPress: {
      auto* key = static_cast<QKeyEvent*>(event);
      if (key->key() == Qt::Key_F1 && key->modifiers() == Qt::NoModifier) return HandleF1();
      return false;
    }
    case QEvent::ToolTip:
      // With hints turned off the event is swallowed and no tip appears.
      return !showHint_;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (mouse->button() != Qt::RightButton || !widget || IsMenuWidget(widget) || !FormOf(widget)) return false;
      // True for the press under Win16 and for the release under Win32. The other half of the
      // click opens nothing but is swallowed too.
      const bool opensHere = (flavour_ == TPlatformFlavour::Win16) == (event->type() == QEvent::MouseButtonPress);
      if (opensHere) HandleRightButton(widget, mouse->globalPosition().toPoint());
      return true;
    }
    case QEvent::ContextMenu: {
      if (!widget || IsMenuWidget(widget) || !FormOf(widget)) return false;
      auto* menuEvent = static_cast<QContextMenuEvent*>(event);
      // A context menu asked for by mouse was already served by the button events, so only the
      // keyboard's is acted on. All are swallowed, which also keeps a widget's built-in menu from
      // opening.
      if (menuEvent->reason() == QContextMenuEvent::Keyboard && flavour_ == TPlatformFlavour::Win32)
        HandleKeyboardContextMenu();
      return true;
    }
    case QEvent::Enter:
      // While a menu is open the hint belongs to its highlighted item.
      if (widget && !IsMenuWidget(widget) && FormOf(widget) && !QApplication::activePopupWidget())
        MouseOver(widget);
      return false;
    case QEvent::Leave:
      // Only leaving the whole window clears the hint; between controls the next Enter replaces
      // it.
      if (widget && widget->isWindow() && FormOf(widget) && !QApplication::activePopupWidget()) SetHint({});
      return false;
    default:
      return false;
  }
}

bool TApplication::HandleRightButton(QWidget* widget, QPoint globalPos) {
  TForm* form = FormOf(widget);
  if (!form || !form->PopupMenu()) return false;
  form->PopupMenu()->Popup(globalPos.x(), globalPos.y());
  return true;
}

void TApplication::HandleKeyboardContextMenu() {
  QWidget* focus = QApplication::focusWidget();
  TForm* form = FormOf(focus);
  // Also covers the case of no focused widget, for which FormOf gives null, so `focus` can be used
  // below.
  if (!form || !form->PopupMenu()) return;
  const QPoint at = focus->mapToGlobal(QPoint(0, 0));
  form->PopupMenu()->Popup(at.x(), at.y());
}

namespace {
// The context of a highlighted menu item, or 0 when F1 should ask nothing.
int MenuItemContext(const TMenuItem* item) {
  const TMenu* menu = item->Menu();
  if (menu && menu->IsPopup()) {
    // A menu that is no form's pop-up (the tray's) answers only while one
    // of the program's forms is active.
    const bool formsMenu = Application->MainForm() && Application->MainForm()->PopupMenu() == menu;
    if (!formsMenu && !FormOf(QApplication::activeWindow())) return 0;
    // A pop-up item answers for itself alone; the parents are not asked.
    return item->HelpContext();
  }
  // Main menu items inherit: an item with context 0 under a parent with 120 gives 120.
  for (const TMenuItem* i = item; i; i = i->Parent())
    if (i->HelpContext() != 0) return i->HelpContext();
  return 0;
}
}  // namespace

// The context comes from the highlighted item of an open menu, or else from the focused control
// and its parents. The key is used up even when no context is found; only a pop-up that is no menu
// gets it.
bool TApplication::HandleF1() {
  int context = 0;
  QWidget* popup = QApplication::activePopupWidget();
  if (auto* menu = qobject_cast<QMenu*>(popup)) {
    if (const TMenuItem* item = TMenuItem::FromAction(menu->activeAction())) context = MenuItemContext(item);
    // The context is read before this, since closing the menus loses the highlighted item. The
    // loop closes submenus first, then the menus that opened them.
    if (flavour_ == TPlatformFlavour::Win16)
      while (QWidget* open = QApplication::activePopupWidget()) open->close();
  } else if (popup) {
    return false;
  } else {
    for (TControl* c = TControl::FromWidget(QApplication::focusWidget()); c; c = c->Parent())
      if (c->HelpContext() != 0) {
        context = c->HelpContext();
        break;
      }
  }
  if (context != 0) HelpContext(context);
  return true;
}

// Acts only on the application's own handle; other windows get 0 and stay as they are. Every
// command but SW_HIDE shows the entry, and the answer is whether it was shown before.
BOOL ShowWindow(HWND window, int command) {
  if (!Application || window != Application->Handle()) return 0;
  const bool wasShown = Application->TaskbarEntryShown();
  Application->SetTaskbarEntryShown(command != SW_HIDE);
  return wasShown ? 1 : 0;
}

// ------------------------------------------------------------- class table

void RegisterFormClass() {
  using namespace formvalue;
  // The value is dropped but still has to be a number, so a malformed description is reported.
  auto ignoredInt = [](TForm&, const FormValue& v, BuildContext&) {
    int n = 0;
    return Int(v, n);
  };
  // Accepts False, which is how forms behave here anyway, and refuses True.
  auto noScrollBar = [](TForm&, const FormValue& v, BuildContext&) -> std::string {
    bool on = true;
    std::string problem = Bool(v, on);
    if (problem.empty() && on) return "forms here never show scroll bars";
    return problem;
  };
  // There is no factory: the root form exists before its description is read, and Create() answers
  // null for this class.
  RegisterClass("TForm", "TWinControl", nullptr)
      .Property<TForm>("Caption", StringProperty<TForm>([](TForm& f, const std::string& s) { f.SetCaption(s); }))
      .Property<TForm>("ClientWidth", IntProperty<TForm>([](TForm& f, int n) { f.SetClientWidth(n); }))
      .Property<TForm>("ClientHeight", IntProperty<TForm>([](TForm& f, int n) { f.SetClientHeight(n); }))
      // The designed place; a centred form ignores it.
      .Property<TForm>("Left", ignoredInt)
      .Property<TForm>("Top", ignoredInt)
      .Property<TForm>("PixelsPerInch", ignoredInt)
      .Property<TForm>("TextHeight", ignoredInt)
      .Property<TForm>("HorzScrollBar.Visible", noScrollBar)
      .Property<TForm>("VertScrollBar.Visible", noScrollBar)
      .Property<TForm>("BorderStyle", [](TForm& f, const FormValue& v, BuildContext&) {
        TFormBorderStyle style{};
        std::string problem = Enum<TFormBorderStyle>(
            v, {{"bsSingle", TFormBorderStyle::bsSingle}, {"bsDialog", TFormBorderStyle::bsDialog},
                {"bsSizeable", TFormBorderStyle::bsSizeable}},
            style);
        if (problem.empty()) f.SetBorderStyle(style);
        return problem;
      })
      .Property<TForm>("Position", [](TForm& f, const FormValue& v, BuildContext&) {
        TPosition position{};
        std::string problem = Enum<TPosition>(
            v, {{"poDesigned", TPosition::poDesigned}, {"poScreenCenter", TPosition::poScreenCenter}}, position);
        if (problem.empty()) f.SetPosition(position);
        return problem;
      })
      .Property<TForm>("Menu", [](TForm& f, const FormValue& v, BuildContext& ctx) {
        // The menu may be described after this property, so Reference puts off the lookup until
        // all components exist. `f` is held by reference and must live until BuildForm has run the
        // fixups.
        return Reference<TMainMenu>(v, ctx, [&f](TMainMenu* m) { f.SetMenu(m); });
      })
      .Property<TForm>("PopupMenu", [](TForm& f, const FormValue& v, BuildContext& ctx) {
        return Reference<TPopupMenu>(v, ctx, [&f](TPopupMenu* m) { f.SetPopupMenu(m); });
      })
      .Property<TForm>("ActiveControl", [](TForm& f, const FormValue& v, BuildContext& ctx) {
        return Reference<TWinControl>(v, ctx, [&f](TWinControl* c) { f.SetActiveControl(c); });
      })
      .Property<TForm>("OnCreate", EventMember(&TForm::OnCreate))
      .Property<TForm>("OnShow", EventMember(&TForm::OnShow))
      .Property<TForm>("OnCloseQuery", EventMember(&TForm::OnCloseQuery));
}
