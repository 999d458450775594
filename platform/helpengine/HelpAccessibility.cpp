/*
 * Answers accessibility queries about the help viewer's window and topic pane from the live
 * widgets. ExposeHelpWindow and ExposeHelpTopic tag their widget with a property, and the factory
 * MakeHelpAccessible reads that tag when Qt asks for an interface. The pane's text, caret and
 * selection are read from its QTextEdit on each call. The one state kept here is the pair of
 * FocusedLink objects under the page: FollowTopicCaret sets them on caret moves, and both the
 * page's and the link's interfaces read them.
 */
#include "platform/helpengine/HelpAccessibility.h"

#include <QAccessible>
#include <QAccessibleObject>
#include <QAccessibleWidget>
#include <QFontMetrics>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>
#include <QVariant>
#include <QWidget>
#include <algorithm>
#include <vector>

namespace {

// The dynamic property that Mark writes and MakeHelpAccessible reads to tell which interface a
// widget gets.
constexpr char kPart[] = "helpAccessiblePart";

// The viewer's window: a frame, named by its title as its title bar is.
class HelpWindowAccessible : public QAccessibleWidget {
 public:
  explicit HelpWindowAccessible(QWidget* window) : QAccessibleWidget(window, QAccessible::Window) {}
  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Name) return widget()->windowTitle();
    return QAccessibleWidget::text(t);
  }
};

// The link the keyboard has reached in the topic pane (Tab selects one):
// while it is there, the pane's last child, with the focus. The pane has two,
// taking turns, so that going from link to link is a move of the focus too.
class FocusedLink : public QObject {
 public:
  // The page is both parent and owner, and Page() casts the parent back without a check, so a link
  // must stay under the page it was made for.
  explicit FocusedLink(QTextEdit* page) : QObject(page) { setObjectName("focusedLink"); }
  QTextEdit* Page() const { return static_cast<QTextEdit*>(parent()); }
  QString text;
  int start = -1;  // where it begins in the page, -1 while no link has the focus
};

// FocusedLink has no Q_OBJECT of its own, so the children are told apart by dynamic_cast rather
// than qobject_cast.
std::vector<FocusedLink*> LinksOf(const QTextEdit* page) {
  std::vector<FocusedLink*> links;
  for (QObject* child : page->children())
    if (auto* link = dynamic_cast<FocusedLink*>(child)) links.push_back(link);
  return links;
}

// The one that has a link, if any.
FocusedLink* LinkOf(const QTextEdit* page) {
  for (FocusedLink* link : LinksOf(page))
    if (link->start >= 0) return link;
  return nullptr;
}

class LinkAccessible : public QAccessibleObject {
 public:
  explicit LinkAccessible(FocusedLink* link) : QAccessibleObject(link) {}
  QAccessible::Role role() const override { return QAccessible::Link; }
  QString text(QAccessible::Text t) const override { return t == QAccessible::Name ? Of()->text : QString(); }
  void setText(QAccessible::Text, const QString&) override {}
  QAccessible::State state() const override {
    QAccessible::State state;
    state.focusable = state.linked = true;
    state.focused = Of()->start >= 0 && Of()->Page()->hasFocus();
    state.invisible = Of()->start < 0;
    return state;
  }
  QRect rect() const override {
    QTextCursor cursor(Of()->Page()->document());
    // An idle link has start -1, which is no position in a document, so it is measured from 0.
    cursor.setPosition(std::max(Of()->start, 0));
    const QRect r = Of()->Page()->cursorRect(cursor);
    // The width is that of the whole text set on one line in the page's font.
    const int width = QFontMetrics(Of()->Page()->font()).horizontalAdvance(Of()->text);
    return QRect(Of()->Page()->viewport()->mapToGlobal(r.topLeft()), QSize(width, r.height()));
  }
  QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(Of()->Page()); }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }

 private:
  FocusedLink* Of() const { return static_cast<FocusedLink*>(object()); }
};

}  // namespace

// Compares the link under the selection with the one marked before, moves the mark, and only then
// sends a focus event. The marks are kept up even when no event goes out, so later queries still
// find the right link.
void FollowTopicCaret(QTextEdit* page) {
  const QTextCursor cursor = page->textCursor();
  QTextCursor inside(page->document());
  // charFormat() describes the character before the cursor, hence the + 1: for a selection from 10
  // to 15 the cursor stands at 11 and reports on character 10.
  if (cursor.hasSelection()) inside.setPosition(cursor.selectionStart() + 1);  // the format of its first character
  const bool onLink = cursor.hasSelection() && inside.charFormat().isAnchor();
  FocusedLink* was = LinkOf(page);
  // Nothing has changed if the selection still begins at the marked link, or if no link was marked
  // and none is selected now.
  if (onLink ? was && was->start == cursor.selectionStart() : !was) return;
  const std::vector<FocusedLink*> links = LinksOf(page);
  // Takes the object not in use, so the focus event names a different object for each new link;
  // both from ExposeHelpTopic must exist.
  FocusedLink* now = onLink ? (was == links[0] ? links[1] : links[0]) : nullptr;
  // The old mark goes before the new one is set, so at most one link has a start of 0 or more, as
  // LinkOf expects.
  if (was) was->start = -1;
  if (now) {
    now->start = cursor.selectionStart();
    now->text = cursor.selectedText();
  }
  if (!page->hasFocus() || !QAccessible::isActive()) return;
  QAccessibleEvent focus(now ? static_cast<QObject*>(now) : page, QAccessible::Focus);
  QAccessible::updateAccessibility(&focus);
}

namespace {

// The topic pane: a read-only document with a caret that the arrow keys
// move, its text in lines as they are laid out on the page.
class TopicAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
 public:
  explicit TopicAccessible(QTextEdit* page) : QAccessibleWidget(page, QAccessible::Document) {}
  // Its name and description as any widget's, beside the text interface's text(start, end).
  using QAccessibleWidget::text;

  void* interface_cast(QAccessible::InterfaceType t) override {
    if (t == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
    return QAccessibleWidget::interface_cast(t);
  }
  QAccessible::State state() const override {
    QAccessible::State state = QAccessibleWidget::state();
    state.readOnly = state.multiLine = state.selectableText = true;
    // Page and link must not both claim the focus.
    if (LinkOf(Page())) state.focused = false;  // its link has it
    return state;
  }
  int childCount() const override { return QAccessibleWidget::childCount() + (LinkOf(Page()) ? 1 : 0); }
  QAccessibleInterface* child(int index) const override {
    FocusedLink* link = LinkOf(Page());
    // The link comes after the widget's ordinary children: with two of those, it is child 2 and
    // childCount() answers 3.
    if (index == QAccessibleWidget::childCount() && link) return QAccessible::queryAccessibleInterface(link);
    return QAccessibleWidget::child(index);
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    // The idle FocusedLink is not among the children, so it gets -1.
    if (child && dynamic_cast<FocusedLink*>(child->object()))
      return child->object() == LinkOf(Page()) ? QAccessibleWidget::childCount() : -1;
    return QAccessibleWidget::indexOfChild(child);
  }

  void selection(int index, int* start, int* end) const override {
    const QTextCursor cursor = Page()->textCursor();
    *start = index == 0 && cursor.hasSelection() ? cursor.selectionStart() : 0;
    *end = index == 0 && cursor.hasSelection() ? cursor.selectionEnd() : 0;
  }
  int selectionCount() const override { return Page()->textCursor().hasSelection() ? 1 : 0; }
  void addSelection(int start, int end) override { setSelection(0, start, end); }
  void removeSelection(int) override {
    QTextCursor cursor = Page()->textCursor();
    cursor.clearSelection();
    Page()->setTextCursor(cursor);
  }
  void setSelection(int, int start, int end) override {
    QTextCursor cursor = Page()->textCursor();
    // The anchor goes to start and the caret to end, each clamped to the text. If that moves the
    // caret, cursorPositionChanged runs FollowTopicCaret.
    cursor.setPosition(Bound(start));
    cursor.setPosition(Bound(end), QTextCursor::KeepAnchor);
    Page()->setTextCursor(cursor);
  }
  int cursorPosition() const override { return Page()->textCursor().position(); }
  void setCursorPosition(int position) override { setSelection(0, position, position); }
  QString text(int start, int end) const override { return PlainText().mid(start, end - start); }
  int characterCount() const override { return static_cast<int>(PlainText().size()); }
  QRect characterRect(int offset) const override {
    QTextCursor cursor(Page()->document());
    cursor.setPosition(Bound(offset));
    QRect r = Page()->cursorRect(cursor);
    const QString character = text(offset, offset + 1);
    // Past the last character there is nothing to measure, so a space lends its width and the
    // rectangle does not collapse.
    r.setWidth(QFontMetrics(Page()->font()).horizontalAdvance(character.isEmpty() ? QStringLiteral(" ") : character));
    return QRect(Page()->viewport()->mapToGlobal(r.topLeft()), r.size());
  }
  int offsetAtPoint(const QPoint& point) const override {
    return Page()->cursorForPosition(Page()->viewport()->mapFromGlobal(point)).position();
  }
  void scrollToSubstring(int start, int) override {
    // This moves the caret as well and drops any selection.
    setCursorPosition(start);
    Page()->ensureCursorVisible();
  }
  // Reports the whole text as a single run without attributes.
  QString attributes(int, int* start, int* end) const override {
    *start = 0;
    *end = characterCount();
    return {};
  }
  QString textAtOffset(int offset, QAccessible::TextBoundaryType type, int* start, int* end) const override {
    // Only lines need the page's layout; other boundaries, and text not laid out yet, go to Qt's
    // default.
    if (type != QAccessible::LineBoundary || !LineAt(offset, start, end))
      return QAccessibleTextInterface::textAtOffset(offset, type, start, end);
    return text(*start, *end);
  }

 private:
  QTextEdit* Page() const { return static_cast<QTextEdit*>(widget()); }
  // toPlainText() swaps block separators for '\n' one for one, so offsets into this string are
  // also cursor positions in the document.
  QString PlainText() const { return Page()->document()->toPlainText(); }
  int Bound(int offset) const { return std::clamp(offset, 0, characterCount()); }

  // The laid-out line that holds offset, with the line break that ends it.
  bool LineAt(int offset, int* start, int* end) const {
    const QTextBlock block = Page()->document()->findBlock(Bound(offset));
    const QTextLayout* layout = block.isValid() ? block.layout() : nullptr;
    if (!layout || layout->lineCount() == 0) return false;
    // The layout counts from the start of its block, not of the document. If it finds no line for
    // the offset, the last line stands in.
    QTextLine line = layout->lineForTextPosition(Bound(offset) - block.position());
    if (!line.isValid()) line = layout->lineAt(layout->lineCount() - 1);
    *start = block.position() + line.textStart();
    *end = *start + line.textLength();
    // Only a block's last line ends in a break. In a block at 100 whose second and last line
    // covers 40 to 55, the range is 140 to 155, then 156 with the break; the document's final
    // block has none to add.
    if (line.lineNumber() == layout->lineCount() - 1 && *end < characterCount()) ++*end;
    return true;
  }
};

// Qt calls this for objects of every kind, so anything not marked here gets nullptr, which leaves
// it to other factories and Qt's own.
QAccessibleInterface* MakeHelpAccessible(const QString&, QObject* object) {
  auto* widget = qobject_cast<QWidget*>(object);
  const QString part = widget ? widget->property(kPart).toString() : QString();
  if (part == "window") return new HelpWindowAccessible(widget);
  if (auto* page = qobject_cast<QTextEdit*>(widget); page && part == "topic") return new TopicAccessible(page);
  if (auto* link = dynamic_cast<FocusedLink*>(object)) return new LinkAccessible(link);
  return nullptr;
}

void Mark(QWidget* widget, const char* part) {
  // A function-local static installs the factory once, at the first widget marked. Qt caches an
  // object's interface, so the mark has to be set before one is first asked for.
  static const bool installed = (QAccessible::installFactory(MakeHelpAccessible), true);
  (void)installed;
  widget->setProperty(kPart, QString::fromLatin1(part));
}

}  // namespace

void ExposeHelpWindow(QWidget* window) { Mark(window, "window"); }
void ExposeHelpTopic(QTextEdit* page) {
  Mark(page, "topic");
  // Two links, for FollowTopicCaret to alternate between, made before the signal is connected
  // because it indexes both. A second call for the same page would add another pair and another
  // connection.
  new FocusedLink(page);
  new FocusedLink(page);
  QObject::connect(page, &QTextEdit::cursorPositionChanged, page, [page] { FollowTopicCaret(page); });
}
