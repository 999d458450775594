#include "platform/classlib/Forms.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QMenuBar>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <cstdio>

#include "platform/classlib/Menus.h"
#include "platform/classlib/StdCtrls.h"
#include "platform/components/FormBuilder.h"
#include "platform/shell/FontStart.h"
#include "platform/shell/FrameRequest.h"
#include "platform/shell/Placement.h"
#include "platform/shell/WindowIcon.h"

// ------------------------------------------------------------- FormWindow

class FormWindow : public QWidget {
 public:
  explicit FormWindow(TForm* form) : form_(form) {}

 protected:
  // The window manager's close (close box, Alt+F4) is the form's Close; once
  // the program is ending, windows close without asking again.
  void closeEvent(QCloseEvent* event) override {
    if (TFormHost* host = form_->Host(); host && host->Terminated()) {
      event->accept();
      return;
    }
    event->ignore();
    form_->Close();
  }
  void changeEvent(QEvent* event) override {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange)
      form_->WindowStateChanged(static_cast<QWindowStateChangeEvent*>(event)->oldState());
  }
  bool event(QEvent* event) override {
    const bool handled = QWidget::event(event);
    // The desktop's theme changed: the system colours with it.
    if (event->type() == QEvent::ApplicationPaletteChange) form_->SystemColorsChanged();
    return handled;
  }
  void moveEvent(QMoveEvent* event) override {
    QWidget::moveEvent(event);
    NoteSeen(event);
    form_->NoteMovedByOthers();
  }
  void resizeEvent(QResizeEvent* event) override {
    QWidget::resizeEvent(event);
    NoteSeen(event);
    form_->NoteRestoredByOthers();
    // Checked once the window manager's news of a maximize has arrived too.
    if (form_->borderStyle_ == TFormBorderStyle::bsSingle)
      QMetaObject::invokeMethod(
          this, [this] { form_->SizeChangedByOthers(); }, Qt::QueuedConnection);
    const int menuHeight = form_->menuBar_ ? form_->menuBar_->height() : 0;
    if (form_->menuBar_) form_->menuBar_->setGeometry(0, 0, width(), menuHeight);
    form_->client_->setGeometry(0, menuHeight, width(), height() - menuHeight);
    form_->AlignControls();
  }

 private:
  // Where the window system says the window is; our own moves tell only what
  // was asked.
  void NoteSeen(const QEvent* event) {
    if (!event->spontaneous()) return;
    form_->placeSeen_ = windowHandle() ? windowHandle()->geometry() : geometry();
    if (event->type() == QEvent::Resize) form_->sizeAsks_ = 0;
  }
  TForm* form_;
};

// ------------------------------------------------------------------- TForm

namespace {
// How often, and how many times, a fixed window asks again for its size.
constexpr int kSizeAskEvery = 200;  // milliseconds
constexpr int kSizeAsks = 10;
}  // namespace

TForm::TForm(TComponent* owner) : TWinControl(owner, new FormWindow(this)) {
  client_ = new QWidget(Widget());
  client_->setAutoFillBackground(true);
  SetColor(clBtnFace);
  ColorChanged();
  TControl::SetVisible(false);
}

TForm::~TForm() {
  // The components go first, while the window they live in still exists.
  DestroyComponents();
}

bool TForm::Load(ReadError& error) {
  const QString resource = QString::fromStdString(DescriptionResource());
  const QFileInfo info(resource);
  const std::string source = info.fileName().toStdString();
  QFile file(resource);
  if (!file.open(QIODevice::ReadOnly)) {
    error = ReadError{source, 0, "cannot read the form description: " + file.errorString().toStdString()};
    return false;
  }
  const QByteArray text = file.readAll();
  FormObject description;
  if (!ParseFormDescription(std::string_view(text.constData(), text.size()), source, description, error)) return false;
  TPublished table;
  Publish(table);
  const FormTarget target{*this, ClassName(), "TForm", table, info.path().toStdString()};
  TLabel::HoldSizing();
  loading_ = true;
  const bool built = BuildForm(target, description, source, error);
  loading_ = false;
  // From here on text is measured.
  AwaitFontConfiguration();
  TLabel::ReleaseSizing();
  if (!built) return false;
  // The window manager works out the frame while the form finishes. A
  // dialog's frame depends on its fixed size, so it is asked once sized.
  const bool askAhead = position_ == TPosition::poScreenCenter;
  if (askAhead && borderStyle_ != TFormBorderStyle::bsDialog) AskFrameAhead(Window());
  ScaleToScreen();
  laidOutClientHeight_ = clientHeight_;
  UpdateWindowSize();
  Loaded();
  if (OnCreate) OnCreate(this);
  if (askAhead && borderStyle_ == TFormBorderStyle::bsDialog) AskFrameAhead(Window());
  return true;
}

TFormHost* TForm::Host() const {
  for (TComponent* c = Owner(); c; c = c->Owner())
    if (auto* host = dynamic_cast<TFormHost*>(c)) return host;
  return nullptr;
}

void ReportFormError(const TForm& form, const ReadError& error) {
  const TFormHost* host = form.Host();
  const std::string title = host ? host->Title() : std::string("vondrel");
  std::fprintf(stderr, "%s: a window cannot be built: %s\n", title.c_str(), error.Message().c_str());
}

void TForm::SetCaption(const std::string& caption) {
  if (caption == caption_) return;
  caption_ = caption;
  Window()->setWindowTitle(QString::fromStdString(caption));
  SetIconName(Window(), QString::fromStdString(caption));
}

void TForm::SetClientWidth(int width) {
  if (width == clientWidth_) return;
  clientWidth_ = width;
  DesignedSizeChanged();
}

void TForm::SetClientHeight(int height) {
  if (height == clientHeight_) return;
  clientHeight_ = height;
  DesignedSizeChanged();
}

int TForm::Height() const { return MulDiv(clientHeight_, scaleD_, scaleM_) + kDesignedNonClientHeight; }

void TForm::SetHeight(int height) { SetClientHeight(Scaled(std::max(0, height - kDesignedNonClientHeight))); }

// As the class library did: the fonts' pixel heights go with the screen's
// resolution, the places and sizes with the height of the form font's line.
// On the resolution laid out for, nothing moves.
void TForm::ScaleToScreen() {
  const int ppi = ScreenPixelsPerInch();
  if (pixelsPerInch_ <= 0 || textHeight_ <= 0 || ppi == pixelsPerInch_) return;
  ScaleFonts(ppi, pixelsPerInch_);
  const int textHeight = QFontMetrics(Font().ToQFont()).height();
  if (textHeight == textHeight_) return;
  ChangeScale(textHeight, textHeight_);
  scaleM_ = textHeight;
  scaleD_ = textHeight_;
}

void TForm::ChangeScale(int m, int d) {
  SetClientWidth(MulDiv(clientWidth_, m, d));
  SetClientHeight(MulDiv(clientHeight_, m, d));
  for (TControl* child : Controls()) child->ChangeScale(m, d);
}

void TForm::SetBorderStyle(TFormBorderStyle style) {
  borderStyle_ = style;
  // The hints count only with CustomizeWindowHint: a dialog frame has no
  // minimize or maximize box.
  const Qt::WindowFlags frame =
      Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
  Qt::WindowFlags flags = Qt::Dialog | frame;
  if (style != TFormBorderStyle::bsDialog)
    flags = Qt::Window | frame | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint;
  Window()->setWindowFlags(flags);
  UpdateWindowSize();
}

void TForm::SetMenu(TMainMenu* menu) {
  if (menu == menu_) return;
  menu_ = menu;
  if (!menuBar_) {
    menuBar_ = new QMenuBar(Window());
    menuBar_->setNativeMenuBar(false);
    // The menu bar is the desktop's, not the form's: it keeps the regular face.
    menuBar_->setFont(ScreenFont().ToQFont());
  }
  menu->AttachTo(menuBar_);
  UpdateWindowSize();
}

void TForm::ColorChanged() {
  if (!client_) return;
  QPalette pal = client_->palette();
  pal.setColor(QPalette::Window, ToQColor(Color()));
  client_->setPalette(pal);
}

void TForm::UpdateWindowSize(bool resize) {
  if (loading_) return;
  // Folded while maximized, the window keeps the maximized width.
  const int width = strip_.isNull() ? clientWidth_ : strip_.width();
  int menuHeight = 0;
  if (menuBar_) {
    menuHeight = menuBar_->heightForWidth(width);
    if (menuHeight <= 0) menuHeight = menuBar_->sizeHint().height();
    menuBar_->setGeometry(0, 0, width, menuHeight);
  }
  const QSize size(width, menuHeight + clientHeight_);
  QWidget* window = Window();
  switch (borderStyle_) {
    case TFormBorderStyle::bsSizeable: window->resize(size); break;
    case TFormBorderStyle::bsDialog: window->setFixedSize(size); break;
    case TFormBorderStyle::bsSingle:
      // The window manager may maximize the window, so it may resize it; a
      // size the user drags it to is put back (SizeChangedByOthers).
      window->setMinimumSize(size);
      window->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
      if (window->isMaximized()) return;  // the resize event lays out the controls
      if (!strip_.isNull()) {
        PlaceStrip(size);
      } else if (resize && window->size() != size) {
        window->resize(size);
      }
      break;
  }
  client_->setGeometry(0, menuHeight, width, clientHeight_);
  AlignControls();
}

// A fixed window that is neither maximized nor becoming so has the designed
// size: a size the user dragged its edges to is put back.
void TForm::SizeChangedByOthers() {
  if (loading_ || Window()->windowState() & (Qt::WindowMaximized | Qt::WindowMinimized)) return;
  if (restoring_) {
    PlaceRestored();
    return;
  }
  const QSize designed = Window()->minimumSize();
  // (By the size the window system last told: a size asked for shows at once.)
  const QSize seen = placeSeen_.isValid() ? placeSeen_.size() : Window()->size();
  if (seen == designed || (Window()->size() == designed && !placeSeen_.isValid())) return;
  // The strip stays where the maximized window was, whatever place the
  // window manager gives back on the way out of the maximized state.
  if (!strip_.isNull()) {
    PlaceStrip(designed);
    return;
  }
  if (QWindow* native = Window()->windowHandle())
    native->resize(designed);
  else
    Window()->resize(designed);
  // A window manager takes no size from the program while the user drags an
  // edge (metacity): asked again, a few times after the last size it gave.
  if (sizeAsks_++ < kSizeAsks) QTimer::singleShot(kSizeAskEvery, Window(), [this] { SizeChangedByOthers(); });
}

void TForm::PlaceStrip(QSize size) {
  const QRect place(strip_.topLeft(), size);
  if (Window()->geometry() != place) Window()->setGeometry(place);
}

// A new designed size of a maximized fixed window keeps it maximized, or
// folds it to a strip (MaximizedHeightChanged); other windows take it
// unmaximized.
void TForm::DesignedSizeChanged() {
  if (borderStyle_ == TFormBorderStyle::bsSingle && !loading_ && (Window()->isMaximized() || !strip_.isNull())) {
    MaximizedHeightChanged();
    return;
  }
  if (!Window()->isMaximized()) {
    UpdateWindowSize();
    return;
  }
  // The window manager puts the window back first; the new size follows
  // once the window is back in its place (SizeChangedByOthers).
  Window()->showNormal();
  UpdateWindowSize(false);
}

// A fixed window made shorter than its layout while maximized (folded) keeps
// the maximized window's left edge, top edge and width: the window manager's
// maximized state has no other height, so the window leaves it. Back at its
// full height it is maximized again, from the designed window's place, so
// that restoring it goes back there.
void TForm::MaximizedHeightChanged() {
  QWidget* window = Window();
  const bool folded = clientHeight_ < laidOutClientHeight_;
  if (folded && strip_.isNull()) {
    strip_ = window->geometry();
    stripSeen_.reset();
    // (The toolkit's normal geometry may be the maximized one: some window
    // managers (xfwm4) move and size a window before they say it is maximized.)
    normalPlace_ = designedPlace_.isValid() ? designedPlace_ : window->normalGeometry();
    window->showNormal();
  } else if (!folded && !strip_.isNull()) {
    strip_ = QRect();
    // Some window managers (xfwm4) take the strip's place, not this one, for
    // where the window goes back to: the place is kept for that restore
    // (StripMaximizedByOthers), as when the strip is maximized by others.
    stripPlace_ = window->geometry().topLeft();
    UpdateWindowSize(false);
    if (normalPlace_.isValid()) window->setGeometry(QRect(normalPlace_.topLeft(), window->minimumSize()));
    window->showMaximized();
    return;
  } else if (!folded && strip_.isNull() && window->isMaximized()) {
    // Unfolded while the user has the folded window maximized: the window
    // manager would restore it to the folded size, which the designed size
    // then forbids (xfwm4 refuses to restore it at all). It leaves the
    // maximized state still folded, takes the designed size and place and is
    // maximized again from there.
    const QPoint place = normalPlace_.isValid() ? normalPlace_.topLeft() : designedPlace_.topLeft();
    window->showNormal();
    UpdateWindowSize(false);
    window->setGeometry(QRect(place, window->minimumSize()));
    window->showMaximized();
    return;
  }
  UpdateWindowSize(false);
}

void TForm::PlaceOnScreen() {
  if (position_ != TPosition::poScreenCenter) return;
  // Centred on the monitor of the form it opens from: its owner, else the
  // main form; the main form itself on the primary monitor. A window not
  // framed yet takes the main form's frame as its guess.
  const TFormHost* host = Host();
  TForm* main = host ? host->MainForm() : nullptr;
  TForm* from = dynamic_cast<TForm*>(Owner());
  if (!from && main != this) from = main;
  CentreOnScreen(Window(), from ? from->Window() : nullptr, main ? FrameOf(main->Window()) : QMargins(),
                 [this] { LoadFontsOf(Window()); });
}

namespace {
// The first control, in tab order, that takes the focus.
TWinControl* FirstTabStop(TWinControl* parent) {
  std::vector<TWinControl*> windowed;
  for (TControl* c : parent->Controls())
    if (auto* w = dynamic_cast<TWinControl*>(c); w && w->Visible() && w->Enabled()) windowed.push_back(w);
  std::stable_sort(windowed.begin(), windowed.end(),
                   [](TWinControl* a, TWinControl* b) { return a->TabOrder() < b->TabOrder(); });
  for (TWinControl* w : windowed) {
    if (w->TabStop()) return w;
    if (TWinControl* inner = FirstTabStop(w)) return inner;
  }
  return nullptr;
}
}  // namespace

void TForm::Show() {
  if (!formVisible_) {
    formVisible_ = true;
    if (OnShow) OnShow(this);
  }
  // Centred when first shown, and a modal box each time it opens.
  if (!shownBefore_ || inModal_) {
    shownBefore_ = true;
    PlaceOnScreen();
  }
  // Iconified, the window goes by its caption too (its native window exists from here).
  Window()->winId();
  SetIconName(Window(), QString::fromStdString(caption_));
  if (Window()->windowState() & Qt::WindowMinimized)
    Window()->showNormal();
  else
    Window()->show();
  Window()->raise();
  Window()->activateWindow();
  TWinControl* focus = activeControl_ ? activeControl_ : FirstTabStop(this);
  if (focus && !Window()->focusWidget()) focus->SetFocus();
}

void TForm::Hide() {
  formVisible_ = false;
  Window()->hide();
}

bool TForm::CloseQuery() {
  bool canClose = true;
  if (OnCloseQuery) OnCloseQuery(this, canClose);
  return canClose;
}

void TForm::Close() {
  if (!CloseQuery()) return;
  if (inModal_) {
    SetModalResult(mrCancel);
  } else if (TFormHost* host = Host(); host && host->MainForm() == this) {
    host->Terminate();
  } else {
    Hide();
  }
}

void TForm::WindowStateChanged(Qt::WindowStates old) {
  // Into or out of the maximized state: the window manager puts the window
  // back where and as large as it was; a resize of ours now would move it to
  // a stale place.
  if ((Window()->windowState() ^ old) & Qt::WindowMaximized) {
    QMetaObject::invokeMethod(
        Window(), [this] { UpdateWindowSize(false); }, Qt::QueuedConnection);
    StripMaximizedByOthers(old);
  }
  TFormHost* host = Host();
  if (!host || (host->MainForm() != this && !inModal_)) return;
  // Only the user iconifies or restores a window on the screen. A window
  // taken off it (to the notification area) is withdrawn, and the window
  // manager then drops the states it kept for it: no restore of the user's.
  if (!Window()->isVisible()) return;
  const bool now = Window()->windowState() & Qt::WindowMinimized;
  const bool before = old & Qt::WindowMinimized;
  // Acted on from the event loop, once the window has finished changing:
  // the handlers may hide or show it again.
  // The window is the context: a call still queued when it goes is dropped.
  if (now && !before)
    QMetaObject::invokeMethod(
        Window(), [host] { host->Minimize(); }, Qt::QueuedConnection);
  if (!now && before)
    QMetaObject::invokeMethod(
        Window(), [host] { host->Restore(); }, Qt::QueuedConnection);
}

// The strip maximized from its title bar fills the screen, folded; restored
// from there, the window goes back to where the designed window sat. The
// window manager puts it back where the strip was, before or after our move
// (PlaceRestored), so the place is kept until both have happened, or until
// the user moves the window.
void TForm::StripMaximizedByOthers(Qt::WindowStates old) {
  const bool maximized = Window()->windowState() & Qt::WindowMaximized;
  if (maximized) {
    if (!strip_.isNull()) stripPlace_ = stripSeen_.value_or(strip_.topLeft());
    strip_ = QRect();
    if (restoring_) normalPlace_ = QRect();
    restoring_ = false;
  } else if ((old & Qt::WindowMaximized) && strip_.isNull() && normalPlace_.isValid()) {
    restoring_ = true;
    restoredByOthers_ = false;
    maximizedSize_ = Window()->size();
    QMetaObject::invokeMethod(
        Window(), [this] { PlaceRestored(); }, Qt::QueuedConnection);
  }
}

// The window manager's restore gives a size that is neither the maximized
// one nor the designed one.
void TForm::NoteRestoredByOthers() {
  const QSize size = Window()->size();
  NoteDesignedPlace();
  if (restoring_ && !Window()->isMaximized() && size != maximizedSize_ && size != Window()->minimumSize())
    restoredByOthers_ = true;
}

// The designed window seen somewhere other than where it is going and where
// the strip was: the user has moved it, and it stays there.
void TForm::NoteMovedByOthers() {
  const QRect geometry = Window()->geometry();
  NoteDesignedPlace();
  if (restoring_ && !Window()->isMaximized() && geometry.size() == Window()->minimumSize() &&
      geometry.topLeft() != normalPlace_.topLeft() && geometry.topLeft() != stripPlace_) {
    restoring_ = false;
    normalPlace_ = QRect();
  }
}

// Where the window sits unmaximized at its own size: the designed window,
// or the strip where the window manager has put it.
void TForm::NoteDesignedPlace() {
  const QWidget* window = Window();
  if (window->isMaximized()) return;
  if (strip_.isNull() && window->size() == window->minimumSize())
    designedPlace_ = window->geometry();
  else if (!strip_.isNull() && window->size() == QSize(strip_.width(), window->minimumHeight()))
    stripSeen_ = window->geometry().topLeft();
}

void TForm::PlaceRestored() {
  if (!restoring_ || Window()->windowState() & (Qt::WindowMaximized | Qt::WindowMinimized)) return;
  const QRect place(normalPlace_.topLeft(), Window()->minimumSize());
  // Where the window manager last put the window: the widget keeps the place
  // asked for, which the window manager's own restore may have overridden
  // since (metacity's, when it comes after ours).
  QWindow* native = Window()->windowHandle();
  const QRect now = placeSeen_.isValid() ? placeSeen_ : Window()->geometry();
  if (now != place) {
    if (native)
      native->setGeometry(place);
    else
      Window()->setGeometry(place);
  } else if (restoredByOthers_) {
    restoring_ = false;
    normalPlace_ = QRect();
  }
}

void TForm::SetModalResult(TModalResult result) {
  modalResult_ = result;
  if (inModal_ && result != mrNone && modalLoop_) modalLoop_->quit();
}

int TForm::ShowModal() {
  QEventLoop loop;
  modalLoop_ = &loop;
  inModal_ = true;
  modalResult_ = mrNone;
  // Kept above the form that owns it, and modal to it alone: the program's
  // other windows (the tray icon, the help viewer) still answer.
  auto* owner = dynamic_cast<TForm*>(Owner());
  Window()->setWindowModality(owner ? Qt::WindowModal : Qt::ApplicationModal);
  if (owner) {
    Window()->winId();
    if (Window()->windowHandle() && owner->Window()->windowHandle())
      Window()->windowHandle()->setTransientParent(owner->Window()->windowHandle());
  }
  // The focus goes back where it was when the box is gone, also where no
  // window manager hands it on.
  const QPointer<QWidget> focusBefore = QApplication::focusWidget();
  const QPointer<QWidget> activeBefore = QApplication::activeWindow();
  if (TFormHost* host = Host()) host->ModalShown(this, true);
  Show();
  if (activeControl_) activeControl_->SetFocus();
  if (modalResult_ == mrNone) loop.exec();
  if (TFormHost* host = Host()) host->ModalShown(this, false);
  inModal_ = false;
  modalLoop_ = nullptr;
  Hide();
  if (activeBefore && activeBefore->isVisible()) activeBefore->activateWindow();
  if (focusBefore && focusBefore->isVisible()) focusBefore->setFocus(Qt::ActiveWindowFocusReason);
  return modalResult_;
}

// ------------------------------------------------------------- class table

void RegisterFormClass() {
  // The designed place; a centred form ignores it.
  auto ignoredInt = [](TForm&, const FormValue& v, BuildContext& ctx) {
    int n = 0;
    return FormValueReader<int>::Read(v, ctx, n);
  };
  auto noScrollBar = [](TForm&, const FormValue& v, BuildContext& ctx) -> std::string {
    bool on = true;
    std::string problem = FormValueReader<bool>::Read(v, ctx, on);
    if (problem.empty() && on) return "forms here never show scroll bars";
    return problem;
  };
  RegisterClass<TForm>("TForm", "TWinControl")
      .Property("Caption", &TForm::SetCaption)
      .Property("ClientWidth", &TForm::SetClientWidth)
      .Property("ClientHeight", &TForm::SetClientHeight)
      .Custom<TForm>("Left", ignoredInt)
      .Custom<TForm>("Top", ignoredInt)
      .Property("PixelsPerInch", &TForm::SetPixelsPerInch)
      .Property("TextHeight", &TForm::SetTextHeight)
      .Custom<TForm>("HorzScrollBar.Visible", noScrollBar)
      .Custom<TForm>("VertScrollBar.Visible", noScrollBar)
      .Property("BorderStyle", &TForm::SetBorderStyle)
      .Property("Position", &TForm::SetPosition)
      .Property("Menu", &TForm::SetMenu)
      .Property("PopupMenu", &TForm::SetPopupMenu)
      .Property("ActiveControl", &TForm::SetActiveControl)
      .Event("OnCreate", &TForm::OnCreate)
      .Event("OnShow", &TForm::OnShow)
      .Event("OnCloseQuery", &TForm::OnCloseQuery);
}
