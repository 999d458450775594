#include "platform/helpengine/HelpViewer.h"

#include <QAbstractListModel>
#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QUrl>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/helpengine/HelpAccessibility.h"
#include "platform/helpengine/HelpFile.h"
#include "platform/helpengine/HelpIndex.h"
#include "platform/helpengine/HelpPage.h"
#include "platform/shell/Legibility.h"
#include "platform/shell/Placement.h"
#include "platform/shell/Resources.h"
#include "platform/text/TextFile.h"

namespace {

constexpr std::size_t kMaxKeywordBytes = 256;

// Shows the topics of the file as pages of their own, so the browser keeps
// the history of what was read. Only "topic:<id>" of a topic in the file is
// ever shown: outside addresses, other files and programs are never opened
// from help text.
class TopicBrowser : public QTextBrowser {
 public:
  explicit TopicBrowser(const HelpFile& file) : file_(file) {
    setOpenLinks(false);
    setOpenExternalLinks(false);
    // A caret the arrow keys move, so the page is read line by line too.
    setTextInteractionFlags(Qt::TextBrowserInteraction | Qt::TextSelectableByKeyboard);
    ExposeHelpTopic(this);
  }

  const HelpTopic* TopicAt(const QUrl& url) const {
    if (url.scheme() != kTopicScheme || url.hasQuery() || url.hasFragment() || !url.host().isEmpty()) return nullptr;
    return file_.FindTopic(url.path().toStdString());
  }

  // The desktop's link colour, lightened or darkened until it reads on the
  // page: some dark themes give one too dim for their own background.
  QColor LinkColour() const { return LegibleOn(palette().color(QPalette::Link), palette().color(QPalette::Base)); }

 protected:
  QVariant loadResource(int type, const QUrl& url) override {
    const HelpTopic* topic = type == QTextDocument::HtmlResource ? TopicAt(url) : nullptr;
    if (!topic) return {};
    // Links are written in a colour that reads on the page's background.
    document()->setDefaultStyleSheet(QStringLiteral("a { color: %1; }").arg(LinkColour().name()));
    return TopicHtml(file_, *topic);
  }
  void changeEvent(QEvent* event) override {
    QTextBrowser::changeEvent(event);
    // A new theme: the page again, its links in the new colours.
    if (event->type() == QEvent::PaletteChange && !source().isEmpty()) reload();
  }
  void doSetSource(const QUrl& url, QTextDocument::ResourceType type) override {
    if (url.isEmpty() || TopicAt(url)) QTextBrowser::doSetSource(url, type);
  }
  // Tab and Shift+Tab go from link to link.
  bool focusNextPrevChild(bool next) override {
    const bool moved = QTextBrowser::focusNextPrevChild(next);
    if (hasFocus()) FollowTopicCaret(this);
    return moved;
  }

 private:
  const HelpFile& file_;
};

// The contents: one row per topic, its title, in file order.
class ContentsModel : public QAbstractListModel {
 public:
  void Show(const HelpFile* file) {
    beginResetModel();
    file_ = file;
    endResetModel();
  }
  int rowCount(const QModelIndex& parent = {}) const override {
    return parent.isValid() || !file_ ? 0 : static_cast<int>(file_->topics.size());
  }
  QVariant data(const QModelIndex& index, int role) const override {
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= rowCount()) return {};
    return QString::fromStdString(file_->topics[static_cast<std::size_t>(index.row())].title);
  }
  const HelpTopic* TopicAt(const QModelIndex& index) const {
    return index.isValid() && index.row() < rowCount() ? &file_->topics[static_cast<std::size_t>(index.row())]
                                                       : nullptr;
  }

 private:
  const HelpFile* file_ = nullptr;
};

// The index: one row per keyword and topic, filtered as the user types.
class IndexModel : public QAbstractListModel {
 public:
  void Show(const HelpFile* file) {
    beginResetModel();
    rows_.reset();
    file_ = file;
    if (file) rows_ = std::make_unique<HelpIndexRows>(*file);
    endResetModel();
  }
  void Filter(const QString& text) {
    if (!rows_) return;
    beginResetModel();
    rows_->Filter(text);
    endResetModel();
  }
  int rowCount(const QModelIndex& parent = {}) const override {
    return parent.isValid() || !rows_ ? 0 : static_cast<int>(rows_->Count());
  }
  QVariant data(const QModelIndex& index, int role) const override {
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= rowCount()) return {};
    return rows_->Text(static_cast<std::size_t>(index.row()));
  }
  const HelpTopic* TopicAt(const QModelIndex& index) const {
    if (!index.isValid() || index.row() >= rowCount()) return nullptr;
    return &file_->topics[rows_->At(static_cast<std::size_t>(index.row())).topic];
  }

 private:
  const HelpFile* file_ = nullptr;
  std::unique_ptr<HelpIndexRows> rows_;
};

// A list whose current row, set while the focus is elsewhere (a link
// followed, letters typed into the index field), tells a screen reader
// nothing of a focus that did not move.
class QuietListView : public QListView {
 protected:
  void currentChanged(const QModelIndex& current, const QModelIndex& previous) override {
    if (hasFocus())
      QListView::currentChanged(current, previous);
    else
      QAbstractItemView::currentChanged(current, previous);  // QListView's own only reports the focus
  }
};

// A list of many rows of one line each: no row is measured but the first.
QListView* MakeList(QAbstractItemModel* model) {
  auto* list = new QuietListView;
  list->setModel(model);
  list->setUniformItemSizes(true);
  list->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list->setSelectionMode(QAbstractItemView::SingleSelection);
  return list;
}

}  // namespace

class HelpViewerWindow : public QWidget {
 public:
  HelpViewerWindow() : QWidget(nullptr) {
    setObjectName("helpViewer");
    ExposeHelpWindow(this);  // a frame named by its title
    setWindowTitle("Help");
    // Closing help must not end the program, say while its window is in the tray.
    setAttribute(Qt::WA_QuitOnClose, false);
    setFont(ReadingFont());
    CreateWidgets();
    ConnectWidgets();
  }

  // Reads the file and parses it unless it is the same path with the same
  // bytes as last time. False (and the reason shown) if it cannot be used.
  bool Load(const std::string& path) {
    std::string bytes, unreadable;
    QString problem;
    const QString qpath = QString::fromStdString(path);
    // One byte more than a help file may have, so the reader sees it is too big.
    if (!ReadTextFile(path, kHelpMaxBytes, bytes, unreadable))
      problem = "Cannot open the help file " + qpath + ": " + QString::fromStdString(unreadable);
    if (problem.isEmpty() && path == path_ && bytes == bytes_ && readOnce_) return ShowLoadResult();
    readOnce_ = problem.isEmpty();
    path_ = path;
    bytes_ = std::move(bytes);
    loadError_ = problem;
    Reset();
    if (problem.isEmpty()) {
      ReadError error;
      const std::string source = QFileInfo(qpath).fileName().toStdString();
      if (ParseHelpFile(bytes_, source, file_, error)) {
        loaded_ = true;
        FillLists();
        setWindowTitle(QString::fromStdString(file_.title));
      } else {
        loadError_ = "The help file " + qpath + " has an error: " + QString::fromStdString(error.Message());
      }
    }
    return ShowLoadResult();
  }

  // Opens beside `beside` (the program's main window) on its monitor; help
  // already open stays where the user has it.
  void Present(const QWidget* beside) {
    if (!isVisible()) {
      // Room for the odds tables beside the contents, in lines of this font,
      // as much of it as the monitor has.
      const QFontMetrics metrics(font());
      const QSize wanted(metrics.averageCharWidth() * 110, metrics.lineSpacing() * 38);
      resize(FitOnScreen(this, placed_ ? size() : wanted, beside));
      placed_ = true;
      PlaceBeside(this, beside, FrameOf(beside));
    }
    show();
    raise();
    activateWindow();
  }

  // Help is read at length: in the desktop's own text font, not the
  // program's small dialog font. Where that is a generic name ("Sans
  // Serif"), the font configuration of a small install may give it a
  // typewriter face; Liberation Sans, which the program's package brings,
  // then takes its place.
  static QFont ReadingFont() {
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    if (!QFontInfo(font).fixedPitch()) return font;
    font.setFamilies({QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans"), font.family()});
    font.setStyleHint(QFont::SansSerif);
    return font;
  }

  const HelpFile& File() const { return file_; }
  const std::string& CurrentTopicId() const { return current_; }
  QString Message() const { return message_->text(); }

  void ShowTopic(const HelpTopic& topic) { topicView_->setSource(TopicUrl(topic.id)); }

  void ShowContentsTopic() { ShowTopic(file_.Contents()); }

  void ShowContext(HelpData context) {
    if (const HelpTopic* topic = file_.FindContext(context)) {
      ShowTopic(*topic);
      return;
    }
    ShowContentsTopic();
    SetMessage(QStringLiteral("No topic has the context number %1; showing the contents.").arg(context));
  }

  // The topic to be read: the keyboard focus on the page, at its top.
  void FocusTopic() { topicView_->setFocus(Qt::OtherFocusReason); }

  void ShowTopicsView() {
    if (current_.empty()) ShowContentsTopic();
    tabs_->setCurrentWidget(contentsList_);
    contentsList_->setFocus();
  }

  void ShowIndex(const QString& keyword) {
    if (current_.empty()) ShowContentsTopic();
    tabs_->setCurrentIndex(1);
    indexFilter_->setText(keyword);
    FilterIndex(keyword);  // also when the text did not change
    indexFilter_->setFocus();
    indexFilter_->selectAll();
  }

 private:
  void CreateWidgets() {
    backButton_ = MakeButton("helpBack", "Back", "Go back to the topic shown before");
    forwardButton_ = MakeButton("helpForward", "Forward", "Go forward again to the topic left with Back");
    backButton_->setEnabled(false);
    forwardButton_->setEnabled(false);

    contentsList_ = MakeList(&contents_);
    Name(contentsList_, "helpContentsList", "Topics");
    indexFilter_ = new QLineEdit;
    Name(indexFilter_, "helpIndexFilter", "Type the first letters of a keyword");
    indexFilter_->setPlaceholderText("Type a keyword");
    indexFilter_->setClearButtonEnabled(true);
    indexList_ = MakeList(&index_);
    Name(indexList_, "helpIndexList", "Keywords");
    // An empty list says why it is empty.
    indexNone_ = new QLabel("No keyword matches what you typed.");
    Name(indexNone_, "helpIndexNone", "No keyword found");
    indexNone_->setWordWrap(true);
    indexNone_->hide();

    auto* indexPage = new QWidget;
    auto* indexLayout = new QVBoxLayout(indexPage);
    indexLayout->setContentsMargins(0, 0, 0, 0);
    indexLayout->addWidget(indexFilter_);
    indexLayout->addWidget(indexNone_);
    indexLayout->addWidget(indexList_);
    tabs_ = new QTabWidget;
    Name(tabs_, "helpTabs", "Contents and index");
    tabs_->addTab(contentsList_, "Contents");
    tabs_->addTab(indexPage, "Index");

    message_ = new QLabel;
    Name(message_, "helpMessage", "Message");
    message_->setTextFormat(Qt::PlainText);  // file paths and parse errors are never markup
    message_->setWordWrap(true);
    message_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // A note on pale yellow, dark lettered whatever the theme.
    message_->setStyleSheet("QLabel { background: #fff3c4; color: #000000; border: 1px solid #c9a227; padding: 6px; }");
    message_->hide();
    topicView_ = new TopicBrowser(file_);
    Name(topicView_, "helpTopic", "Help topic");

    auto* topicPane = new QWidget;
    auto* topicLayout = new QVBoxLayout(topicPane);
    topicLayout->setContentsMargins(0, 0, 0, 0);
    topicLayout->addWidget(message_);
    topicLayout->addWidget(topicView_, 1);
    auto* splitter = new QSplitter;
    splitter->addWidget(tabs_);
    splitter->addWidget(topicPane);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({240, 520});

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(backButton_);
    buttons->addWidget(forwardButton_);
    buttons->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(splitter, 1);
  }

  void ConnectWidgets() {
    connect(backButton_, &QPushButton::clicked, topicView_, &QTextBrowser::backward);
    connect(forwardButton_, &QPushButton::clicked, topicView_, &QTextBrowser::forward);
    connect(topicView_, &QTextBrowser::backwardAvailable, backButton_, &QPushButton::setEnabled);
    connect(topicView_, &QTextBrowser::forwardAvailable, forwardButton_, &QPushButton::setEnabled);
    connect(topicView_, &QTextBrowser::sourceChanged, this, [this](const QUrl& url) { TopicShown(url); });
    connect(topicView_, &QTextBrowser::anchorClicked, topicView_, [this](const QUrl& url) {
      if (topicView_->TopicAt(url)) topicView_->setSource(url);
    });
    const auto openContents = [this](const QModelIndex& index) { Open(contents_.TopicAt(index)); };
    connect(contentsList_, &QListView::activated, this, openContents);
    // One click on a contents entry is enough to read it.
    connect(contentsList_, &QListView::clicked, this, openContents);
    connect(indexList_, &QListView::activated, this, [this](const QModelIndex& index) { Open(index_.TopicAt(index)); });
    connect(indexFilter_, &QLineEdit::textEdited, this, [this](const QString& text) { FilterIndex(text); });
    connect(indexFilter_, &QLineEdit::returnPressed, this,
            [this] { Open(index_.TopicAt(indexList_->currentIndex())); });
  }

  // Whatever led to it (a list, a link, Back or Forward), a new topic is
  // marked in the contents and clears the note of the last command.
  void TopicShown(const QUrl& url) {
    const HelpTopic* topic = topicView_->TopicAt(url);
    current_ = topic ? topic->id : std::string();
    if (const auto it = file_.byId.find(current_); topic && it != file_.byId.end())
      contentsList_->setCurrentIndex(contents_.index(static_cast<int>(it->second)));
    // Read from the top, the topic named along with the page.
    topicView_->moveCursor(QTextCursor::Start);
    topicView_->setAccessibleDescription(topic ? QString::fromStdString(topic->title) : QString());
    SetMessage({});
    // The page is laid out whole now rather than in steps while the user
    // types or scrolls: a long one would hold up each of them in turn.
    QTextDocument* page = topicView_->document();
    page->documentLayout()->blockBoundingRect(page->lastBlock());
  }

  QPushButton* MakeButton(const char* name, const QString& text, const QString& description) {
    auto* button = new QPushButton(text);
    Name(button, name, text);
    button->setAccessibleDescription(description);
    button->setToolTip(description);
    return button;
  }

  static void Name(QWidget* widget, const char* objectName, const QString& accessibleName) {
    widget->setObjectName(objectName);
    widget->setAccessibleName(accessibleName);
  }

  void Reset() {
    loaded_ = false;
    topicView_->setSource(QUrl());
    topicView_->clearHistory();
    // The lists let go of the file before it goes.
    contents_.Show(nullptr);
    index_.Show(nullptr);
    file_ = HelpFile{};
    current_.clear();
    indexFilter_->clear();
    indexNone_->hide();
    topicView_->clear();
    setWindowTitle("Help");
  }

  bool ShowLoadResult() {
    if (loaded_) return true;
    topicView_->clear();
    SetMessage(loadError_);
    return false;
  }

  void SetMessage(const QString& text) {
    message_->setText(text);
    message_->setVisible(!text.isEmpty());
  }

  void FillLists() {
    contents_.Show(&file_);
    index_.Show(&file_);
  }

  // Keeps the keywords that have a word starting with the typed text,
  // ignoring case ("ro" finds "roll" and "Roll button", not "arrows"), and
  // selects the first of them so Enter opens it.
  void FilterIndex(const QString& text) {
    index_.Filter(text);
    indexList_->setCurrentIndex(index_.index(0));
    indexList_->scrollToTop();
    indexNone_->setVisible(loaded_ && index_.rowCount() == 0);
  }

  void Open(const HelpTopic* topic) {
    if (topic) ShowTopic(*topic);
  }

  QPushButton* backButton_ = nullptr;
  QPushButton* forwardButton_ = nullptr;
  QTabWidget* tabs_ = nullptr;
  ContentsModel contents_;
  IndexModel index_;
  QListView* contentsList_ = nullptr;
  QLineEdit* indexFilter_ = nullptr;
  QListView* indexList_ = nullptr;
  QLabel* indexNone_ = nullptr;
  QLabel* message_ = nullptr;
  TopicBrowser* topicView_ = nullptr;

  std::string path_;
  std::string bytes_;
  bool readOnce_ = false;
  bool loaded_ = false;
  QString loadError_;
  HelpFile file_;
  std::string current_;
  bool placed_ = false;
};

namespace {

// A window still alive when the application object is already gone cannot be
// deleted safely; it is parked here, still reachable, for the process to end.
HelpViewerWindow* parkedAtExit = nullptr;

std::string KeywordFrom(HelpData data) {
  const auto* keyword = reinterpret_cast<const char*>(data);
  if (!keyword) return {};
  return std::string(keyword, strnlen(keyword, kMaxKeywordBytes));
}

// A viewer the system has no room for is not opened: the call fails, and a
// small box (which takes no more than the main window did) says why.
void SayNoRoom(const std::string& why) {
  const QString text = QString::fromStdString("Help cannot be opened now: " + why + ".");
  std::fprintf(stderr, "%s: %s\n", qPrintable(QCoreApplication::applicationName()), qPrintable(text));
  auto* box = new QMessageBox(QMessageBox::Warning, "Help", text, QMessageBox::Ok);
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->show();
}

}  // namespace

THelpViewerEngine::THelpViewerEngine() = default;

THelpViewerEngine::~THelpViewerEngine() {
  if (!QCoreApplication::instance()) parkedAtExit = window_.release();
}

HelpViewerWindow& THelpViewerEngine::EnsureWindow() {
  if (!window_) {
    window_ = std::make_unique<HelpViewerWindow>();
    // The program's own engine outlives the event loop; drop the window while
    // the application can still take it down. The window is the context, so
    // the connection goes with it and `this` is never used after its end.
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, window_.get(), [this] { window_.reset(); });
  }
  return *window_;
}

bool THelpViewerEngine::WinHelp(HWND owner, const std::string& helpFile, std::uint16_t command, HelpData data) {
  if (command == HELP_QUIT) {
    if (window_) window_->close();
    return true;
  }
  if (command != HELP_CONTEXT && command != HELP_CONTENTS && command != HELP_FINDER && command != HELP_PARTIALKEY &&
      command != HELP_HELPONHELP)
    return false;
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return false;  // no widgets without one
  if (const std::string why = ShortOfResourcesForWindow(); !why.empty()) {
    SayNoRoom(why);
    return false;
  }

  HelpViewerWindow& window = EnsureWindow();
  const bool usable = window.Load(helpFile);
  window.Present(WindowOf(owner));
  if (!usable) return false;
  switch (command) {
    case HELP_CONTEXT: window.ShowContext(data); break;
    case HELP_CONTENTS: window.ShowContentsTopic(); break;
    case HELP_FINDER: window.ShowTopicsView(); break;
    case HELP_PARTIALKEY: window.ShowIndex(QString::fromStdString(KeywordFrom(data))); break;
    case HELP_HELPONHELP: window.ShowTopic(window.File().HelpOnHelp()); break;
  }
  if (command == HELP_CONTEXT || command == HELP_CONTENTS || command == HELP_HELPONHELP) window.FocusTopic();
  return true;
}

bool THelpViewerEngine::IsOpen() const { return window_ && window_->isVisible(); }

QWidget* THelpViewerEngine::Window() const { return window_.get(); }

std::string THelpViewerEngine::CurrentTopicId() const { return window_ ? window_->CurrentTopicId() : std::string(); }

std::string THelpViewerEngine::Message() const { return window_ ? window_->Message().toStdString() : std::string(); }

THelpEngine& DefaultHelpEngine() {
  static THelpViewerEngine engine;
  return engine;
}
