#pragma once
// Menus: a form's menu bar, pop-up menus and their items, over QMenu and QAction.
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <string>
#include <vector>

#include "platform/components/ClassRegistry.h"
#include "platform/components/Classes.h"

class QAction;
class QMenu;
class QMenuBar;
class TMenu;
class TMenuItem;

// Hears which menu item is highlighted and when a menu closes: the first of
// a menu's owners, going up, that is one (the application object).
class TMenuListener {
 public:
  virtual ~TMenuListener() = default;
  virtual void MenuItemHighlighted(TMenuItem* item) = 0;  // nullptr: none
  virtual void MenuClosed() = 0;
};

class TMenuItem : public TComponent {
 public:
  explicit TMenuItem(TComponent* owner);
  ~TMenuItem() override;
  std::string SetParentComponent(TComponent* parent, TComponent* root) override;

  const std::string& Caption() const { return caption_; }
  void SetCaption(const std::string& caption);
  const std::string& Hint() const { return hint_; }
  void SetHint(const std::string& hint) { hint_ = hint; }
  int HelpContext() const { return helpContext_; }
  void SetHelpContext(int context) { helpContext_ = context; }
  bool Checked() const { return checked_; }
  void SetChecked(bool checked);
  bool Default() const { return default_; }
  void SetDefault(bool on);
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool on);
  bool IsSeparator() const { return caption_ == "-"; }

  TNotifyEvent OnClick;
  void Click();

  TMenuItem* Parent() const { return parent_; }
  TMenu* Menu() const;  // the menu the item belongs to, through its parents
  const std::vector<TMenuItem*>& Items() const { return items_; }
  void Add(TMenuItem* item);

  QAction* Action() const { return action_; }
  QMenu* SubMenu();  // made when the item gets children
  static TMenuItem* FromAction(const QAction* action);

 private:
  friend class TMenu;
  void Remove(TMenuItem* item);

  std::string caption_, hint_;
  int helpContext_ = 0;
  bool checked_ = false, default_ = false, enabled_ = true;
  TMenuItem* parent_ = nullptr;
  TMenu* menu_ = nullptr;  // set on top-level items
  std::vector<TMenuItem*> items_;
  QPointer<QAction> action_;
  std::uint32_t peer_ = 0;  // the action leads back here through it
  QPointer<QMenu> subMenu_;
};

class TMenu : public TComponent {
 public:
  explicit TMenu(TComponent* owner) : TComponent(owner) {}
  const std::vector<TMenuItem*>& Items() const { return items_; }
  void Add(TMenuItem* item);
  void Remove(TMenuItem* item);
  virtual bool IsPopup() const = 0;
  TMenuListener* Listener() const;

 protected:
  virtual void ItemAdded(TMenuItem* item) = 0;
  // Reports what `menu` highlights and its closing to the listener.
  void Watch(QMenu* menu);

 private:
  std::vector<TMenuItem*> items_;
};

class TMainMenu : public TMenu {
 public:
  explicit TMainMenu(TComponent* owner) : TMenu(owner) {}
  bool IsPopup() const override { return false; }
  // The form whose menu this is builds its menu bar from it.
  void AttachTo(QMenuBar* bar);
  QMenuBar* Bar() const { return bar_; }

 protected:
  void ItemAdded(TMenuItem* item) override;

 private:
  QPointer<QMenuBar> bar_;
};

class TPopupMenu : public TMenu {
 public:
  explicit TPopupMenu(TComponent* owner);
  ~TPopupMenu() override;
  bool IsPopup() const override { return true; }
  // Opens with its top-left corner at the screen point, its first item
  // highlighted if asked; a chosen item's OnClick runs afterwards, from the
  // event loop.
  void Popup(int x, int y, bool firstItemHighlighted = false);
  // The menu's window, made when it is first needed: a menu that is never
  // opened costs no window.
  QMenu* Menu();

 protected:
  void ItemAdded(TMenuItem* item) override;

 private:
  QPointer<QMenu> menu_;
};

void RegisterMenuClasses();
