/*
 * Holds the state that visible controls share and carries it down the tree of parents and
 * children. A control stores its bounds, font, colour and hint itself and pushes changes to its Qt
 * widget; a windowed control also lists its children and passes fonts, text colours, scaling and
 * hint changes on to them. SetParent joins the two: it moves the widget, enters the child in the
 * parent's list and fetches what the child inherits. Aligned children are laid out again when one
 * is added, resized or given another alignment.
 */
#include "platform/classlib/Controls.h"

#include <algorithm>

#include "platform/shell/Handles.h"

// A hint holds two texts parted by the first bar: "Open|Opens a file" gives "Open" here and "Opens
// a file" from GetLongHint. Without a bar, both return the whole hint.
std::string GetShortHint(const std::string& hint) {
  auto bar = hint.find('|');
  return bar == std::string::npos ? hint : hint.substr(0, bar);
}

std::string GetLongHint(const std::string& hint) {
  auto bar = hint.find('|');
  return bar == std::string::npos ? hint : hint.substr(bar + 1);
}

Qt::Alignment ToQtAlignment(TAlignment a) {
  switch (a) {
    case TAlignment::taLeftJustify: return Qt::AlignLeft;
    case TAlignment::taRightJustify: return Qt::AlignRight;
    case TAlignment::taCenter: return Qt::AlignHCenter;
  }
  return Qt::AlignLeft;
}

// ---------------------------------------------------------------- TControl

TControl::TControl(TComponent* owner, QWidget* widget)
    : TComponent(owner), widget_(widget), peer_(AllocateHandle<TControl>(this)) {
  // Ties the handle to the widget, which lets FromWidget find the control again from a Qt widget.
  handles::Attach(widget_, peer_);
  widget_->setAutoFillBackground(false);
}

TControl::~TControl() {
  // The parent's list must lose this control first, or its loops would reach a deleted child. If
  // the parent was destroyed earlier, it has already set parent_ to null.
  if (parent_) parent_->RemoveControl(this);
  ReleaseHandle(peer_);
  delete widget_.data();
}

// Climbs from the given widget, so an inner part of a composite widget leads to the control around
// it. The result is null when no ancestor belongs to a control, or when the widget is null.
TControl* TControl::FromWidget(const QWidget* widget) {
  for (const QWidget* w = widget; w; w = w->parentWidget())
    if (TControl* control = PeerObject<TControl>(w)) return control;
  return nullptr;
}

void TControl::SetName(const std::string& name) {
  TComponent::SetName(name);
  widget_->setObjectName(QString::fromStdString(name));
}

// Returns an empty string on success and otherwise the problem in words; a null parent is refused
// too.
std::string TControl::SetParentComponent(TComponent* parent, TComponent*) {
  auto* windowed = dynamic_cast<TWinControl*>(parent);
  if (!windowed) return "a control must sit on a form or a windowed control";
  SetParent(windowed);
  return {};
}

void TControl::SetParent(TWinControl* parent) {
  if (parent == parent_) return;
  if (parent_) parent_->RemoveControl(this);
  parent_ = parent;
  if (parent_) {
    // Qt hides a widget when it changes parent and moves it to the corner, so the stored bounds
    // and visibility are applied again below.
    widget_->setParent(parent_->ClientWidget());
    widget_->setGeometry(left_, top_, width_, height_);
    parent_->InsertControl(this);
    if (parentFont_) ParentFontChanged(parent_->Font());
    // A control without a colour of its own now lies on the new parent's background, and its text
    // colour depends on that.
    if (!ownColor_) UpdateTextColor();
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
  // A new size of an aligned control shifts its siblings: when a top-aligned bar grows from 20 to
  // 30 pixels, what lies below it moves down by 10.
  if (parent_ && align_ != TAlign::alNone) parent_->AlignControls();
}

void TControl::ChangeScale(int m, int d) {
  // Each value is scaled by m / d: with 120 and 96, a width of 80 becomes 100.
  SetBounds(MulDiv(left_, m, d), MulDiv(top_, m, d), MulDiv(width_, m, d), MulDiv(height_, m, d));
}

void TControl::ScaleFonts(int m, int d) {
  if (parentFont_) return;  // it follows its parent's
  TFont f = font_;
  // A height of -12 scaled by 120 / 96 becomes -15; the sign is kept.
  f.Height = MulDiv(f.Height, m, d);
  SetFont(f);
}

void TControl::SetAlign(TAlign align) {
  if (align == align_) return;
  align_ = align;
  if (parent_) parent_->AlignControls();
}

void TControl::SetHint(const std::string& hint) {
  if (hint == hint_) return;
  hint_ = hint;
  UpdateToolTip();
}

// Asks upward until a control that does not follow its parent, or the topmost one, answers with
// its own setting.
bool TControl::ShowHint() const {
  if (parentShowHint_ && parent_) return parent_->ShowHint();
  return showHint_;
}

void TControl::SetShowHint(bool on) {
  parentShowHint_ = false;
  showHint_ = on;
  UpdateToolTip();
}

void TControl::SetParentShowHint(bool on) {
  parentShowHint_ = on;
  UpdateToolTip();
}

void TControl::UpdateToolTip() {
  const std::string tip = ShowHint() ? GetShortHint(hint_) : std::string();
  widget_->setToolTip(QString::fromStdString(tip));
  // The short hint serves as the accessible name even while tips are switched off, but a name
  // given through SetAccessibleName takes precedence.
  if (accessibleName_.empty() && NamedByHint()) widget_->setAccessibleName(QString::fromStdString(GetShortHint(hint_)));
}

void TControl::SetAccessibleName(const std::string& name) {
  accessibleName_ = name;
  widget_->setAccessibleName(QString::fromStdString(name));
}

void TControl::SetColor(TColor color) {
  ownColor_ = true;
  if (color == color_) return;
  color_ = color;
  ColorChanged();
  UpdateTextColor();
}

// The nearest ancestor with a colour of its own supplies the background; the topmost control falls
// back on its stored colour.
TColor TControl::BackColor() const {
  if (!ownColor_ && parent_) return parent_->BackColor();
  return color_;
}

void TControl::UpdateTextColor() { WriteTextColor(widget_); }

// The widget is a parameter because a windowed control colours its client widget instead of its
// outer one. Three palette roles are set, since different kinds of Qt widget read their text
// colour from different roles.
void TControl::WriteTextColor(QWidget* widget) {
  const QColor text = TextColorOn(font_.Color, BackColor());
  QPalette pal = widget->palette();
  pal.setColor(QPalette::WindowText, text);
  pal.setColor(QPalette::ButtonText, text);
  pal.setColor(QPalette::Text, text);
  widget->setPalette(pal);
  widget->update();
}

void TControl::ColorChanged() { widget_->update(); }

void TControl::SetFont(const TFont& font) {
  // An explicit font ends following the parent, even if it equals the present one; a later change
  // of the parent's font then passes this control by.
  parentFont_ = false;
  if (font == font_) return;
  font_ = font;
  FontChanged();
}

void TControl::SetFontName(const std::string& name) {
  // The single-property setters change a copy and hand it to SetFont, so comparing, detaching from
  // the parent's font and updating the widget happen in one place.
  TFont f = font_;
  f.Name = name;
  SetFont(f);
}

void TControl::SetFontColor(TColor color) {
  TFont f = font_;
  f.Color = color;
  SetFont(f);
}

void TControl::SetFontStyle(TFontStyles style) {
  TFont f = font_;
  f.Style = style;
  SetFont(f);
}

// Switching on fetches the parent's font at once; switching off keeps the font held at that
// moment.
void TControl::SetParentFont(bool on) {
  parentFont_ = on;
  if (on && parent_) ParentFontChanged(parent_->Font());
}

void TControl::ParentFontChanged(const TFont& font) {
  // A control with its own font also stops the change for everything below it, because FontChanged
  // is what passes a font on to children.
  if (!parentFont_ || font == font_) return;
  font_ = font;
  FontChanged();
}

void TControl::FontChanged() {
  widget_->setFont(font_.ToQFont());
  UpdateTextColor();
}

void TControl::SetVisible(bool visible) {
  if (visible == visible_) return;
  visible_ = visible;
  // Without a parent the wish is only stored, since showing a parentless widget would open it as a
  // window; SetParent applies it later.
  if (parent_) widget_->setVisible(visible);
}

void TControl::SetEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  widget_->setEnabled(enabled);
}

// ------------------------------------------------------------- TWinControl

TWinControl::TWinControl(TComponent* owner, QWidget* widget) : TControl(owner, widget) {
  widget->setFocusPolicy(Qt::NoFocus);
}

TWinControl::~TWinControl() {
  // Children that outlive this control must not call RemoveControl on it from their own
  // destructors.
  for (TControl* child : controls_) child->parent_ = nullptr;
  controls_.clear();
  if (handle_) DeallocateHWnd(handle_);
}

// The handle is made on first use, after the parent's, so a parent has its handle before the child
// does.
HWND TWinControl::Handle() {
  if (!handle_) {
    if (Parent()) Parent()->Handle();
    handle_ = AllocateHWnd(this);
  }
  return handle_;
}

QWidget* TWinControl::ScreenWindow() { return Widget() ? Widget()->window() : nullptr; }

void TWinControl::WndProc(TMessage&) {}

void TWinControl::FontChanged() {
  TControl::FontChanged();
  // Children that follow this font take it and pass it on in the same way, so one change runs down
  // the tree.
  for (TControl* child : controls_) child->ParentFontChanged(Font());
}

// A form's text colour is its client area's: the menu bar above keeps the
// desktop's.
void TWinControl::UpdateTextColor() {
  WriteTextColor(ClientWidget());
  // Children without a colour of their own are drawn on this control's background, so their text
  // colour has to be worked out again too.
  for (TControl* child : controls_) child->UpdateTextColor();
}

void TWinControl::SystemColorsChanged() {
  // A lambda cannot call itself by name, so it receives itself as an argument. The whole tree
  // renews its backgrounds before the text colours are chosen against them.
  auto recolour = [](auto& self, TControl* control) -> void {
    control->ColorChanged();
    if (auto* windowed = dynamic_cast<TWinControl*>(control))
      for (TControl* child : windowed->controls_) self(self, child);
  };
  recolour(recolour, this);
  UpdateTextColor();
}

void TWinControl::ChangeScale(int m, int d) {
  TControl::ChangeScale(m, d);
  for (TControl* child : controls_) child->ChangeScale(m, d);
}

void TWinControl::ScaleFonts(int m, int d) {
  // This control comes first: children that follow its font receive the scaled one through
  // FontChanged and then skip their own scaling, so no font is scaled twice.
  TControl::ScaleFonts(m, d);
  for (TControl* child : controls_) child->ScaleFonts(m, d);
}

void TWinControl::UpdateToolTip() {
  TControl::UpdateToolTip();
  // Children may take ShowHint from this control, so their tips can change with it.
  for (TControl* child : controls_) child->UpdateToolTip();
}

void TWinControl::SetTabStop(bool on) {
  tabStop_ = on;
  // The tab stop decides about the mouse as well: with StrongFocus both Tab and a click give the
  // focus, with NoFocus neither does.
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
    // With a label A, an edit field B and then a label C, C goes directly beneath B and so still
    // in front of A.
    auto firstWindowed = std::find_if(controls_.begin(), controls_.end(), [](TControl* c) { return c->IsWindowed(); });
    if (firstWindowed != controls_.end()) {
      // The lowest windowed sibling in stacking order is the first inserted.
      control->Widget()->stackUnder((*firstWindowed)->Widget());
    } else {
      control->Widget()->raise();
    }
  }
  if (control->Align() != TAlign::alNone) AlignControls();
}

void TWinControl::RemoveControl(TControl* control) {
  controls_.erase(std::remove(controls_.begin(), controls_.end(), control), controls_.end());
}

// Top-aligned children take their strips first, then the bottom-aligned ones, and client-aligned
// ones get the rest; within a kind the order of insertion counts. In an area 100 high, a top bar
// of 20 and a bottom bar of 15 leave rows 20 to 84, a height of 65.
void TWinControl::AlignControls() {
  QRect area = AlignRect();
  // The fields are written directly because SetBounds on an aligned control would start
  // AlignControls again.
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
      // QRect's bottom() is the last row inside the area, hence the 1: with bottom 99 and a height
      // of 15 the strip starts at 85.
      place(c, QRect(area.left(), area.bottom() + 1 - c->Height(), area.width(), c->Height()));
      area.setBottom(area.bottom() - c->Height());
    }
  }
  // Nothing is taken off the area here, so several client-aligned children would lie on top of
  // each other.
  for (TControl* c : controls_)
    if (c->Align() == TAlign::alClient) place(c, area);
}

// ------------------------------------------------------------ class tables

void RegisterControlClasses() {
  // The Font and ShowHint setters also end following the parent, while ParentFont and
  // ParentShowHint can restore it, so the one applied last decides.
  RegisterClass<TControl>("TControl", "")
      .Property("Left", &TControl::SetLeft)
      .Property("Top", &TControl::SetTop)
      .Property("Width", &TControl::SetWidth)
      .Property("Height", &TControl::SetHeight)
      .Property("Hint", &TControl::SetHint)
      .Property("HelpContext", &TControl::SetHelpContext)
      .Property("ShowHint", &TControl::SetShowHint)
      .Property("ParentShowHint", &TControl::SetParentShowHint)
      .Property("Visible", &TControl::SetVisible)
      .Property("Enabled", &TControl::SetEnabled)
      .Property("Color", &TControl::SetColor)
      .Property("Align", &TControl::SetAlign)
      .Property("Font.Name", &TControl::SetFontName)
      .Custom<TControl>("Font.Height",
                        [](TControl& c, const FormValue& v, BuildContext& ctx) {
                          int height = 0;
                          std::string problem = FormValueReader<int>::Read(v, ctx, height);
                          // A height of 0 is reported as a problem and the font stays unchanged;
                          // negative heights pass.
                          if (problem.empty() && height == 0) problem = "a font height of 0 is not allowed";
                          if (problem.empty()) {
                            TFont f = c.Font();
                            f.Height = height;
                            c.SetFont(f);
                          }
                          return problem;
                        })
      .Property("Font.Color", &TControl::SetFontColor)
      .Property("Font.Style", &TControl::SetFontStyle)
      .Property("ParentFont", &TControl::SetParentFont);

  RegisterClass<TWinControl>("TWinControl", "TControl")
      .Property("TabOrder", &TWinControl::SetTabOrder)
      .Property("TabStop", &TWinControl::SetTabStop);
}
