#pragma once
// TForm: a top-level window whose components come from its description.
#include <QObject>
#include <QPointer>
#include <QRect>
#include <functional>
#include <optional>
#include <string>

#include "platform/classlib/Controls.h"
#include "platform/text/ReadError.h"

class QMenuBar;
class QEventLoop;
class TMainMenu;
class TPopupMenu;
class FormWindow;
class TForm;

// The program a form belongs to: the first of the form's owners, going up,
// that is one (the application object). The form tells it when the main
// form closes, minimizes or comes back and when a box's modal run begins or
// ends, and asks it for the main form and whether the program is ending.
class TFormHost {
 public:
  virtual ~TFormHost() = default;
  virtual const std::string& Title() const = 0;
  virtual TForm* MainForm() const = 0;
  virtual bool Terminated() const = 0;
  virtual void Terminate() = 0;
  virtual void Minimize() = 0;
  virtual void Restore() = 0;
  virtual void ModalShown(TForm* box, bool shown) = 0;
};

enum class TFormBorderStyle { bsSingle, bsDialog, bsSizeable };
enum class TPosition { poDesigned, poScreenCenter };

// Frame, caption bar and a one-line menu bar took this many pixels on the
// display the forms were laid out for; a form's outer Height counts them.
inline constexpr int kDesignedNonClientHeight = 40;

class TForm : public TWinControl {
 public:
  explicit TForm(TComponent* owner);
  ~TForm() override;

  // Reads the form's description, builds its components, binds its
  // published fields and handlers, then runs OnCreate. False, with the
  // reason in `error`, if the description does not load.
  bool Load(ReadError& error);

  const std::string& Caption() const { return caption_; }
  void SetCaption(const std::string& caption);
  int ClientWidth() const { return clientWidth_; }
  int ClientHeight() const { return clientHeight_; }
  void SetClientWidth(int width);
  void SetClientHeight(int height);
  // The outer height as laid out, client height plus the designed frame,
  // in the pixels of the display the form was laid out for, whatever the
  // scale it is shown at.
  int Height() const;
  void SetHeight(int height) override;
  // The resolution and the height of a line of the form's font it was laid
  // out with (96 and 13 by default). On a desktop of another resolution the
  // fonts grow with it and the layout with the fonts' lines.
  void SetPixelsPerInch(int ppi) { pixelsPerInch_ = ppi; }
  void SetTextHeight(int height) { textHeight_ = height; }
  // A distance laid out for the designed display, at the scale shown.
  int Scaled(int designed) const { return MulDiv(designed, scaleM_, scaleD_); }
  // A form keeps its place; its client area and everything on it scale.
  void ChangeScale(int m, int d) override;
  TFormBorderStyle BorderStyle() const { return borderStyle_; }
  void SetBorderStyle(TFormBorderStyle style);
  TPosition Position() const { return position_; }
  void SetPosition(TPosition position) { position_ = position; }

  TMainMenu* Menu() const { return menu_; }
  void SetMenu(TMainMenu* menu);
  TPopupMenu* PopupMenu() const { return popupMenu_; }
  void SetPopupMenu(TPopupMenu* menu) { popupMenu_ = menu; }
  TWinControl* ActiveControl() const { return activeControl_; }
  void SetActiveControl(TWinControl* control) { activeControl_ = control; }

  bool Visible() const { return formVisible_; }
  void Show();
  void Hide();
  void Close();
  // Asks OnCloseQuery whether the form may close.
  bool CloseQuery();
  int ShowModal();
  TModalResult ModalResult() const { return modalResult_; }
  void SetModalResult(TModalResult result);

  TNotifyEvent OnCreate;
  TNotifyEvent OnShow;
  TCloseQueryEvent OnCloseQuery;

  QWidget* Window() const { return Widget(); }
  QWidget* ClientWidget() const override { return client_; }
  QMenuBar* MenuBar() const { return menuBar_; }

  // The class name a description of this form must give its root.
  virtual std::string ClassName() const = 0;
  // The program the form belongs to, or nullptr.
  TFormHost* Host() const;

 protected:
  // The compiled-in description of this form, e.g. ":/forms/Zav32.form";
  // the pictures it names are looked up beside it.
  virtual std::string DescriptionResource() const = 0;
  // The handlers and component fields the description binds to.
  virtual void Publish(TPublished& table) = 0;
  // Runs once the description is read and bound, before OnCreate.
  virtual void Loaded() {}
  void ColorChanged() override;

 private:
  friend class FormWindow;
  void UpdateWindowSize(bool resize = true);
  void DesignedSizeChanged();
  void MaximizedHeightChanged();
  void PlaceStrip(QSize size);
  void SizeChangedByOthers();
  void PlaceOnScreen();
  void WindowStateChanged(Qt::WindowStates old);
  void StripMaximizedByOthers(Qt::WindowStates old);
  void NoteRestoredByOthers();
  void NoteMovedByOthers();
  void NoteDesignedPlace();
  void PlaceRestored();
  void ScaleToScreen();

  std::string caption_;
  int clientWidth_ = 0, clientHeight_ = 0;
  int laidOutClientHeight_ = 0;  // the client height the description gave, as shown
  // Folded while maximized: the maximized window's place and width, which
  // the shorter window keeps; and where the designed window sat before it
  // was maximized, to go back to.
  QRect strip_, normalPlace_;
  // Restored from the strip maximized: going back to normalPlace_, and
  // whether the window manager's own restore has been seen yet; the strip's
  // place, where the window manager restores to.
  bool restoring_ = false, restoredByOthers_ = false;
  QSize maximizedSize_;
  QPoint stripPlace_;
  // Where the window last sat at its designed size, neither maximized nor a
  // strip; and where the strip sits, which may be below strip_ (xfwm4 keeps a
  // normal window's title bar on the screen).
  QRect designedPlace_;
  // The window's place and size as the window system last told them.
  QRect placeSeen_;
  int sizeAsks_ = 0;  // asks for the designed size since the window system last gave one
  std::optional<QPoint> stripSeen_;
  int pixelsPerInch_ = 96, textHeight_ = 13;
  int scaleM_ = 1, scaleD_ = 1;
  TFormBorderStyle borderStyle_ = TFormBorderStyle::bsSizeable;
  TPosition position_ = TPosition::poDesigned;
  bool formVisible_ = false, shownBefore_ = false;
  TMainMenu* menu_ = nullptr;
  TPopupMenu* popupMenu_ = nullptr;
  TWinControl* activeControl_ = nullptr;
  TModalResult modalResult_ = mrNone;
  bool inModal_ = false;
  bool loading_ = false;  // the window is sized once, when the description is read
  QEventLoop* modalLoop_ = nullptr;
  QWidget* client_ = nullptr;
  QMenuBar* menuBar_ = nullptr;
};

// Reports on standard error, under the program's title, that the
// description of `form` did not load.
void ReportFormError(const TForm& form, const ReadError& error);

// Creates a secondary form from its description; on failure the reason is
// reported on standard error and the answer is nullptr.
template <class T>
T* NewForm(TComponent* owner) {
  T* form = new T(owner);
  ReadError error;
  if (form->Load(error)) return form;
  ReportFormError(*form, error);
  delete form;
  return nullptr;
}

template <>
struct EnumNames<TFormBorderStyle> {
  static constexpr std::initializer_list<std::pair<const char*, TFormBorderStyle>> kNames = {
      {"bsSingle", TFormBorderStyle::bsSingle},
      {"bsDialog", TFormBorderStyle::bsDialog},
      {"bsSizeable", TFormBorderStyle::bsSizeable}};
};
template <>
struct EnumNames<TPosition> {
  static constexpr std::initializer_list<std::pair<const char*, TPosition>> kNames = {
      {"poDesigned", TPosition::poDesigned}, {"poScreenCenter", TPosition::poScreenCenter}};
};

void RegisterFormClass();
