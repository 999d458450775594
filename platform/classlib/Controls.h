#pragma once
// TControl and TWinControl: what every control of a form shares, each over
// one Qt widget.
#include <QPointer>
#include <QRect>
#include <QWidget>
#include <string>
#include <vector>

#include "platform/classlib/Graphics.h"
#include "platform/components/Classes.h"
#include "platform/shell/Messages.h"

class TWinControl;

enum class TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };
enum class TAlignment { taLeftJustify, taRightJustify, taCenter };
enum TModalResult : int { mrNone = 0, mrOk = 1, mrCancel = 2 };

// The short part of a hint goes in a tool tip, the long part in the status line.
std::string GetShortHint(const std::string& hint);
std::string GetLongHint(const std::string& hint);

Qt::Alignment ToQtAlignment(TAlignment alignment);

class TControl : public TComponent {
 public:
  TControl(TComponent* owner, QWidget* widget);
  ~TControl() override;

  QWidget* Widget() const { return widget_; }
  static TControl* FromWidget(const QWidget* widget);  // nearest control up the widget tree

  // The component's name is its widget's object name too.
  void SetName(const std::string& name) override;
  std::string SetParentComponent(TComponent* parent, TComponent* root) override;

  TWinControl* Parent() const { return parent_; }
  virtual void SetParent(TWinControl* parent);

  int Left() const { return left_; }
  int Top() const { return top_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  void SetLeft(int v) { SetBounds(v, top_, width_, height_); }
  void SetTop(int v) { SetBounds(left_, v, width_, height_); }
  void SetWidth(int v) { SetBounds(left_, top_, v, height_); }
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
  // What the control's text is written on: its own colour once it has one,
  // else what its parent shows. A windowed control fills itself.
  virtual TColor BackColor() const;
  const TFont& Font() const { return font_; }
  void SetFont(const TFont& font);
  void SetFontName(const std::string& name);
  void SetFontColor(TColor color);
  void SetFontStyle(TFontStyles style);
  bool ParentFont() const { return parentFont_; }
  void SetParentFont(bool on);

  bool Visible() const { return visible_; }
  virtual void SetVisible(bool visible);
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);

  virtual bool IsWindowed() const { return false; }

  // Places and sizes the control at m/d times the laid-out ones.
  virtual void ChangeScale(int m, int d);
  // Font heights at m/d times the laid-out ones, where the control has a
  // font of its own.
  virtual void ScaleFonts(int m, int d);

  // What a screen reader calls the control. A label with a name reads it
  // before its caption ("Die 3: 7").
  const std::string& AccessibleName() const { return accessibleName_; }
  virtual void SetAccessibleName(const std::string& name);

 protected:
  virtual void FontChanged();
  virtual void ColorChanged();
  virtual void UpdateToolTip();
  // A picture control with no name of its own is named after its hint.
  virtual bool NamedByHint() const { return !IsWindowed(); }
  void ParentFontChanged(const TFont& font);
  // Writes the text colour into the widget's palette, legible on BackColor().
  virtual void UpdateTextColor();
  void WriteTextColor(QWidget* widget);

 private:
  friend class TWinControl;
  QPointer<QWidget> widget_;
  std::uint32_t peer_ = 0;  // the widget leads back here through it
  TWinControl* parent_ = nullptr;
  int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
  TAlign align_ = TAlign::alNone;
  std::string hint_;
  int helpContext_ = 0;
  bool showHint_ = false, parentShowHint_ = true;
  TColor color_ = clBtnFace;
  bool ownColor_ = false;
  TFont font_;
  bool parentFont_ = true;
  bool visible_ = true, enabled_ = true;
  std::string accessibleName_;
};

class TWinControl : public TControl, public TMessageTarget {
 public:
  TWinControl(TComponent* owner, QWidget* widget);
  ~TWinControl() override;

  bool IsWindowed() const override { return true; }
  // The window handle, made when first asked for (the parent's first).
  HWND Handle();
  bool HandleAllocated() const { return handle_ != 0; }

  int TabOrder() const { return tabOrder_; }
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

  void Dispatch(TMessage& message) final { WndProc(message); }
  QWidget* ScreenWindow() override;
  TColor BackColor() const override { return Color(); }
  void ChangeScale(int m, int d) override;
  void ScaleFonts(int m, int d) override;

 protected:
  virtual void WndProc(TMessage& message);
  // The part of the client area the aligned children share.
  virtual QRect AlignRect() const { return ClientWidget()->rect(); }
  void FontChanged() override;
  void UpdateToolTip() override;
  void UpdateTextColor() override;
  // The desktop's colours changed: this control and all inside it take
  // the new ones.
  void SystemColorsChanged();

 private:
  friend class TControl;
  void InsertControl(TControl* control);
  void RemoveControl(TControl* control);

  HWND handle_ = 0;
  int tabOrder_ = -1;
  bool tabStop_ = false;
  std::vector<TControl*> controls_;
};

template <>
struct EnumNames<TAlign> {
  static constexpr std::initializer_list<std::pair<const char*, TAlign>> kNames = {{"alNone", TAlign::alNone},
                                                                                   {"alTop", TAlign::alTop},
                                                                                   {"alBottom", TAlign::alBottom},
                                                                                   {"alClient", TAlign::alClient}};
};
template <>
struct EnumNames<TAlignment> {
  static constexpr std::initializer_list<std::pair<const char*, TAlignment>> kNames = {
      {"taLeftJustify", TAlignment::taLeftJustify},
      {"taRightJustify", TAlignment::taRightJustify},
      {"taCenter", TAlignment::taCenter}};
};

void RegisterControlClasses();
