#pragma once
// TApplication: the program's one application object, its event loop,
// hints, help requests, minimize and restore, and its task-bar entry.
#include <QPoint>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/classlib/Forms.h"
#include "platform/classlib/Menus.h"
#include "platform/helpengine/WinHelp.h"

class QObject;
class QEvent;

// The two class libraries the editions were built on differ in small ways.
enum class TPlatformFlavour { Win16, Win32 };

class TApplication : public TComponent, public TMessageTarget, public TMenuListener, public TFormHost {
 public:
  explicit TApplication(TPlatformFlavour flavour);
  ~TApplication() override;

  TPlatformFlavour Flavour() const { return flavour_; }

  const std::string& Title() const override { return title_; }
  void SetTitle(const std::string& title) { title_ = title; }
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
  // The desktop session is ending: the main form's close query decides
  // whether it may; if it may, the program ends.
  bool QueryEndSession();
  void Terminate() override;
  bool Terminated() const override { return terminated_; }
  int ExitCode() const { return exitCode_; }
  TForm* MainForm() const override { return mainForm_; }

  const std::string& Hint() const { return hint_; }
  void SetHint(const std::string& hint);
  TNotifyEvent OnHint;
  bool ShowHint() const { return showHint_; }
  void SetShowHint(bool on);

  bool HelpCommand(std::uint16_t command, HelpData data);
  bool HelpContext(int context);

  TNotifyEvent OnMinimize;
  TNotifyEvent OnRestore;
  void Minimize() override;
  void Restore() override;
  bool Minimized() const { return minimized_; }
  // A form's modal run begins or ends; the open boxes go and come back with
  // the program.
  void ModalShown(TForm* box, bool shown) override;

  // The application window: the program's entry on the task bar. ShowWindow
  // with SW_HIDE takes the entry away, SW_SHOW puts it back.
  HWND Handle();
  bool TaskbarEntryShown() const { return taskbarEntry_; }

  // Reports from the platform's menus and widgets.
  void MenuItemHighlighted(TMenuItem* item) override;
  void MenuClosed() override;
  void MouseOver(QWidget* widget);

  void Dispatch(TMessage&) override {}
  BOOL ShowWindowCommand(int command) override;

 private:
  class EventFilter;
  bool AdoptForm(TForm* form);
  void SetTaskbarEntryShown(bool shown);
  bool HandleEvent(QObject* target, QEvent* event);
  bool HandleF1();
  bool HandleRightButton(QWidget* widget, QPoint globalPos);
  void HandleKeyboardContextMenu();
  // The icon's larger sizes for a top-level window, after its first paint.
  void GiveLargerIconSizes(QWidget* window);
  void ShowModalForms();

  TPlatformFlavour flavour_;
  std::string title_, helpFile_, hint_;
  bool showHint_ = true, minimized_ = false, terminated_ = false, taskbarEntry_ = true;
  bool running_ = false;             // inside Run's event loop
  bool boxesAwaitMainForm_ = false;  // restored, the open boxes come back once the main form is active
  int exitCode_ = 0;
  TForm* mainForm_ = nullptr;
  std::vector<TForm*> modalForms_;  // innermost last
  HWND handle_ = 0;
  EventFilter* filter_ = nullptr;
  std::unordered_set<const QWidget*> largerIconSizes_;  // windows that have them
  bool paintingAhead_ = false;                          // into a picture of its own
  bool largerIconsEverywhere_ = false;                  // the toolkit gives them to all
};

extern TApplication* Application;

// Every class of the class library, entered in the class registry; the
// application object does it when it is made.
void RegisterClassLibrary();

// Starts reading the sizes of the program's icon that its windows first show,
// on the start-up thread (DoAside), while the toolkit comes up; the
// application object takes them when it is made. Before QApplication.
void ReadMainIconAside();
