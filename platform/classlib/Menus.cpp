/*
 * Keeps menus as trees of items, where an item holds one QAction that the Qt bar or window
 * displays. Adding an item records it and puts its action into the Qt side if that exists already;
 * a bar or pop-up window that comes later takes up the recorded items then. A user's choice
 * travels from the action's triggered signal through Click to OnClick. Highlights and closings go
 * to a listener that is searched for at each report, so menus can be built before they are joined
 * to one.
 */
#include "platform/classlib/Menus.h"

#include <QAction>
#include <QEvent>
#include <QMenu>
#include <QMenuBar>
#include <algorithm>
#include <functional>

#include "platform/shell/Handles.h"
#include "platform/shell/Shell.h"

namespace {
// Tells the listener what a menu window highlights: the item under the
// pointer or the keys, and nothing once neither points at an item (the
// pointer gone off the items, onto the window or a menu title).
class HighlightWatcher : public QObject {
 public:
  HighlightWatcher(QMenu* menu, std::function<TMenuListener*()> listener)
      : QObject(menu), menu_(menu), listener_(std::move(listener)) {
    QObject::connect(menu, &QMenu::hovered, this, [this](QAction* action) { Tell(TMenuItem::FromAction(action)); });
    QObject::connect(menu, &QMenu::aboutToHide, this, [this] {
      if (TMenuListener* l = listener_()) l->MenuClosed();
    });
    menu->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    switch (event->type()) {
      case QEvent::MouseMove:
      case QEvent::Leave:
      case QEvent::HoverLeave:
        // Once the menu has seen the move: is any item highlighted now?
        QMetaObject::invokeMethod(
            this,
            [this] {
              // The filter runs before the menu handles the event, when activeAction is still the
              // old one, so the test waits in the queue. A menu closed meanwhile stays silent
              // here, as MenuClosed covers that.
              if (menu_->isVisible() && !menu_->activeAction()) Tell(nullptr);
            },
            Qt::QueuedConnection);
        break;
      default: break;
    }
    return false;
  }

 private:
  void Tell(TMenuItem* item) {
    if (TMenuListener* l = listener_()) l->MenuItemHighlighted(item);
  }
  QMenu* menu_;
  std::function<TMenuListener*()> listener_;
};
}  // namespace

TMenuItem::TMenuItem(TComponent* owner)
    : TComponent(owner), action_(new QAction), peer_(AllocateHandle<TMenuItem>(this)) {
  handles::Attach(action_, peer_);
  QObject::connect(action_, &QAction::triggered, action_, [this] { Click(); });
}

std::string TMenuItem::SetParentComponent(TComponent* parent, TComponent*) {
  if (auto* menu = dynamic_cast<TMenu*>(parent)) {
    menu->Add(this);
    return {};
  }
  if (auto* item = dynamic_cast<TMenuItem*>(parent)) {
    item->Add(this);
    return {};
  }
  return "a menu item must sit in a menu or under another item";
}

TMenuItem::~TMenuItem() {
  // Children are not deleted here, only cut loose, or their own destructors would call Remove on a
  // dead parent. The item then leaves its own parent and menu while its action still exists, since
  // Remove needs it.
  for (TMenuItem* child : items_) child->parent_ = nullptr;
  if (parent_) parent_->Remove(this);
  if (menu_) menu_->Remove(this);
  ReleaseHandle(peer_);
  delete subMenu_.data();
  delete action_.data();
}

TMenuItem* TMenuItem::FromAction(const QAction* action) { return PeerObject<TMenuItem>(action); }

void TMenuItem::SetCaption(const std::string& caption) {
  if (caption == caption_) return;
  caption_ = caption;
  // A separator is a line alone; with text some styles draw a heading.
  action_->setSeparator(caption == "-");
  action_->setText(caption == "-" ? QString() : QString::fromStdString(caption));
}

void TMenuItem::SetChecked(bool checked) {
  if (checked == checked_) return;
  checked_ = checked;
  // Only a checked item shows a mark; an unchecked one shows nothing at all.
  action_->setCheckable(checked);
  // A QAction can be checked only while it is checkable, so the order of these two calls matters.
  action_->setChecked(checked);
}

void TMenuItem::SetDefault(bool on) {
  if (on == default_) return;
  default_ = on;
  QFont f = action_->font();
  f.setBold(on);
  action_->setFont(f);
}

void TMenuItem::SetEnabled(bool on) {
  if (on == enabled_) return;
  enabled_ = on;
  action_->setEnabled(on);
}

// Say Checked is true and the user picks the item: Qt clears the mark, and the first line sets it
// again before OnClick runs. A handler that wants it off calls SetChecked(false), which would do
// nothing if checked_ did not still say true.
void TMenuItem::Click() {
  // A checkable action flips its own mark on trigger; the mark follows Checked alone.
  action_->setChecked(checked_);
  if (OnClick) OnClick(this);
}

TMenu* TMenuItem::Menu() const {
  const TMenuItem* item = this;
  while (item->parent_) item = item->parent_;
  return item->menu_;
}

QMenu* TMenuItem::SubMenu() {
  if (!subMenu_) {
    subMenu_ = new QMenu;
    // Reported through the menu the item belongs to, found when it is shown.
    new HighlightWatcher(subMenu_, [this]() -> TMenuListener* {
      // Looked up late because an item may get children before it is in a menu itself; until then
      // Menu() is null and nothing is reported.
      TMenu* menu = Menu();
      return menu ? menu->Listener() : nullptr;
    });
    // Qt does not take ownership of the submenu, so the destructor deletes it. From here on the
    // action opens a submenu, even if no child is added.
    action_->setMenu(subMenu_);
  }
  return subMenu_;
}

void TMenuItem::Add(TMenuItem* item) {
  item->parent_ = this;
  items_.push_back(item);
  SubMenu()->addAction(item->Action());
}

void TMenuItem::Remove(TMenuItem* item) {
  items_.erase(std::remove(items_.begin(), items_.end(), item), items_.end());
  if (subMenu_ && item->Action()) subMenu_->removeAction(item->Action());
}

void TMenu::Add(TMenuItem* item) {
  item->menu_ = this;
  items_.push_back(item);
  // The item is listed first, then offered to the Qt side. With no bar or window yet, ItemAdded
  // does nothing and AttachTo or TPopupMenu::Menu adds the listed items later.
  ItemAdded(item);
}

// Only the list changes; the action leaves its bar or window when the item's destructor deletes
// it.
void TMenu::Remove(TMenuItem* item) { items_.erase(std::remove(items_.begin(), items_.end(), item), items_.end()); }

TMenuListener* TMenu::Listener() const {
  // The search starts above the menu itself and the nearest match wins.
  for (TComponent* c = Owner(); c; c = c->Owner())
    if (auto* listener = dynamic_cast<TMenuListener*>(c)) return listener;
  return nullptr;
}

void TMenu::Watch(QMenu* menu) {
  new HighlightWatcher(menu, [this] { return Listener(); });
}

void TMainMenu::AttachTo(QMenuBar* bar) {
  bar_ = bar;
  QObject::connect(bar, &QMenuBar::hovered, bar, [this](QAction* action) {
    if (TMenuListener* listener = Listener()) listener->MenuItemHighlighted(TMenuItem::FromAction(action));
  });
  for (TMenuItem* item : Items()) bar->addAction(item->Action());
}

void TMainMenu::ItemAdded(TMenuItem* item) {
  if (bar_) bar_->addAction(item->Action());
}

TPopupMenu::TPopupMenu(TComponent* owner) : TMenu(owner) {}

TPopupMenu::~TPopupMenu() { delete menu_.data(); }

QMenu* TPopupMenu::Menu() {
  if (!menu_) {
    menu_ = new QMenu;
    Watch(menu_);
    for (TMenuItem* item : Items()) menu_->addAction(item->Action());
  }
  return menu_;
}

void TPopupMenu::ItemAdded(TMenuItem* item) {
  if (menu_) menu_->addAction(item->Action());
}

void TPopupMenu::Popup(int x, int y, bool firstItemHighlighted) {
  // A tray host that shows the menu itself takes it instead.
  if (HandPopupToShell(Menu())) return;
  Menu()->popup(QPoint(x, y));
  if (!firstItemHighlighted) return;
  const QList<QAction*> actions = Menu()->actions();
  // With a separator, a disabled item and an enabled one in that order, the third is highlighted;
  // if none qualifies, the menu opens without a highlight.
  const auto first = std::find_if(actions.begin(), actions.end(),
                                  [](QAction* a) { return a->isVisible() && a->isEnabled() && !a->isSeparator(); });
  if (first != actions.end()) Menu()->setActiveAction(*first);
}

// ------------------------------------------------------------ class tables

void RegisterMenuClasses() {
  RegisterClass<TMainMenu>("TMainMenu", "");
  RegisterClass<TPopupMenu>("TPopupMenu", "");
  RegisterClass<TMenuItem>("TMenuItem", "")
      .Property("Caption", &TMenuItem::SetCaption)
      .Property("Hint", &TMenuItem::SetHint)
      .Property("HelpContext", &TMenuItem::SetHelpContext)
      .Property("Checked", &TMenuItem::SetChecked)
      .Property("Default", &TMenuItem::SetDefault)
      .Event("OnClick", &TMenuItem::OnClick);
}
