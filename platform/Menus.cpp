/*
 * Builds menus on Qt: an item wraps a QAction, and a submenu, popup or menu bar shows the actions
 * of the items added to it. A property on the action leads back to its item, so hovers reach
 * Application as items, while a trigger arrives at Click. The lists in items and menus hold plain
 * pointers, so an item takes itself out of them when it is destroyed. RegisterMenuClasses makes
 * the classes and their properties known to form descriptions.
 */
#include "platform/Menus.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <algorithm>

#include "platform/FormBuilder.h"
#include "platform/Forms.h"

namespace {
const char* const kItemProperty = "vclMenuItem";

void WatchMenu(QMenu* menu) {
  QObject::connect(menu, &QMenu::hovered, menu, [](QAction* action) {
    Application->MenuItemHighlighted(TMenuItem::FromAction(action));
  });
  QObject::connect(menu, &QMenu::aboutToHide, menu, [] { Application->MenuClosed(); });
}
}  // namespace

TMenuItem::TMenuItem(TComponent* owner) : TComponent(owner), action_(new QAction) {
  action_->setProperty(kItemProperty, QVariant::fromValue<quintptr>(reinterpret_cast<quintptr>(this)));
  QObject::connect(action_, &QAction::triggered, action_, [this] { Click(); });
}

// Children may still be alive, so their parent_ is cleared first; otherwise their own destructors
// would call Remove on a dead item.
TMenuItem::~TMenuItem() {
  for (TMenuItem* child : items_) child->parent_ = nullptr;
  if (parent_) parent_->Remove(this);
  if (menu_) menu_->Remove(this);
  delete subMenu_.data();
  delete action_.data();
}

// Null for a null action or one that no TMenuItem made, since that lacks the property.
TMenuItem* TMenuItem::FromAction(const QAction* action) {
  if (!action) return nullptr;
  QVariant v = action->property(kItemProperty);
  return v.isValid() ? reinterpret_cast<TMenuItem*>(v.value<quintptr>()) : nullptr;
}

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

void TMenuItem::Click() {
  // A checkable action flips its own mark on trigger; the mark follows Checked alone.
  action_->setChecked(checked_);
  if (OnClick) OnClick(this);
}

// TMenu::Add sets menu_ on top-level items alone, so the climb to the root finds it; null if the
// root is in no menu.
TMenu* TMenuItem::Menu() const {
  const TMenuItem* item = this;
  while (item->parent_) item = item->parent_;
  return item->menu_;
}

// Made on first use, so an item without children keeps a plain action that can be clicked.
QMenu* TMenuItem::SubMenu() {
  if (!subMenu_) {
    subMenu_ = new QMenu;
    WatchMenu(subMenu_);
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
  // Tests subMenu_ directly, as SubMenu() would create a menu just to remove from it.
  if (subMenu_ && item->Action()) subMenu_->removeAction(item->Action());
}

void TMenu::Add(TMenuItem* item) {
  item->menu_ = this;
  items_.push_back(item);
  ItemAdded(item);
}

// Only the list changes here; when an item is being destroyed, deleting its QAction takes it off
// the widgets showing it.
void TMenu::Remove(TMenuItem* item) {
  items_.erase(std::remove(items_.begin(), items_.end(), item), items_.end());
}

void TMainMenu::AttachTo(QMenuBar* bar) {
  bar_ = bar;
  QObject::connect(bar, &QMenuBar::hovered, bar, [](QAction* action) {
    Application->MenuItemHighlighted(TMenuItem::FromAction(action));
  });
  // Items added before the bar was attached go in now; later ones come through ItemAdded, which
  // does nothing while bar_ is null.
  for (TMenuItem* item : Items()) bar->addAction(item->Action());
}

void TMainMenu::ItemAdded(TMenuItem* item) {
  if (bar_) bar_->addAction(item->Action());
}

TPopupMenu::TPopupMenu(TComponent* owner) : TMenu(owner), menu_(new QMenu) { WatchMenu(menu_); }

TPopupMenu::~TPopupMenu() { delete menu_.data(); }

void TPopupMenu::ItemAdded(TMenuItem* item) { menu_->addAction(item->Action()); }

// Takes screen coordinates and returns at once, without waiting for a choice.
void TPopupMenu::Popup(int x, int y) { menu_->popup(QPoint(x, y)); }

// ------------------------------------------------------------ class tables


void RegisterMenuClasses() {
  using namespace formvalue;
  RegisterClass("TMainMenu", "", [](TComponent* owner) { return new TMainMenu(owner); });
  RegisterClass("TPopupMenu", "", [](TComponent* owner) { return new TPopupMenu(owner); });
  // Descriptions go through the same setters as code, so a Caption of "-" makes a separator here
  // too.
  RegisterClass("TMenuItem", "", [](TComponent* owner) { return new TMenuItem(owner); })
      .Property<TMenuItem>("Caption", StringProperty<TMenuItem>([](TMenuItem& m, const std::string& s) { m.SetCaption(s); }))
      .Property<TMenuItem>("Hint", StringProperty<TMenuItem>([](TMenuItem& m, const std::string& s) { m.SetHint(s); }))
      .Property<TMenuItem>("HelpContext", IntProperty<TMenuItem>([](TMenuItem& m, int n) { m.SetHelpContext(n); }))
      .Property<TMenuItem>("Checked", BoolProperty<TMenuItem>([](TMenuItem& m, bool b) { m.SetChecked(b); }))
      .Property<TMenuItem>("Default", BoolProperty<TMenuItem>([](TMenuItem& m, bool b) { m.SetDefault(b); }))
      .Property<TMenuItem>("OnClick", EventMember(&TMenuItem::OnClick));
}
