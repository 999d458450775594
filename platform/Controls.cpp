/*
 * Wraps Qt widgets in controls that keep their own copy of position, colour, font and hint state
 * and pass changes on to the widget. A control enters its parent through SetParent, which places
 * it, settles the stacking order and hands down font and tool tip settings; later changes of those
 * travel from parent to children too. The painted widgets hold a pointer back to their control and
 * read its state at each paint, so a change there needs a stored value and an update.
 * RegisterControlClasses ties the property names of form descriptions to the setters.
 */
#include "platform/Controls.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <algorithm>

#include "platform/FormBuilder.h"
#include "platform/Forms.h"
#include "platform/Picture.h"

namespace {
// Widget property that holds the address of the owning TControl as an integer; FromWidget turns it
// back into a pointer.
const char* const kControlProperty = "vclControl";

// Classic two-tone bevel: light on the top and left, dark on the bottom and right.
void DrawBevel(QPainter& p, QRect& r, TBevelCut cut, int width) {
  // Each pass draws a ring one pixel wide and shrinks r by it, so the caller gets back the area
  // inside the bevel. With bvNone r stays as it was. The bottom and right lines come second and so
  // take the two corners they share with the top and left lines.
  if (cut == TBevelCut::bvNone) return;
  const QColor light = ToQColor(clBtnHighlight), dark = ToQColor(clBtnShadow);
  const QColor& topLeft = cut == TBevelCut::bvRaised ? light : dark;
  const QColor& bottomRight = cut == TBevelCut::bvRaised ? dark : light;
  for (int i = 0; i < width; ++i) {
    p.setPen(topLeft);
    p.drawLine(r.left(), r.top(), r.right(), r.top());
    p.drawLine(r.left(), r.top(), r.left(), r.bottom());
    p.setPen(bottomRight);
    p.drawLine(r.left(), r.bottom(), r.right(), r.bottom());
    p.drawLine(r.right(), r.top(), r.right(), r.bottom());
    r.adjust(1, 1, -1, -1);
  }
}

// Gives the horizontal part only; callers add the vertical one.
Qt::Alignment ToQtAlignment(TAlignment a) {
  switch (a) {
    case TAlignment::taLeftJustify: return Qt::AlignLeft;
    case TAlignment::taRightJustify: return Qt::AlignRight;
    case TAlignment::taCenter: return Qt::AlignHCenter;
  }
  return Qt::AlignLeft;
}
}  // namespace

std::string GetShortHint(const std::string& hint) {
  // Only the first bar splits a hint: "Roll|Rolls the dice" has the short part "Roll" and the long
  // part "Rolls the dice". A hint without a bar serves as both.
  auto bar = hint.find('|');
  return bar == std::string::npos ? hint : hint.substr(0, bar);
}

std::string GetLongHint(const std::string& hint) {
  auto bar = hint.find('|');
  return bar == std::string::npos ? hint : hint.substr(bar + 1);
}

// ---------------------------------------------------------------- TControl

TControl::TControl(TComponent* owner, QWidget* widget) : TComponent(owner), widget_(widget) {
  widget_->setProperty(kControlProperty, QVariant::fromValue<quintptr>(reinterpret_cast<quintptr>(this)));
  widget_->setAutoFillBackground(false);
}

TControl::~TControl() {
  // The parent must forget this control before it is gone, because aligning and the font and tool
  // tip walks follow the pointers in the parent's list.
  if (parent_) parent_->RemoveControl(this);
  delete widget_.data();
}

TControl* TControl::FromWidget(const QWidget* widget) {
  // Climbs until a widget carries the property, so an inner widget without one, such as an arrow
  // of a spin button, answers with the control around it. Null when no ancestor belongs to a
  // control.
  for (const QWidget* w = widget; w; w = w->parentWidget()) {
    QVariant v = w->property(kControlProperty);
    if (v.isValid()) return reinterpret_cast<TControl*>(v.value<quintptr>());
  }
  return nullptr;
}

void TControl::SetParent(TWinControl* parent) {
  if (parent == parent_) return;
  if (parent_) parent_->RemoveControl(this);
  parent_ = parent;
  if (parent_) {
    // Qt hides a widget that gets a new parent and moves it to (0, 0), which is why the geometry
    // and the visibility are set again below. The geometry has to come before InsertControl: that
    // call may align the control, and setting the old bounds afterwards would undo it.
    widget_->setParent(parent_->ClientWidget());
    widget_->setGeometry(left_, top_, width_, height_);
    parent_->InsertControl(this);
    if (parentFont_) ParentFontChanged(parent_->Font());
    widget_->setVisible(visible_);
    UpdateToolTip();
  }
}

void TControl::SetBounds(int left, int top, int width, int height) {
  if (left == left_ && top == top_ && width == width_ && height == height_) return;
  left_ = left;
  top_ = top;
  width_ = width;
  height_ = height;
  widget_->setGeometry(left, top, width, height);
  // A new height of an aligned control moves its siblings as well. AlignControls may also overrule
  // the bounds just set, for instance the width of an alTop control.
  if (parent_ && align_ != TAlign::alNone) parent_->AlignControls();
}

void TControl::SetAlign(TAlign align) {
  if (align == align_) return;
  align_ = align;
  // Needed for a change to alNone too: the control stays where it is, but the siblings take up the
  // space it gave back.
  if (parent_) parent_->AlignControls();
}

void TControl::SetHint(const std::string& hint) {
  if (hint == hint_) return;
  hint_ = hint;
  UpdateToolTip();
}

bool TControl::ShowHint() const {
  // Climbs while each control follows its parent; the first one that does not, or that has no
  // parent, decides with its own flag.
  if (parentShowHint_ && parent_) return parent_->ShowHint();
  return showHint_;
}

void TControl::SetShowHint(bool on) {
  // Setting the flag directly cuts the tie to the parent, as SetFont does for fonts.
  parentShowHint_ = false;
  showHint_ = on;
  UpdateToolTip();
}

void TControl::SetParentShowHint(bool on) {
  parentShowHint_ = on;
  UpdateToolTip();
}

void TControl::UpdateToolTip() {
  // With hints off the tip is emptied, while the accessible name below still comes from the hint,
  // so a screen reader can name the button either way.
  const std::string tip = ShowHint() ? GetShortHint(hint_) : std::string();
  widget_->setToolTip(QString::fromStdString(tip));
  // A picture button says what it does through its hint.
  if (accessibleName_.empty() && !IsWindowed() && dynamic_cast<TLabel*>(this) == nullptr)
    widget_->setAccessibleName(QString::fromStdString(GetShortHint(hint_)));
  // Children that follow this control's ShowHint may now have a different answer, so the whole
  // subtree is worked out again.
  if (auto* win = dynamic_cast<TWinControl*>(this))
    for (TControl* child : win->Controls()) child->UpdateToolTip();
}

void TControl::SetAccessibleName(const std::string& name) {
  // Once this is not empty, UpdateToolTip no longer replaces the widget's name with the hint.
  accessibleName_ = name;
  widget_->setAccessibleName(QString::fromStdString(name));
}

void TControl::SetColor(TColor color) {
  if (color == color_) return;
  color_ = color;
  ColorChanged();
}

void TControl::ColorChanged() { widget_->update(); }

void TControl::SetFont(const TFont& font) {
  // Cleared even when the font is equal, so that a later change of the parent's font no longer
  // reaches this control.
  parentFont_ = false;
  if (font == font_) return;
  font_ = font;
  FontChanged();
}

void TControl::SetParentFont(bool on) {
  // Switching on takes over the parent's font at once; switching off keeps the current font and
  // only stops later changes.
  parentFont_ = on;
  if (on && parent_) ParentFontChanged(parent_->Font());
}

void TControl::ParentFontChanged(const TFont& font) {
  // A control with its own font ends the spread here, and its children keep what they have.
  if (!parentFont_ || font == font_) return;
  font_ = font;
  FontChanged();
}

void TControl::FontChanged() {
  widget_->setFont(font_.ToQFont());
  QPalette pal = widget_->palette();
  // Widgets draw their text with different palette roles, a label with WindowText and a push
  // button with ButtonText, so the font colour goes into all three.
  pal.setColor(QPalette::WindowText, ToQColor(font_.Color));
  pal.setColor(QPalette::ButtonText, ToQColor(font_.Color));
  pal.setColor(QPalette::Text, ToQColor(font_.Color));
  widget_->setPalette(pal);
  widget_->update();
  // Passes the font down one level; a child that takes it comes through here itself and reaches
  // the next level.
  if (auto* win = dynamic_cast<TWinControl*>(this))
    for (TControl* child : win->Controls()) child->ParentFontChanged(font_);
}

void TControl::SetVisible(bool visible) {
  if (visible == visible_) return;
  visible_ = visible;
  // Without a parent the wish is only remembered, since showing a parentless widget would open it
  // as a window of its own. SetParent applies it later.
  if (parent_) widget_->setVisible(visible);
}

void TControl::SetEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  widget_->setEnabled(enabled);
}

// ------------------------------------------------------------- TWinControl

TWinControl::TWinControl(TComponent* owner, QWidget* widget) : TControl(owner, widget) {
  // No focus by Tab or click until SetTabStop(true) allows both.
  widget->setFocusPolicy(Qt::NoFocus);
}

TWinControl::~TWinControl() {
  // The children are not destroyed here, as components belong to their owner and not to their
  // parent. Clearing parent_ keeps their destructors from calling RemoveControl on a control that
  // no longer exists.
  for (TControl* child : controls_) child->parent_ = nullptr;
  controls_.clear();
  if (handle_) DeallocateHWnd(handle_);
}

HWND TWinControl::Handle() {
  if (!handle_) {
    // The handle is made on first request, and the chain of parents gets theirs first, so a
    // control never has a handle before its parent does.
    if (Parent()) Parent()->Handle();
    handle_ = AllocateHWnd(this);
  }
  return handle_;
}

void TWinControl::WndProc(TMessage&) {}

void TWinControl::SetTabStop(bool on) {
  tabStop_ = on;
  Widget()->setFocusPolicy(on ? Qt::StrongFocus : Qt::NoFocus);
}

void TWinControl::SetFocus() { Widget()->setFocus(Qt::OtherFocusReason); }
bool TWinControl::Focused() const { return Widget()->hasFocus(); }

void TWinControl::InsertControl(TControl* control) {
  controls_.push_back(control);
  // Windowed controls lie in front of the labels on the same parent; among
  // siblings of one kind the later one lies in front.
  if (control->IsWindowed()) {
    control->Widget()->raise();
  } else {
    // With label A, button B and then label C inserted, C goes directly under B and so still lies
    // above A.
    auto firstWindowed = std::find_if(controls_.begin(), controls_.end(),
                                      [](TControl* c) { return c->IsWindowed(); });
    if (firstWindowed != controls_.end()) {
      // The lowest windowed sibling in stacking order is the first inserted.
      control->Widget()->stackUnder((*firstWindowed)->Widget());
    } else {
      control->Widget()->raise();
    }
  }
  // Has to follow the push_back, because AlignControls places only what is in the list.
  if (control->Align() != TAlign::alNone) AlignControls();
}

void TWinControl::RemoveControl(TControl* control) {
  // Changes the list only: the control's parent_ and its widget are left to the caller, and the
  // siblings are not aligned again.
  controls_.erase(std::remove(controls_.begin(), controls_.end(), control), controls_.end());
}

void TWinControl::AlignControls() {
  // Top controls are placed first, then bottom ones, then client ones, each group in order of
  // insertion. In an area of 200 by 100 with a top control 20 high and a bottom one 10 high, they
  // land at y 0 and y 90, and the client gets y 20 with height 70. Hidden controls take their
  // space as well.
  QRect area = ClientWidget()->rect();
  if (auto* panel = dynamic_cast<TPanel*>(this)) {
    // The inset is what PanelWidget paints around its inside: border 2, a raised outer bevel of
    // width 1 and no inner bevel make 3, so aligned children do not cover the frame.
    int inset = panel->BorderWidth();
    if (panel->BevelOuter() != TBevelCut::bvNone) inset += panel->BevelWidth();
    if (panel->BevelInner() != TBevelCut::bvNone) inset += panel->BevelWidth();
    area.adjust(inset, inset, -inset, -inset);
  }
  // Writes the fields directly, since SetBounds would start AlignControls again from inside its
  // own loops.
  auto place = [](TControl* c, const QRect& r) {
    c->left_ = r.x();
    c->top_ = r.y();
    c->width_ = r.width();
    c->height_ = r.height();
    c->Widget()->setGeometry(r);
  };
  for (TControl* c : controls_) {
    if (c->Align() == TAlign::alTop) {
      place(c, QRect(area.left(), area.top(), area.width(), c->Height()));
      area.setTop(area.top() + c->Height());
    }
  }
  for (TControl* c : controls_) {
    if (c->Align() == TAlign::alBottom) {
      // QRect::bottom() is the last row inside the rectangle, top + height - 1, hence the + 1.
      place(c, QRect(area.left(), area.bottom() + 1 - c->Height(), area.width(), c->Height()));
      area.setBottom(area.bottom() - c->Height());
    }
  }
  // Several alClient controls each get the full remaining area and lie on top of each other.
  for (TControl* c : controls_)
    if (c->Align() == TAlign::alClient) place(c, area);
}

// ------------------------------------------------------------------ TLabel

TLabel::TLabel(TComponent* owner) : TControl(owner, new QLabel) {
  auto* label = LabelWidget();
  // Keeps a caption such as "<b>" from being read as markup.
  label->setTextFormat(Qt::PlainText);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  // Makes Qt fill the label with the palette's Window colour, which is where ColorChanged puts the
  // control's colour.
  label->setAutoFillBackground(true);
  label->setMargin(0);
  label->setIndent(0);
  // SetColor skips an unchanged colour, so the starting colour has to be put into the palette
  // here.
  ColorChanged();
}

QLabel* TLabel::LabelWidget() const { return static_cast<QLabel*>(Widget()); }

void TLabel::SetCaption(const std::string& caption) {
  if (caption == caption_) return;
  caption_ = caption;
  // The text must be in the widget before AdjustSize, which measures it through the size hint.
  LabelWidget()->setText(QString::fromStdString(caption));
  UpdateAccessibleName();
  AdjustSize();
}

void TLabel::SetAccessibleName(const std::string& name) {
  // The base stores the plain name and writes it to the widget; the next call then replaces it
  // with name and caption together.
  TControl::SetAccessibleName(name);
  UpdateAccessibleName();
}

void TLabel::UpdateAccessibleName() {
  // With no name set, naming the label is left to Qt. Otherwise the name "Pool" and the caption
  // "5" read as "Pool: 5", and SetCaption comes here so that the value stays current.
  if (AccessibleName().empty()) return;
  Widget()->setAccessibleName(QString::fromStdString(AccessibleName() + ": " + caption_));
}

void TLabel::SetAlignment(TAlignment alignment) {
  if (alignment == alignment_) return;
  alignment_ = alignment;
  LabelWidget()->setAlignment(ToQtAlignment(alignment) | Qt::AlignTop);
}

void TLabel::SetAutoSize(bool on) {
  if (on == autoSize_) return;
  autoSize_ = on;
  AdjustSize();
}

void TLabel::SetWordWrap(bool on) {
  if (on == wordWrap_) return;
  wordWrap_ = on;
  LabelWidget()->setWordWrap(on);
}

void TLabel::FontChanged() {
  // The widget needs the new font first, as the size hint is measured with it.
  TControl::FontChanged();
  AdjustSize();
}

void TLabel::ColorChanged() {
  QPalette pal = Widget()->palette();
  pal.setColor(QPalette::Window, ToQColor(Color()));
  Widget()->setPalette(pal);
}

void TLabel::AdjustSize() {
  // The height of wrapped text depends on the width, so a wrapped label keeps the bounds it was
  // given.
  if (!autoSize_ || wordWrap_) return;
  QSize hint = LabelWidget()->sizeHint();
  // Left and top stay, so the label grows to the right and down whatever its alignment. Going
  // through SetBounds keeps the stored size right and lets an aligned label move its siblings.
  SetBounds(Left(), Top(), hint.width(), hint.height());
}

// ------------------------------------------------------------------ TPanel

class PanelWidget : public QWidget {
 public:
  // Only stores the pointer: this runs while the TPanel is still being built, before its base
  // class is, so nothing may be read from it yet.
  explicit PanelWidget(TPanel* panel) : panel_(panel) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), ToQColor(panel_->Color()));
    QRect r = rect();
    // From outside in come the outer bevel, the border space and the inner bevel, with r shrinking
    // at each step. AlignControls adds up the same widths, so a change to one needs the other.
    DrawBevel(p, r, panel_->BevelOuter(), panel_->BevelWidth());
    r.adjust(panel_->BorderWidth(), panel_->BorderWidth(), -panel_->BorderWidth(), -panel_->BorderWidth());
    DrawBevel(p, r, panel_->BevelInner(), panel_->BevelWidth());
    if (!panel_->Caption().empty()) {
      p.setPen(ToQColor(panel_->Font().Color));
      p.setFont(font());
      // r is now the area inside both bevels, so the caption is aligned within it and not within
      // the whole widget.
      p.drawText(r, ToQtAlignment(panel_->Alignment()) | Qt::AlignVCenter | Qt::TextSingleLine,
                 QString::fromStdString(panel_->Caption()));
    }
  }

 private:
  TPanel* panel_;
};

TPanel::TPanel(TComponent* owner) : TWinControl(owner, new PanelWidget(this)) {}

void TPanel::SetCaption(const std::string& caption) {
  if (caption == caption_) return;
  caption_ = caption;
  // The caption is painted by hand and Qt knows no text for the widget, so it is also given as the
  // description for screen readers.
  Widget()->setAccessibleDescription(QString::fromStdString(caption));
  Widget()->update();
}
void TPanel::SetAlignment(TAlignment a) { if (a != alignment_) { alignment_ = a; Widget()->update(); } }
void TPanel::SetBevelOuter(TBevelCut c) { if (c != bevelOuter_) { bevelOuter_ = c; Widget()->update(); } }
void TPanel::SetBevelInner(TBevelCut c) { if (c != bevelInner_) { bevelInner_ = c; Widget()->update(); } }
void TPanel::SetBevelWidth(int w) { if (w != bevelWidth_) { bevelWidth_ = w; Widget()->update(); } }
void TPanel::SetBorderWidth(int w) { if (w != borderWidth_) { borderWidth_ = w; Widget()->update(); } }

// ----------------------------------------------------------------- TButton

TButton::TButton(TComponent* owner) : TWinControl(owner, new QPushButton) {
  SetTabStop(true);
  // Having the widget as context ends the connection with the widget, so the captured pointer is
  // not used after the control has deleted it.
  QObject::connect(ButtonWidget(), &QPushButton::clicked, ButtonWidget(), [this] { Click(); });
}

QPushButton* TButton::ButtonWidget() const { return static_cast<QPushButton*>(Widget()); }

void TButton::SetCaption(const std::string& caption) {
  if (caption == caption_) return;
  caption_ = caption;
  ButtonWidget()->setText(QString::fromStdString(caption));
}

void TButton::SetDefault(bool on) {
  if (on == default_) return;
  default_ = on;
  ButtonWidget()->setDefault(on);
  // In a Qt dialog an auto-default button takes over the Enter key when it has the focus, so both
  // flags are switched together.
  ButtonWidget()->setAutoDefault(on);
}

void TButton::Click() {
  // The result is set before the handler runs, so OnClick finds it on the form and can still
  // change it. It has an effect only when the owner is a form.
  if (modalResult_ != mrNone)
    if (auto* form = dynamic_cast<TForm*>(Owner())) form->SetModalResult(modalResult_);
  if (OnClick) OnClick(this);
}

void TButton::FontChanged() {
  TControl::FontChanged();
  QPalette pal = Widget()->palette();
  // Sets the face colour again after the base has changed the palette for the text colour.
  pal.setColor(QPalette::Button, ToQColor(clBtnFace));
  Widget()->setPalette(pal);
}

// ----------------------------------------------------------------- TBitBtn

TBitBtn::TBitBtn(TComponent* owner) : TButton(owner) {}

void TBitBtn::SetKind(TBitBtnKind kind) {
  if (kind == kind_) return;
  kind_ = kind;
  // Only bkOK brings presets, and they are written at this moment: a caption set earlier is
  // replaced, one set later wins. Going back to bkCustom takes none of them away.
  if (kind == TBitBtnKind::bkOK) {
    SetCaption("OK");
    SetDefault(true);
    SetModalResult(mrOk);
    QImage strip;
    std::string error;
    // If the picture can't be loaded the button simply has no glyph; the error text is dropped.
    if (LoadPicture(":/pictures/ok.pix", strip, error)) SetGlyph(strip, 2);
  }
}

void TBitBtn::SetGlyph(const QImage& strip, int numGlyphs) {
  QPixmap normal = GlyphImage(strip, numGlyphs, 0);
  ButtonWidget()->setIcon(QIcon(normal));
  // Without this Qt would scale a larger glyph down to the icon size of the current style.
  ButtonWidget()->setIconSize(normal.size());
}

// ------------------------------------------------------------ TSpeedButton

class SpeedButtonWidget : public QAbstractButton {
 public:
  // Takes no focus, so a click leaves it with the control that had it. As in PanelWidget, the
  // button is still being built here and may only be stored.
  explicit SpeedButtonWidget(TSpeedButton* button) : button_(button) { setFocusPolicy(Qt::NoFocus); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    QRect r = rect();
    p.fillRect(r, ToQColor(clBtnFace));
    const bool down = isDown();
    // Black outer frame, then the raised or sunken face.
    p.setPen(Qt::black);
    // A one-pixel outline drawn by drawRect covers one column and one row more than the rectangle,
    // so it is made one smaller to stay inside the widget.
    p.drawRect(r.adjusted(0, 0, -1, -1));
    r.adjust(1, 1, -1, -1);
    DrawBevel(p, r, down ? TBevelCut::bvLowered : TBevelCut::bvRaised, 1);
    // Picture 0 of the strip is for the enabled button, picture 1 for the disabled one.
    const int index = isEnabled() ? 0 : 1;
    QPixmap glyph = GlyphImage(button_->Glyph(), button_->NumGlyphs(), index);
    if (!glyph.isNull()) {
      QPoint at((width() - glyph.width()) / 2, (height() - glyph.height()) / 2);
      // The glyph moves one pixel right and down with the sunken face.
      if (down) at += QPoint(1, 1);
      p.drawPixmap(at, glyph);
    }
  }

 private:
  TSpeedButton* button_;
};

TSpeedButton::TSpeedButton(TComponent* owner) : TControl(owner, new SpeedButtonWidget(this)) {
  QObject::connect(static_cast<QAbstractButton*>(Widget()), &QAbstractButton::clicked, Widget(),
                   [this] { Click(); });
}

void TSpeedButton::SetGlyph(const QImage& strip) {
  glyph_ = strip;
  Widget()->update();
}

void TSpeedButton::SetNumGlyphs(int count) {
  // A count below 1 is dropped without a message, so painting always has at least one picture to
  // divide the strip by.
  if (count == numGlyphs_ || count < 1) return;
  numGlyphs_ = count;
  Widget()->update();
}

void TSpeedButton::Click() {
  if (OnClick) OnClick(this);
}

// ------------------------------------------------------------------ TImage

class ImageWidget : public QWidget {
 public:
  explicit ImageWidget(TImage* image) : image_(image) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    const QImage& img = image_->Picture().Image;
    // An empty picture paints nothing, and the parent shows through.
    if (img.isNull()) return;
    QPainter p(this);
    // Stretching fills the widget without keeping the proportions; otherwise the picture keeps its
    // size at the top left and is cut off at the edges.
    if (image_->Stretch())
      p.drawImage(rect(), img);
    else
      p.drawImage(QPoint(0, 0), img);
  }

 private:
  TImage* image_;
};

TImage::TImage(TComponent* owner) : TControl(owner, new ImageWidget(this)) {}

void TImage::SetPicture(const QImage& image) {
  picture_.Image = image;
  Widget()->update();
}

void TImage::SetStretch(bool on) {
  if (on == stretch_) return;
  stretch_ = on;
  Widget()->update();
}

// ------------------------------------------------------------- TSpinButton

namespace {
class SpinArrow : public QAbstractButton {
 public:
  SpinArrow() {
    setFocusPolicy(Qt::NoFocus);
    // A held arrow keeps sending clicks: held for 750 ms, it repeats at 400, 500, 600 and 700 ms.
    setAutoRepeat(true);
    setAutoRepeatDelay(400);
    setAutoRepeatInterval(100);
  }
  void SetGlyph(const QImage& image) {
    // The pixmap is made once here and not at each paint; an arrow has a single picture, used for
    // all states.
    glyph_ = GlyphImage(image, 1, 0);
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    QRect r = rect();
    p.fillRect(r, ToQColor(clBtnFace));
    p.setPen(Qt::black);
    p.drawRect(r.adjusted(0, 0, -1, -1));
    r.adjust(1, 1, -1, -1);
    DrawBevel(p, r, isDown() ? TBevelCut::bvLowered : TBevelCut::bvRaised, 1);
    if (!glyph_.isNull()) {
      QPoint at((width() - glyph_.width()) / 2, (height() - glyph_.height()) / 2);
      if (isDown()) at += QPoint(1, 1);
      p.drawPixmap(at, glyph_);
    }
  }

 private:
  QPixmap glyph_;
};
}  // namespace

TSpinButton::TSpinButton(TComponent* owner) : TWinControl(owner, new QWidget) {
  up_ = new SpinArrow;
  down_ = new SpinArrow;
  // As children of the widget the arrows are deleted with it. They carry no control property of
  // their own, so FromWidget answers with this spin button for them.
  up_->setParent(Widget());
  down_->setParent(Widget());
  // The handler is looked up at each click, so it can be assigned or changed after construction.
  QObject::connect(up_, &QAbstractButton::clicked, Widget(), [this] { if (OnUpClick) OnUpClick(this); });
  QObject::connect(down_, &QAbstractButton::clicked, Widget(), [this] { if (OnDownClick) OnDownClick(this); });
}

void TSpinButton::SetBounds(int left, int top, int width, int height) {
  TWinControl::SetBounds(left, top, width, height);
  // The upper arrow gets the odd row: a height of 25 splits into 13 and 12.
  const int upHeight = (height + 1) / 2;
  up_->setGeometry(0, 0, width, upHeight);
  down_->setGeometry(0, upHeight, width, height - upHeight);
}

void TSpinButton::SetArrowNames(const std::string& up, const std::string& down) {
  // The arrows show only pictures, so these names are what a screen reader has to go by.
  up_->setAccessibleName(QString::fromStdString(up));
  down_->setAccessibleName(QString::fromStdString(down));
}

// The cast holds because the constructor puts nothing but SpinArrow objects into up_ and down_.
void TSpinButton::SetUpGlyph(const QImage& image) { static_cast<SpinArrow*>(up_)->SetGlyph(image); }
void TSpinButton::SetDownGlyph(const QImage& image) { static_cast<SpinArrow*>(down_)->SetGlyph(image); }

// ------------------------------------------------------------ class tables


namespace {
using namespace formvalue;

template <class T>
void AddFontProperties(ClassInfo& info) {
  // Each font property copies the current font, changes one part and hands it to SetFont, so the
  // other parts survive. SetFont also ends the tie to the parent's font; a ParentFont of true that
  // comes later brings the parent's font back over these values. An empty string means success,
  // and on a problem the control is left unchanged.
  info.Property<T>("Font.Name", [](T& c, const FormValue& v, BuildContext&) {
        TFont f = c.Font();
        std::string problem = String(v, f.Name);
        if (problem.empty()) c.SetFont(f);
        return problem;
      })
      .template Property<T>("Font.Height", [](T& c, const FormValue& v, BuildContext&) {
        TFont f = c.Font();
        std::string problem = Int(v, f.Height);
        // Refused here with a message, since SetFont itself does not check the height.
        if (problem.empty() && f.Height == 0) problem = "a font height of 0 is not allowed";
        if (problem.empty()) c.SetFont(f);
        return problem;
      })
      .template Property<T>("Font.Color", [](T& c, const FormValue& v, BuildContext&) {
        TFont f = c.Font();
        std::string problem = Color(v, f.Color);
        if (problem.empty()) c.SetFont(f);
        return problem;
      })
      .template Property<T>("Font.Style", [](T& c, const FormValue& v, BuildContext&) -> std::string {
        if (v.kind != FormValue::Kind::Set) return "expected a set such as [fsBold]";
        TFont f = c.Font();
        // The set replaces the old styles: [fsBold] switches italic off, and an empty set clears
        // everything. SetFont comes after the loop, so one unknown name leaves the old font in
        // place.
        f.Style = {};
        for (const std::string& s : v.items) {
          if (s == "fsBold") f.Style.bold = true;
          else if (s == "fsItalic") f.Style.italic = true;
          else if (s == "fsUnderline") f.Style.underline = true;
          else if (s == "fsStrikeOut") f.Style.strikeOut = true;
          else return "unknown font style '" + s + "'";
        }
        c.SetFont(f);
        return {};
      })
      .template Property<T>("ParentFont", [](T& c, const FormValue& v, BuildContext&) {
        bool on = false;
        std::string problem = Bool(v, on);
        if (problem.empty()) c.SetParentFont(on);
        return problem;
      });
}

// Defined at namespace scope, where the array behind an initializer_list lives as long as the
// list, so the property functions can use it at any later time.
const std::initializer_list<std::pair<const char*, TAlignment>> kAlignments = {
    {"taLeftJustify", TAlignment::taLeftJustify},
    {"taRightJustify", TAlignment::taRightJustify},
    {"taCenter", TAlignment::taCenter}};
const std::initializer_list<std::pair<const char*, TBevelCut>> kBevels = {
    {"bvNone", TBevelCut::bvNone}, {"bvLowered", TBevelCut::bvLowered}, {"bvRaised", TBevelCut::bvRaised}};

template <class T>
auto AlignmentProperty() {
  // Serves each class that has a SetAlignment, here labels and panels.
  return [](T& c, const FormValue& v, BuildContext&) {
    TAlignment a{};
    std::string problem = Enum(v, kAlignments, a);
    if (problem.empty()) c.SetAlignment(a);
    return problem;
  };
}

template <class T, class Setter>
auto BevelProperty(Setter set) {
  // The setter is copied into the returned function, which outlives this call.
  return [set](T& c, const FormValue& v, BuildContext&) {
    TBevelCut cut{};
    std::string problem = Enum(v, kBevels, cut);
    if (problem.empty()) set(c, cut);
    return problem;
  };
}
}  // namespace

void RegisterControlClasses() {
  // No creator function is given for TControl or TWinControl: they only supply properties for the
  // classes that name them as their base. Each base is registered ahead of the classes that name
  // it.
  ClassInfo& control = RegisterClass("TControl", "", nullptr);
  control.Property<TControl>("Left", IntProperty<TControl>([](TControl& c, int n) { c.SetLeft(n); }))
      .Property<TControl>("Top", IntProperty<TControl>([](TControl& c, int n) { c.SetTop(n); }))
      .Property<TControl>("Width", IntProperty<TControl>([](TControl& c, int n) { c.SetWidth(n); }))
      .Property<TControl>("Height", IntProperty<TControl>([](TControl& c, int n) { c.SetHeight(n); }))
      .Property<TControl>("Hint", StringProperty<TControl>([](TControl& c, const std::string& s) { c.SetHint(s); }))
      .Property<TControl>("HelpContext", IntProperty<TControl>([](TControl& c, int n) { c.SetHelpContext(n); }))
      .Property<TControl>("ShowHint", BoolProperty<TControl>([](TControl& c, bool b) { c.SetShowHint(b); }))
      .Property<TControl>("ParentShowHint", BoolProperty<TControl>([](TControl& c, bool b) { c.SetParentShowHint(b); }))
      .Property<TControl>("Visible", BoolProperty<TControl>([](TControl& c, bool b) { c.SetVisible(b); }))
      .Property<TControl>("Enabled", BoolProperty<TControl>([](TControl& c, bool b) { c.SetEnabled(b); }))
      .Property<TControl>("Color", [](TControl& c, const FormValue& v, BuildContext&) {
        TColor color = 0;
        std::string problem = Color(v, color);
        if (problem.empty()) c.SetColor(color);
        return problem;
      })
      .Property<TControl>("Align", [](TControl& c, const FormValue& v, BuildContext&) {
        TAlign a{};
        // These are the values AlignControls deals with; another one would need a placing pass
        // there too.
        std::string problem = Enum<TAlign>(v,
                                           {{"alNone", TAlign::alNone},
                                            {"alTop", TAlign::alTop},
                                            {"alBottom", TAlign::alBottom},
                                            {"alClient", TAlign::alClient}},
                                           a);
        if (problem.empty()) c.SetAlign(a);
        return problem;
      });
  AddFontProperties<TControl>(control);

  RegisterClass("TWinControl", "TControl", nullptr)
      .Property<TWinControl>("TabOrder", IntProperty<TWinControl>([](TWinControl& c, int n) { c.SetTabOrder(n); }))
      .Property<TWinControl>("TabStop", BoolProperty<TWinControl>([](TWinControl& c, bool b) { c.SetTabStop(b); }));

  RegisterClass("TLabel", "TControl", [](TComponent* owner) { return new TLabel(owner); })
      .Property<TLabel>("Caption", StringProperty<TLabel>([](TLabel& c, const std::string& s) { c.SetCaption(s); }))
      .Property<TLabel>("Alignment", AlignmentProperty<TLabel>())
      .Property<TLabel>("AutoSize", BoolProperty<TLabel>([](TLabel& c, bool b) { c.SetAutoSize(b); }))
      .Property<TLabel>("WordWrap", BoolProperty<TLabel>([](TLabel& c, bool b) { c.SetWordWrap(b); }))
      .Property<TLabel>("FocusControl", [](TLabel& c, const FormValue& v, BuildContext& ctx) {
        // The setter holds the label by reference, so the label must still exist when the setter
        // runs.
        return Reference<TWinControl>(v, ctx, [&c](TWinControl* w) { c.SetFocusControl(w); });
      });

  RegisterClass("TPanel", "TWinControl", [](TComponent* owner) { return new TPanel(owner); })
      .Property<TPanel>("Caption", StringProperty<TPanel>([](TPanel& c, const std::string& s) { c.SetCaption(s); }))
      .Property<TPanel>("Alignment", AlignmentProperty<TPanel>())
      .Property<TPanel>("BevelOuter", BevelProperty<TPanel>([](TPanel& c, TBevelCut b) { c.SetBevelOuter(b); }))
      .Property<TPanel>("BevelInner", BevelProperty<TPanel>([](TPanel& c, TBevelCut b) { c.SetBevelInner(b); }))
      .Property<TPanel>("BevelWidth", IntProperty<TPanel>([](TPanel& c, int n) { c.SetBevelWidth(n); }))
      .Property<TPanel>("BorderWidth", IntProperty<TPanel>([](TPanel& c, int n) { c.SetBorderWidth(n); }));

  RegisterClass("TButton", "TWinControl", [](TComponent* owner) { return new TButton(owner); })
      .Property<TButton>("Caption", StringProperty<TButton>([](TButton& c, const std::string& s) { c.SetCaption(s); }))
      .Property<TButton>("Default", BoolProperty<TButton>([](TButton& c, bool b) { c.SetDefault(b); }))
      .Property<TButton>("OnClick", EventMember(&TButton::OnClick));

  RegisterClass("TBitBtn", "TButton", [](TComponent* owner) { return new TBitBtn(owner); })
      .Property<TBitBtn>("Kind", [](TBitBtn& c, const FormValue& v, BuildContext&) {
        TBitBtnKind kind{};
        std::string problem =
            Enum<TBitBtnKind>(v, {{"bkCustom", TBitBtnKind::bkCustom}, {"bkOK", TBitBtnKind::bkOK}}, kind);
        if (problem.empty()) c.SetKind(kind);
        return problem;
      })
      .Property<TBitBtn>("Margin", IntProperty<TBitBtn>([](TBitBtn& c, int n) { c.SetMargin(n); }))
      .Property<TBitBtn>("Spacing", IntProperty<TBitBtn>([](TBitBtn& c, int n) { c.SetSpacing(n); }));

  RegisterClass("TSpeedButton", "TControl", [](TComponent* owner) { return new TSpeedButton(owner); })
      .Property<TSpeedButton>("Glyph", PictureProperty<TSpeedButton>(
                                           [](TSpeedButton& c, const QImage& i) { c.SetGlyph(i); }))
      .Property<TSpeedButton>("NumGlyphs", [](TSpeedButton& c, const FormValue& v, BuildContext&) {
        int n = 0;
        std::string problem = Int(v, n);
        // Gives the form's author a message, where SetNumGlyphs would silently ignore 0 and accept
        // 5.
        if (problem.empty() && (n < 1 || n > 4)) problem = "must be 1 to 4";
        if (problem.empty()) c.SetNumGlyphs(n);
        return problem;
      })
      .Property<TSpeedButton>("OnClick", EventMember(&TSpeedButton::OnClick));

  RegisterClass("TImage", "TControl", [](TComponent* owner) { return new TImage(owner); })
      .Property<TImage>("Picture", PictureProperty<TImage>([](TImage& c, const QImage& i) { c.SetPicture(i); }))
      .Property<TImage>("Stretch", BoolProperty<TImage>([](TImage& c, bool b) { c.SetStretch(b); }));

  RegisterClass("TSpinButton", "TWinControl", [](TComponent* owner) { return new TSpinButton(owner); })
      .Property<TSpinButton>("UpGlyph", PictureProperty<TSpinButton>(
                                            [](TSpinButton& c, const QImage& i) { c.SetUpGlyph(i); }))
      .Property<TSpinButton>("DownGlyph", PictureProperty<TSpinButton>(
                                              [](TSpinButton& c, const QImage& i) { c.SetDownGlyph(i); }))
      .Property<TSpinButton>("OnUpClick", EventMember(&TSpinButton::OnUpClick))
      .Property<TSpinButton>("OnDownClick", EventMember(&TSpinButton::OnDownClick));
}
