#include "platform/classlib/Application.h"

#include <QApplication>
#include <QDirIterator>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPointer>
#include <QSessionManager>
#include <QTimer>
#include <QToolTip>
#include <QWindow>
#include <algorithm>
#include <future>
#include <limits>

#include "platform/classlib/Accessibility.h"
#include "platform/classlib/Buttons.h"
#include "platform/classlib/ExtCtrls.h"
#include "platform/classlib/Spin.h"
#include "platform/classlib/StdCtrls.h"
#include "platform/shell/FontStart.h"
#include "platform/shell/Signals.h"
#include "platform/shell/WindowIcon.h"

TApplication* Application = nullptr;

void RegisterClassLibrary() {
  RegisterControlClasses();
  RegisterStdControlClasses();
  RegisterExtControlClasses();
  RegisterButtonClasses();
  RegisterSpinClasses();
  RegisterMenuClasses();
  RegisterFormClass();
}

// ------------------------------------------------------------ TApplication

namespace {
// The sizes of the program's main icon that the first sight of the window
// needs: the window manager's title bar and the task bar draw no larger.
constexpr int kFirstIconSize = 32;

// The files of the program's main icon in its MAINICON resource folder,
// each named by its size, for the sizes above `smallest` up to `largest`:
// window lists and task switchers pick a sharp one.
QStringList MainIconFiles(int smallest, int largest) {
  QStringList files;
  for (QDirIterator it(":/MAINICON"); it.hasNext();) {
    const QString file = it.next();
    const int size = QFileInfo(file).baseName().toInt();
    if (size > smallest && size <= largest) files.push_back(file);
  }
  return files;
}

// The main icon's sizes up to `largest`, decoded.
std::vector<QImage> MainIconImages(int largest) {
  std::vector<QImage> images;
  for (const QString& file : MainIconFiles(0, largest)) {
    QImage image = QImageReader(file, "png").read();
    if (!image.isNull()) images.push_back(std::move(image));
  }
  return images;
}

// The first sizes, when they are being read aside.
std::shared_future<std::vector<QImage>>& FirstIconImages() {
  static std::shared_future<std::vector<QImage>> images;
  return images;
}

QIcon MainIcon(int largest) {
  std::shared_future<std::vector<QImage>>& first = FirstIconImages();
  const std::vector<QImage> images = largest == kFirstIconSize && first.valid() ? first.get() : MainIconImages(largest);
  QIcon icon;
  for (const QImage& image : images) icon.addPixmap(QPixmap::fromImage(image));
  return icon;
}

// Paints `window` into a picture nobody sees. The glyphs drawn and the
// pieces of the style cached on the way are kept for the window's own
// painting; the glyphs are kept per picture format, and this is the format
// of the window's pixels on an X11 display of 24 bits.
void PaintAhead(QWidget* window) {
  const qreal ratio = window->devicePixelRatioF();
  QImage picture((QSizeF(window->size()) * ratio).toSize(), QImage::Format_RGB32);
  if (picture.isNull()) return;
  picture.setDevicePixelRatio(ratio);
  window->render(&picture);
}
}  // namespace

void ReadMainIconAside() {
  // The first reader of a picture also loads the toolkit's picture plugins,
  // which take longer than the pictures.
  auto read =
      std::make_shared<std::packaged_task<std::vector<QImage>()>>([] { return MainIconImages(kFirstIconSize); });
  FirstIconImages() = read->get_future().share();
  DoAside([read] { (*read)(); });
}

class TApplication::EventFilter : public QObject {
 public:
  explicit EventFilter(TApplication* app) : app_(app) {}
  bool eventFilter(QObject* target, QEvent* event) override { return app_->HandleEvent(target, event); }

 private:
  TApplication* app_;
};

TApplication::TApplication(TPlatformFlavour flavour) : TComponent(nullptr), flavour_(flavour) {
  Application = this;
  RegisterClassLibrary();
  InstallAccessibility();
  InstallFontSubstitutes();
  // Menus and tips use the forms' own face, regular: the classic look, and
  // one font family to load rather than two.
  QApplication::setFont(ScreenFont().ToQFont());
  ConnectSessionBusAside();
  LoadFontListAside();
  QApplication::setWindowIcon(MainIcon(kFirstIconSize));
  handle_ = AllocateHWnd(this);
  filter_ = new EventFilter(this);
  qApp->installEventFilter(filter_);
  // Logging off asks the main form too; its answer decides whether the
  // session may end.
  QObject::connect(qApp, &QGuiApplication::commitDataRequest, filter_, [this](QSessionManager& session) {
    if (!QueryEndSession()) session.cancel();
  });
  // Told to end by a signal (a shutdown, Ctrl+C, the terminal closing): the
  // same as the session ending, so the program ends as from File > Exit.
  OnTerminationSignal([this] { QueryEndSession(); });
}

bool TApplication::QueryEndSession() {
  if (terminated_) return true;
  if (mainForm_ && !mainForm_->CloseQuery()) return false;
  // Agreed: the program ends now, so that the session's closing of its
  // windows finds nothing left to ask.
  Terminate();
  return true;
}

TApplication::~TApplication() {
  // What this object handed to the start-up thread uses the toolkit, which
  // may go next: a program can end before its form has waited for it.
  AwaitFontConfiguration();
  AwaitSessionBus();
  OnTerminationSignal({});
  qApp->removeEventFilter(filter_);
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

bool TApplication::AdoptForm(TForm* form) {
  ReadError error;
  if (!form->Load(error)) {
    ReportFormError(*form, error);
    delete form;
    exitCode_ = 1;
    terminated_ = true;
    return false;
  }
  if (!mainForm_) mainForm_ = form;
  return true;
}

void TApplication::Run() {
  if (terminated_ || !mainForm_) return;
  mainForm_->Show();
  // The window manager takes a few milliseconds to frame and map the window:
  // time to draw its text's glyphs and the style's pieces once, so that its
  // first painting finds them drawn.
  paintingAhead_ = true;
  PaintAhead(mainForm_->Window());
  paintingAhead_ = false;
  running_ = true;
  QApplication::exec();
  running_ = false;
}

void TApplication::Terminate() {
  terminated_ = true;
  // Only the loops end, a modal box's with the rest: quit() would close
  // every window once more, and each form would ask its close query again.
  if (running_) QCoreApplication::exit(exitCode_);
}

void TApplication::SetHint(const std::string& hint) {
  if (hint == hint_) return;
  hint_ = hint;
  if (OnHint) OnHint(this);
}

void TApplication::SetShowHint(bool on) {
  if (on == showHint_) return;
  showHint_ = on;
  if (!on) QToolTip::hideText();
}

bool TApplication::HelpCommand(std::uint16_t command, HelpData data) {
  if (helpFile_.empty()) return false;
  const HWND owner = mainForm_ ? mainForm_->Handle() : 0;
  return WinHelp(owner, helpFile_, command, data);
}

bool TApplication::HelpContext(int context) { return HelpCommand(HELP_CONTEXT, context); }

void TApplication::Minimize() {
  if (minimized_) return;
  minimized_ = true;
  if (mainForm_ && mainForm_->Window()->isVisible() && !(mainForm_->Window()->windowState() & Qt::WindowMinimized))
    mainForm_->Window()->showMinimized();
  // A modal box open over the program goes with it, and comes back with it.
  boxesAwaitMainForm_ = false;
  for (TForm* box : modalForms_) box->Window()->hide();
  if (OnMinimize) OnMinimize(this);
}

namespace {
// Activates `box` again once `under` is on the screen: a window manager
// gives the focus to windows in the order they map (metacity), and the box
// may map before the window it is modal to.
class ActivateWhenExposed : public QObject {
 public:
  ActivateWhenExposed(QWidget* box, QWindow* under) : QObject(under), box_(box) { under->installEventFilter(this); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Expose && static_cast<QWindow*>(watched)->isExposed()) {
      if (box_ && box_->isVisible()) {
        box_->raise();
        box_->activateWindow();
      }
      deleteLater();
      watched->removeEventFilter(this);
    }
    return false;
  }

 private:
  QPointer<QWidget> box_;
};

void ActivateOnceShown(QWidget* box, QWidget* under) {
  QWindow* native = under->windowHandle();
  if (!native) return;
  if (native->isExposed()) return;
  new ActivateWhenExposed(box, native);
}
}  // namespace

void TApplication::Restore() {
  if (!minimized_) return;
  minimized_ = false;
  if (mainForm_ && mainForm_->Window()->isVisible()) {
    mainForm_->Window()->showNormal();
    mainForm_->Window()->raise();
    mainForm_->Window()->activateWindow();
  }
  if (OnRestore) OnRestore(this);
  // The toolkit still counts the box it hid as the window with the focus, so
  // the focus coming back to that box would go unseen, and no control of it
  // would have the focus. The boxes come back as they first opened: once the
  // main form is active, over it.
  QWidget* main = mainForm_ ? mainForm_->Window() : nullptr;
  const QWindow* focusWindow = QGuiApplication::focusWindow();
  const bool staleFocus = std::any_of(modalForms_.begin(), modalForms_.end(), [&](TForm* box) {
    return focusWindow && box->Window()->windowHandle() == focusWindow;
  });
  if (staleFocus && main && main->isVisible() && !main->isActiveWindow())
    boxesAwaitMainForm_ = true;
  else
    ShowModalForms();
}

void TApplication::ShowModalForms() {
  boxesAwaitMainForm_ = false;
  for (TForm* box : modalForms_) {
    box->Window()->showNormal();
    box->Window()->raise();
    box->Window()->activateWindow();
  }
  if (!modalForms_.empty() && mainForm_) ActivateOnceShown(modalForms_.back()->Window(), mainForm_->Window());
}

void TApplication::ModalShown(TForm* box, bool shown) {
  if (shown)
    modalForms_.push_back(box);
  else
    modalForms_.erase(std::remove(modalForms_.begin(), modalForms_.end(), box), modalForms_.end());
}

HWND TApplication::Handle() { return handle_; }

void TApplication::SetTaskbarEntryShown(bool shown) {
  taskbarEntry_ = shown;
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
  SetHint(menu && menu->IsPopup() ? item->Hint() : GetLongHint(item->Hint()));
}

void TApplication::MenuClosed() { SetHint({}); }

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
TForm* FormOf(const QWidget* widget) {
  if (!widget) return nullptr;
  return dynamic_cast<TForm*>(TControl::FromWidget(widget->window()));
}

bool IsMenuWidget(const QObject* o) { return qobject_cast<const QMenu*>(o) || qobject_cast<const QMenuBar*>(o); }

// A menu bar that took the keyboard (Alt, an access key) gives it back to
// the control that had it, as Escape there does.
void LeaveMenuBar() {
  auto* bar = qobject_cast<QMenuBar*>(QApplication::focusWidget());
  if (!bar) return;
  QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QCoreApplication::sendEvent(bar, &escape);
}
}  // namespace

bool TApplication::HandleEvent(QObject* target, QEvent* event) {
  auto* widget = qobject_cast<QWidget*>(target);
  switch (event->type()) {
    case QEvent::KeyPress: {
      auto* key = static_cast<QKeyEvent*>(event);
      if (key->key() == Qt::Key_F1 && key->modifiers() == Qt::NoModifier) return HandleF1();
      // Shift+F10 is the context-menu key's twin.
      if (key->key() == Qt::Key_F10 && key->modifiers() == Qt::ShiftModifier && flavour_ == TPlatformFlavour::Win32 &&
          widget && !IsMenuWidget(widget) && FormOf(widget)) {
        HandleKeyboardContextMenu();
        return true;
      }
      return false;
    }
    case QEvent::ToolTip: return !showHint_;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (mouse->button() != Qt::RightButton || !widget || IsMenuWidget(widget) || !FormOf(widget)) return false;
      const bool opensHere = (flavour_ == TPlatformFlavour::Win16) == (event->type() == QEvent::MouseButtonPress);
      if (opensHere) HandleRightButton(widget, mouse->globalPosition().toPoint());
      return true;
    }
    case QEvent::ContextMenu: {
      if (!widget || IsMenuWidget(widget) || !FormOf(widget)) return false;
      auto* menuEvent = static_cast<QContextMenuEvent*>(event);
      if (menuEvent->reason() == QContextMenuEvent::Keyboard && flavour_ == TPlatformFlavour::Win32)
        HandleKeyboardContextMenu();
      return true;
    }
    case QEvent::Enter:
      if (widget && !IsMenuWidget(widget) && FormOf(widget) && !QApplication::activePopupWidget()) MouseOver(widget);
      return false;
    case QEvent::Leave:
      if (widget && widget->isWindow() && FormOf(widget) && !QApplication::activePopupWidget()) SetHint({});
      return false;
    case QEvent::WindowActivate:
      if (boxesAwaitMainForm_ && mainForm_ && widget == mainForm_->Window()) ShowModalForms();
      return false;
    case QEvent::Paint:
      // A window covered by its controls is not painted itself.
      if (widget) GiveLargerIconSizes(widget->window());
      return false;
    case QEvent::WinIdChange:
      // A new native window carries the first sizes only.
      if (widget) largerIconSizes_.erase(widget);
      return false;
    default: return false;
  }
}

void TApplication::GiveLargerIconSizes(QWidget* window) {
  if (largerIconsEverywhere_ || paintingAhead_) return;
  const Qt::WindowType type = window->windowType();
  if (type != Qt::Window && type != Qt::Dialog) return;
  if (!largerIconSizes_.insert(window).second) return;
  QObject::connect(window, &QObject::destroyed, filter_, [this, window] { largerIconSizes_.erase(window); });
  // Once the window has been painted, so that the user sees it first; the
  // window manager takes the sizes as they come. Each is decoded only for
  // as long as it is sent.
  QTimer::singleShot(0, window, [this, window] {
    if (largerIconsEverywhere_ || AddIconSizes(window, MainIconFiles(kFirstIconSize, std::numeric_limits<int>::max())))
      return;
    // No X11 display: the toolkit's own window icon, every size for every
    // window.
    largerIconsEverywhere_ = true;
    QApplication::setWindowIcon(MainIcon(std::numeric_limits<int>::max()));
  });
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
  if (!form || !form->PopupMenu()) return;
  const QPoint at = focus->mapToGlobal(QPoint(0, 0));
  // Opened from the keyboard, the menu starts on its first item, as a
  // menu-bar menu does.
  form->PopupMenu()->Popup(at.x(), at.y(), true);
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
    return item->HelpContext();
  }
  for (const TMenuItem* i = item; i; i = i->Parent())
    if (i->HelpContext() != 0) return i->HelpContext();
  return 0;
}

// The context of the control with the focus, or of the first of its parents that has one.
int FocusedContext() {
  for (TControl* c = TControl::FromWidget(QApplication::focusWidget()); c; c = c->Parent())
    if (c->HelpContext() != 0) return c->HelpContext();
  return 0;
}
}  // namespace

bool TApplication::HandleF1() {
  int context = 0;
  QWidget* popup = QApplication::activePopupWidget();
  if (auto* menu = qobject_cast<QMenu*>(popup)) {
    if (const TMenuItem* item = TMenuItem::FromAction(menu->activeAction())) context = MenuItemContext(item);
    // The menu closes before the help shows, so it never floats above it.
    while (QWidget* open = QApplication::activePopupWidget()) open->close();
    LeaveMenuBar();
  } else if (popup) {
    return false;
  } else if (auto* bar = qobject_cast<QMenuBar*>(QApplication::focusWidget())) {
    // The menu bar holds the keyboard with no menu open (a tap of Alt, or
    // Escape out of a menu): help on its highlighted menu, else on the
    // window, and the keyboard goes back to the control that had it.
    if (const TMenuItem* item = TMenuItem::FromAction(bar->activeAction())) context = MenuItemContext(item);
    LeaveMenuBar();
    if (context == 0) context = FocusedContext();
  } else {
    context = FocusedContext();
  }
  if (context != 0) HelpContext(context);
  return true;
}

BOOL TApplication::ShowWindowCommand(int command) {
  const BOOL wasShown = taskbarEntry_ ? TRUE : FALSE;
  SetTaskbarEntryShown(command != SW_HIDE);
  return wasShown;
}
