/*
 * Declares controls that each work through a QWidget while keeping position, text, font and colour
 * in fields of their own. Setters on TControl take the new value, and virtual methods such as
 * SetBounds and FontChanged let a subclass carry it over to its widget. TWinControl adds what a
 * parent needs: a list of children, aligned layout, focus, and a window handle with message
 * dispatch. Parent and child are linked from both ends, by controls_ and parent_, and the two
 * classes are friends so that each can reach the other's end.
 */
#pragma once
// The controls the forms are made of, each over one Qt widget.
#include <QPointer>
#include <QWidget>
#include <string>
#include <vector>

#include "platform/Classes.h"
#include "platform/Graphics.h"
#include "platform/Messages.h"

// The Qt classes are used here just as pointers, so naming them spares includers their full
// headers.
class QAbstractButton;
class QLabel;
class QPushButton;
class TWinControl;
class TPopupMenu;

enum class TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };
enum class TAlignment { taLeftJustify, taRightJustify, taCenter };
enum class TBevelCut { bvNone, bvLowered, bvRaised };

// Unscoped and based on int, so a result converts to int without a cast.
enum TModalResult : int { mrNone = 0, mrOk = 1, mrCancel = 2 };

// The short part of a hint goes in a tool tip, the long part in the status line.
std::string GetShortHint(const std::string& hint);
std::string GetLongHint(const std::string& hint);

// Holds what a control has with or without a window of its own. The getters answer from fields,
// not from Qt, so they still work when the widget is gone.
class TControl : public TComponent {
 public:
  TControl(TComponent* owner, QWidget* widget);
  ~TControl() override;

  QWidget* Widget() const { return widget_; }
  static TControl* FromWidget(const QWidget* widget);  // nearest control up the widget tree

  TWinControl* Parent() const { return parent_; }
  // Takes a TWinControl because only that class has a list of children to join.
  virtual void SetParent(TWinControl* parent);

  int Left() const { return left_; }
  int Top() const { return top_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  // The one-value setters keep the other three numbers and go through SetBounds, so an override of
  // SetBounds sees these changes too. For a control at 10, 20 sized 75 by 25, SetLeft(30) calls
  // SetBounds(30, 20, 75, 25).
  void SetLeft(int v) { SetBounds(v, top_, width_, height_); }
  void SetTop(int v) { SetBounds(left_, v, width_, height_); }
  void SetWidth(int v) { SetBounds(left_, top_, v, height_); }
  // Virtual, unlike its three neighbours, so a subclass can give a new height its own meaning.
  // Code that calls SetBounds directly does not pass through here first.
  virtual void SetHeight(int v) { SetBounds(left_, top_, width_, v); }
  virtual void SetBounds(int left, int top, int width, int height);

  TAlign Align() const { return align_; }
  void SetAlign(TAlign align);

  const std::string& Hint() const { return hint_; }
  void SetHint(const std::string& hint);
  int HelpContext() const { return helpContext_; }
  void SetHelpContext(int context) { helpContext_ = context; }
  // The control shows tool tips if its own ShowHint is on, or its parent's
  // when it takes its parent's.
  bool ShowHint() const;
  void SetShowHint(bool on);
  void SetParentShowHint(bool on);

  TColor Color() const { return color_; }
  void SetColor(TColor color);
  const TFont& Font() const { return font_; }
  void SetFont(const TFont& font);
  bool ParentFont() const { return parentFont_; }
  void SetParentFont(bool on);

  // The control's own flag, not Qt's: it can be true while a hidden parent keeps the control off
  // the screen.
  bool Visible() const { return visible_; }
  virtual void SetVisible(bool visible);
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);

  // Tells without a cast whether the control is a TWinControl, which overrides this to return
  // true.
  virtual bool IsWindowed() const { return false; }

  // What a screen reader calls the control. A label with a name reads it
  // before its caption ("Die 3: 7").
  const std::string& AccessibleName() const { return accessibleName_; }
  virtual void SetAccessibleName(const std::string& name);

 protected:
  // FontChanged and ColorChanged are the places to carry a new font or colour over to the widget.
  // TLabel overrides both, TButton just the first.
  virtual void FontChanged();
  virtual void ColorChanged();
  void UpdateToolTip();
  // Protected, so it is the friend declaration below that lets TWinControl call it on a child of
  // any class.
  void ParentFontChanged(const TFont& font);

 private:
  friend class TWinControl;
  // Turns null by itself when Qt deletes the widget, for example along with its parent widget, so
  // Widget() can return null while a form is being torn down.
  QPointer<QWidget> widget_;
  TWinControl* parent_ = nullptr;
  int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
  TAlign align_ = TAlign::alNone;
  std::string hint_;
  int helpContext_ = 0;
  // With these defaults a new control goes by its parent, so turning hints on for a form reaches
  // the controls that still have parentShowHint_ on.
  bool showHint_ = false, parentShowHint_ = true;
  TColor color_ = clBtnFace;
  TFont font_;
  bool parentFont_ = true;
  bool visible_ = true, enabled_ = true;
  std::string accessibleName_;
};

// A control that can hold others and receive messages. Labels, images and speed buttons derive
// from TControl directly, so they cannot be parents.
class TWinControl : public TControl, public TMessageTarget {
 public:
  TWinControl(TComponent* owner, QWidget* widget);
  ~TWinControl() override;

  bool IsWindowed() const override { return true; }
  // The window handle, made when first asked for (the parent's first).
  HWND Handle();
  // Asks without side effects. Comparing Handle() with 0 instead would create the handle.
  bool HandleAllocated() const { return handle_ != 0; }

  int TabOrder() const { return tabOrder_; }
  // Just records the number; no widget is told here, so it takes effect where other code reads
  // TabOrder().
  void SetTabOrder(int order) { tabOrder_ = order; }
  bool TabStop() const { return tabStop_; }
  void SetTabStop(bool on);
  void SetFocus();
  bool Focused() const;

  const std::vector<TControl*>& Controls() const { return controls_; }
  // Where children's widgets live.
  virtual QWidget* ClientWidget() const { return Widget(); }
  // Lays out the aligned children in the client area.
  void AlignControls();

  // Final, so messages come in by one path. To change how a control reacts, override WndProc and
  // pass what you do not handle to the base class.
  void Dispatch(TMessage& message) final { WndProc(message); }

 protected:
  virtual void WndProc(TMessage& message);

 private:
  friend class TControl;
  // Private, with TControl as a friend, so that the list can change together with the child's
  // parent_. Outside code has to go through SetParent.
  void InsertControl(TControl* control);
  void RemoveControl(TControl* control);

  HWND handle_ = 0;
  int tabOrder_ = -1;
  bool tabStop_ = false;
  // Plain pointers, so a control must be taken out before it is destroyed, or a walk over the list
  // would touch freed memory.
  std::vector<TControl*> controls_;
};

class TLabel : public TControl {
 public:
  explicit TLabel(TComponent* owner);
  const std::string& Caption() const { return caption_; }
  void SetCaption(const std::string& caption);
  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment alignment);
  bool AutoSize() const { return autoSize_; }
  void SetAutoSize(bool on);
  bool WordWrap() const { return wordWrap_; }
  void SetWordWrap(bool on);
  TWinControl* FocusControl() const { return focusControl_; }
  // Only notes the control; no focus moves here.
  void SetFocusControl(TWinControl* control) { focusControl_ = control; }
  QLabel* LabelWidget() const;
  // Overridden because the spoken text joins name and caption, so a change to either one means
  // building it again.
  void SetAccessibleName(const std::string& name) override;

 protected:
  void FontChanged() override;
  void ColorChanged() override;

 private:
  void AdjustSize();
  void UpdateAccessibleName();
  std::string caption_;
  TAlignment alignment_ = TAlignment::taLeftJustify;
  bool autoSize_ = true, wordWrap_ = false;
  TWinControl* focusControl_ = nullptr;
};

class TPanel : public TWinControl {
 public:
  explicit TPanel(TComponent* owner);
  const std::string& Caption() const { return caption_; }
  void SetCaption(const std::string& caption);
  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment alignment);
  TBevelCut BevelOuter() const { return bevelOuter_; }
  void SetBevelOuter(TBevelCut cut);
  TBevelCut BevelInner() const { return bevelInner_; }
  void SetBevelInner(TBevelCut cut);
  int BevelWidth() const { return bevelWidth_; }
  void SetBevelWidth(int width);
  int BorderWidth() const { return borderWidth_; }
  void SetBorderWidth(int width);

 private:
  // PanelWidget can read the fields below directly, so a change to their names or meaning touches
  // its code as well.
  friend class PanelWidget;
  std::string caption_;
  TAlignment alignment_ = TAlignment::taCenter;
  TBevelCut bevelOuter_ = TBevelCut::bvRaised, bevelInner_ = TBevelCut::bvNone;
  int bevelWidth_ = 1, borderWidth_ = 0;
};

class TButton : public TWinControl {
 public:
  explicit TButton(TComponent* owner);
  const std::string& Caption() const { return caption_; }
  virtual void SetCaption(const std::string& caption);
  bool Default() const { return default_; }
  void SetDefault(bool on);
  TModalResult ModalResult() const { return modalResult_; }
  void SetModalResult(TModalResult result) { modalResult_ = result; }
  TNotifyEvent OnClick;
  // What a user's click does: the modal result, then OnClick.
  virtual void Click();
  QPushButton* ButtonWidget() const;

 protected:
  void FontChanged() override;

 private:
  std::string caption_;
  bool default_ = false;
  TModalResult modalResult_ = mrNone;
};

enum class TBitBtnKind { bkCustom, bkOK };

class TBitBtn : public TButton {
 public:
  explicit TBitBtn(TComponent* owner);
  TBitBtnKind Kind() const { return kind_; }
  void SetKind(TBitBtnKind kind);
  void SetGlyph(const QImage& strip, int numGlyphs);
  int Margin() const { return margin_; }
  // Stores the value without touching the widget, as SetSpacing does too.
  void SetMargin(int margin) { margin_ = margin; }
  int Spacing() const { return spacing_; }
  void SetSpacing(int spacing) { spacing_ = spacing; }

 private:
  TBitBtnKind kind_ = TBitBtnKind::bkCustom;
  int margin_ = -1, spacing_ = 4;
};

// Derives from TControl, not TButton, so it has no handle or tab stop, and it declares an OnClick
// and Click of its own.
class TSpeedButton : public TControl {
 public:
  explicit TSpeedButton(TComponent* owner);
  const QImage& Glyph() const { return glyph_; }
  // Strip and count are set one at a time here, while TBitBtn::SetGlyph takes both together.
  void SetGlyph(const QImage& strip);
  int NumGlyphs() const { return numGlyphs_; }
  void SetNumGlyphs(int count);
  TNotifyEvent OnClick;
  void Click();

 private:
  friend class SpeedButtonWidget;
  QImage glyph_;
  int numGlyphs_ = 1;
};

class TImage : public TControl {
 public:
  explicit TImage(TComponent* owner);
  const TPicture& Picture() const { return picture_; }
  void SetPicture(const QImage& image);
  bool Stretch() const { return stretch_; }
  void SetStretch(bool on);

 private:
  friend class ImageWidget;
  TPicture picture_;
  bool stretch_ = false;
};

// Two arrows stacked; each raises its event once per click and again and
// again while held. It never takes the focus.
class TSpinButton : public TWinControl {
 public:
  explicit TSpinButton(TComponent* owner);
  void SetUpGlyph(const QImage& image);
  void SetDownGlyph(const QImage& image);
  TNotifyEvent OnUpClick;
  TNotifyEvent OnDownClick;
  // Screen readers name each arrow after what it does ("More dice").
  void SetArrowNames(const std::string& up, const std::string& down);
  QAbstractButton* UpButton() const { return up_; }
  QAbstractButton* DownButton() const { return down_; }
  // Overridden so that the arrows can follow the size of the whole. SetWidth and SetHeight end up
  // here too.
  void SetBounds(int left, int top, int width, int height) override;

 private:
  // Neither pointer has a default, so the constructor must set both before UpButton or DownButton
  // is called.
  QAbstractButton* up_;
  QAbstractButton* down_;
};
