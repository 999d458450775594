#pragma once
// Forms and the application object.
#include <QObject>
#include <QPointer>
#include <functional>
#include <string>

#include "platform/Controls.h"
#include "platform/Help.h"

class QMenuBar;
class TMainMenu;
class TPopupMenu;
class TMenuItem;
class FormWindow;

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
  bool Load(std::string& error);

  const std::string& Caption() const { return caption_; }
  void SetCaption(const std::string& caption);
  int ClientWidth() const { return clientWidth_; }
  int ClientHeight() const { return clientHeight_; }
  void SetClientWidth(int width);
  void SetClientHeight(int height);
  // The outer height, as laid out: client height plus the designed frame.
  int Height() const { return clientHeight_ + kDesignedNonClientHeight; }
  void SetHeight(int height) override;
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

 protected:
  // The compiled-in description of this form, e.g. ":/forms/Zav32.form".
  virtual std::string DescriptionResource() const = 0;
  // The handlers and component fields the description binds to.
  virtual void Publish(TPublished& table) = 0;
  // Runs once the description is read and bound, before OnCreate.
  virtual void Loaded() {}
  void ColorChanged() override;

 private:
  friend class FormWindow;
  void UpdateWindowSize();
  void PlaceOnScreen();
  void WindowStateChanged(Qt::WindowStates old);

  std::string caption_;
  int clientWidth_ = 0, clientHeight_ = 0;
  TFormBorderStyle borderStyle_ = TFormBorderStyle::bsSizeable;
  TPosition position_ = TPosition::poDesigned;
  bool formVisible_ = false, shownBefore_ = false;
  TMainMenu* menu_ = nullptr;
  TPopupMenu* popupMenu_ = nullptr;
  TWinControl* activeControl_ = nullptr;
  TModalResult modalResult_ = mrNone;
  bool inModal_ = false;
  class QEventLoop* modalLoop_ = nullptr;
  QWidget* client_ = nullptr;
  QMenuBar* menuBar_ = nullptr;
};

// The two class libraries the editions were built on differ in small ways.
enum class TPlatformFlavour { Win16, Win32 };

class TApplication : public TComponent, public TMessageTarget {
 public:
  TApplication(TPlatformFlavour flavour);
  ~TApplication() override;

  TPlatformFlavour Flavour() const { return flavour_; }

  const std::string& Title() const { return title_; }
  void SetTitle(const std::string& title);
  const std::string& HelpFile() const { return helpFile_; }
  void SetHelpFile(const std::string& path) { helpFile_ = path; }

  // Builds a form from its description; the first becomes the main form.
  // A description that fails to load is reported on standard error, the
  // form is not kept, and Run() ends at once with a non-zero exit code.
  template <class T>
  void CreateForm(T*& reference) {
    T* form = new T(this);
    reference = AdoptForm(form) ? form : nullptr;
  }
  // Shows the main form and runs the event loop until Terminate.
  void Run();
  void Terminate();
  bool Terminated() const { return terminated_; }
  int ExitCode() const { return exitCode_; }
  TForm* MainForm() const { return mainForm_; }

  const std::string& Hint() const { return hint_; }
  void SetHint(const std::string& hint);
  TNotifyEvent OnHint;
  bool ShowHint() const { return showHint_; }
  void SetShowHint(bool on);

  bool HelpCommand(std::uint16_t command, HelpData data);
  bool HelpContext(int context);

  TNotifyEvent OnMinimize;
  TNotifyEvent OnRestore;
  void Minimize();
  void Restore();
  bool Minimized() const { return minimized_; }

  // The application window: the program's entry on the task bar.
  HWND Handle();
  bool TaskbarEntryShown() const { return taskbarEntry_; }
  void SetTaskbarEntryShown(bool shown);

  // Reports from the platform's menus and widgets.
  void MenuItemHighlighted(TMenuItem* item);
  void MenuClosed();
  void MouseOver(QWidget* widget);

  void Dispatch(TMessage&) override {}

 private:
  class EventFilter;
  bool AdoptForm(TForm* form);
  bool HandleEvent(QObject* target, QEvent* event);
  bool HandleF1();
  bool HandleRightButton(QWidget* widget, QPoint globalPos);
  void HandleKeyboardContextMenu();

  TPlatformFlavour flavour_;
  std::string title_, helpFile_, hint_;
  bool showHint_ = true, minimized_ = false, terminated_ = false, taskbarEntry_ = true;
  int exitCode_ = 0;
  TForm* mainForm_ = nullptr;
  HWND handle_ = 0;
  EventFilter* filter_ = nullptr;
};

extern TApplication* Application;

void ReportFormError(const std::string& error);

// Creates a secondary form from its description; on failure the reason is
// reported on standard error and the answer is nullptr.
template <class T>
T* NewForm(TComponent* owner) {
  T* form = new T(owner);
  std::string error;
  if (form->Load(error)) return form;
  ReportFormError(error);
  delete form;
  return nullptr;
}

inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOW = 5;
// Only the application window is known here: SW_HIDE takes the program's
// entry off the task bar, SW_SHOW puts it back.
BOOL ShowWindow(HWND window, int command);
