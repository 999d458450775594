// The help viewer engine driven through WinHelp(), on the help files as
// built, on the offscreen platform. Widgets are found by object name.
#include "platform/helpengine/HelpViewer.h"

#include <gtest/gtest.h>

#include <QApplication>

#include <QAbstractItemModel>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QUrl>
#include <QWidget>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/helpengine/HelpFile.h"
#include "platform/helpengine/HelpPage.h"
#include "platform/shell/Legibility.h"

namespace {

// Both paths are joined from a directory the build hands in as a macro, so the tests read the
// built files wherever they lie.
const std::string kHelp32 = std::string(VONDREL_TEST_HELP_DIR) + "/ZAV32.HLP";
const std::string kHelp16 = std::string(VONDREL_TEST_HELP_DIR) + "/ZAV16.HLP";
constexpr HWND kOwner = 7;

// GoogleTest makes a new fixture for each test, so a test starts with an engine that has opened no
// window and with an empty temporary directory.
class HelpViewer : public testing::Test {
 protected:
  // The defaults leave a test to name just what it is about. What `data` means depends on the
  // command: a topic's number for HELP_CONTEXT, a pointer to text for HELP_PARTIALKEY.
  bool Send(std::uint16_t command, HelpData data = 0, const std::string& file = kHelp32) {
    return engine.WinHelp(kOwner, file, command, data);
  }
  // The keyword travels as a pointer held in an integer, so its text must outlive the call; the
  // string literals the tests pass do.
  bool PartialKey(const char* keyword) { return Send(HELP_PARTIALKEY, reinterpret_cast<HelpData>(keyword)); }

  // An ASSERT cannot stand in a function that returns a value, so a missing window or widget is
  // recorded as a failure here and the caller gets null.
  template <typename T>
  T* Find(const char* name) {
    EXPECT_NE(engine.Window(), nullptr);
    T* widget = engine.Window() ? engine.Window()->findChild<T*>(name) : nullptr;
    EXPECT_NE(widget, nullptr) << name;
    return widget;
  }

  // The texts of a list's rows.
  QStringList Rows(const char* list) {
    QStringList rows;
    // The rows come from the model the view itself uses, so a filter shows here by taking rows out
    // of that model. Rows hidden by the view alone would still be listed.
    const QAbstractItemModel* model = Find<QListView>(list)->model();
    for (int i = 0; i < model->rowCount(); ++i) rows << model->index(i, 0).data().toString();
    return rows;
  }
  // The index rows that are not filtered out.
  QStringList VisibleIndexRows() { return Rows("helpIndexList"); }

  // Reads a help file apart from the engine, to give the tests figures to hold the viewer against.
  // It is opened as binary so that the parser gets the bytes unchanged.
  static HelpFile Parsed(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    HelpFile file;
    ReadError error;
    EXPECT_TRUE(ParseHelpFile(text.str(), "T.HLP", file, error)) << error.Message();
    return file;
  }

  // Rows of the whole index of a help file: a keyword of several topics has
  // one for each.
  static int IndexRowsOf(const std::string& path) {
    const HelpFile file = Parsed(path);
    int rows = 0;
    // Keywords with 1, 3 and 2 topics make 6 rows.
    for (const HelpKeyword& keyword : file.index) rows += static_cast<int>(keyword.topicCount);
    return rows;
  }

  // A real mouse click on the first link whose address is `href`.
  bool ClickLink(const QString& href) {
    // Finds the link by walking the document's text fragments, then turns its place in the text
    // into a point to click. True means that a click was sent; whether it led anywhere is for the
    // caller to check by the current topic.
    auto* view = Find<QTextBrowser>("helpTopic");
    // Until the window is exposed its layout may not be final, and a point worked out from it
    // could miss the link.
    if (!QTest::qWaitForWindowExposed(engine.Window())) return false;
    for (QTextBlock block = view->document()->begin(); block.isValid(); block = block.next())
      for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        if (fragment.charFormat().anchorHref() != href) continue;
        QTextCursor cursor(view->document());
        // Aims at the middle of the link's text, away from its edges: a fragment of 7 characters
        // at position 40 gives position 43.
        cursor.setPosition(fragment.position() + fragment.length() / 2);
        view->ensureCursorVisible();
        // cursorRect() answers in the viewport's coordinates, which is why the click goes to the
        // viewport and not to the view.
        const QPoint at = view->cursorRect(cursor).center();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
        return true;
      }
    return false;
  }

  // Writing the same name again replaces the contents and gives the same path, which lets a test
  // change a file the engine has read already.
  std::string WriteTempFile(const char* name, const QByteArray& bytes) {
    const QString path = dir.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
    return path.toStdString();
  }

  THelpViewerEngine engine;
  // Deletes itself and the files written into it when the fixture goes.
  QTemporaryDir dir;
};

// One command to send and the topic id it must lead to. `name` ends up in the test's name, so it
// must be unique and hold letters, digits or underscores only.
struct CommandCase {
  const char* name;
  std::string file;
  std::uint16_t command;
  HelpData data;
  const char* topic;
};

class HelpViewerCommand : public HelpViewer, public testing::WithParamInterface<CommandCase> {};

TEST_P(HelpViewerCommand, ShowsItsTopic) {
  const CommandCase& c = GetParam();
  EXPECT_TRUE(Send(c.command, c.data, c.file));
  EXPECT_TRUE(engine.IsOpen());
  EXPECT_EQ(engine.CurrentTopicId(), c.topic);
  // An empty message tells a topic that was found from the fallback to the contents, which also
  // answers true.
  EXPECT_EQ(engine.Message(), "");
  EXPECT_EQ(engine.Window()->windowTitle(), "Vondrel Help");
  EXPECT_FALSE(Find<QTextBrowser>("helpTopic")->toPlainText().isEmpty());
}

// Context 4 is asked of both files and must give the same topic in each; context 3 is asked of the
// 32-bit file alone, as the other lacks it.
INSTANTIATE_TEST_SUITE_P(Commands, HelpViewerCommand,
                         testing::Values(CommandCase{"Contents32", kHelp32, HELP_CONTENTS, 0, "contents"},
                                         CommandCase{"Contents16", kHelp16, HELP_CONTENTS, 0, "contents"},
                                         CommandCase{"Finder", kHelp32, HELP_FINDER, 0, "contents"},
                                         CommandCase{"Window32", kHelp32, HELP_CONTEXT, 4, "window"},
                                         CommandCase{"Window16", kHelp16, HELP_CONTEXT, 4, "window"},
                                         CommandCase{"TrayMenus32", kHelp32, HELP_CONTEXT, 3, "popup"},
                                         CommandCase{"HelpOnHelp", kHelp16, HELP_HELPONHELP, 0, "usinghelp"}),
                         [](const testing::TestParamInfo<CommandCase>& c) { return std::string(c.param.name); });

TEST_F(HelpViewer, FinderOpensTheTopicsList) {
  ASSERT_TRUE(Send(HELP_FINDER));
  auto* contents = Find<QListView>("helpContentsList");
  EXPECT_EQ(Find<QTabWidget>("helpTabs")->currentWidget(), contents);
  // A lower bound, so that topics can be added to the help without touching this test.
  EXPECT_GE(Rows("helpContentsList").size(), 10);
  EXPECT_EQ(Rows("helpContentsList").front(), "Vondrel Help Contents");
  // The window's own focusWidget() names the child that would get the keys, so the check does not
  // depend on the window being the active one.
  EXPECT_EQ(engine.Window()->focusWidget(), contents);
}

TEST_F(HelpViewer, UnknownContextShowsTheContentsWithANote) {
  // The answer is still true: a page is shown, though not the one asked for.
  EXPECT_TRUE(Send(HELP_CONTEXT, 3, kHelp16));  // the 16-bit file has no context 3
  EXPECT_EQ(engine.CurrentTopicId(), "contents");
  EXPECT_EQ(engine.Message(), "No topic has the context number 3; showing the contents.");
  // isVisibleTo() asks whether the note is hidden within its window, whatever the state of the
  // window itself.
  EXPECT_TRUE(Find<QWidget>("helpMessage")->isVisibleTo(engine.Window()));

  EXPECT_TRUE(Send(HELP_CONTEXT, 4, kHelp16));
  EXPECT_EQ(engine.CurrentTopicId(), "window");
  // The note belongs to one command; the next that finds its topic clears it.
  EXPECT_EQ(engine.Message(), "");
}

TEST_F(HelpViewer, SearchWithNoKeywordShowsTheWholeIndex) {
  ASSERT_TRUE(PartialKey(""));
  auto* filter = Find<QLineEdit>("helpIndexFilter");
  EXPECT_EQ(filter->text(), "");
  EXPECT_EQ(engine.Window()->focusWidget(), filter);
  // Without this bound the comparison below would also hold for two empty indexes.
  EXPECT_GT(VisibleIndexRows().size(), 20);
  EXPECT_EQ(VisibleIndexRows().size(), IndexRowsOf(kHelp32));
}

TEST_F(HelpViewer, SearchWithAKeywordFiltersTheIndex) {
  ASSERT_TRUE(PartialKey("botch"));
  EXPECT_EQ(Find<QLineEdit>("helpIndexFilter")->text(), "botch");
  const QStringList rows = VisibleIndexRows();
  // The loop below would pass on an empty list, so there must be rows first.
  ASSERT_FALSE(rows.isEmpty());
  for (const QString& row : rows) EXPECT_TRUE(row.contains("botch", Qt::CaseInsensitive)) << row.toStdString();
  EXPECT_LT(rows.size(), IndexRowsOf(kHelp32));
  // The first is selected, so Enter opens it.
  EXPECT_EQ(Find<QListView>("helpIndexList")->currentIndex().row(), 0);
}

TEST_F(HelpViewer, TypingFiltersAndEnterOpensTheFirstKeyword) {
  ASSERT_TRUE(PartialKey(""));
  auto* filter = Find<QLineEdit>("helpIndexFilter");
  QTest::keyClicks(filter, "HIN");
  // Kept to the end of the test, where the count for "HIN" is held against the count for "H".
  const QStringList rows = VisibleIndexRows();
  ASSERT_FALSE(rows.isEmpty());
  for (const QString& row : rows) EXPECT_TRUE(row.contains("hin", Qt::CaseInsensitive)) << row.toStdString();

  // A word of the keyword must start with the text: "ro" finds "roll" and
  // "Roll button" but not "arrows" or "probability".
  filter->clear();
  QTest::keyClicks(filter, "ro");
  EXPECT_FALSE(VisibleIndexRows().contains("spin arrows"));
  EXPECT_FALSE(VisibleIndexRows().contains("probability"));
  EXPECT_TRUE(VisibleIndexRows().contains("Roll button \u2013 Rolling the dice"));
  // These keys add to what is there and make "roll b", so the text may run on from one word of a
  // keyword into the next.
  QTest::keyClicks(filter, "ll b");
  EXPECT_EQ(VisibleIndexRows().size(), 2) << VisibleIndexRows().join(", ").toStdString();

  filter->clear();
  QTest::keyClicks(filter, "HIN");

  QTest::keyClick(filter, Qt::Key_Backspace);
  QTest::keyClick(filter, Qt::Key_Backspace);
  EXPECT_GT(VisibleIndexRows().size(), rows.size());  // "H" matches more than "HIN"
  // Added to the "H" that is left, this makes "Hints".
  QTest::keyClicks(filter, "ints");
  QTest::keyClick(filter, Qt::Key_Return);
  EXPECT_EQ(engine.CurrentTopicId(), "hints");
}

TEST_F(HelpViewer, AnIndexThatFindsNothingSaysSo) {
  ASSERT_TRUE(PartialKey("xyzzy"));
  auto* none = Find<QLabel>("helpIndexNone");
  EXPECT_TRUE(VisibleIndexRows().isEmpty());
  EXPECT_TRUE(none->isVisibleTo(engine.Window()));
  EXPECT_EQ(none->text(), "No keyword matches what you typed.");

  // Typed away again, letter by letter, to words that match.
  auto* filter = Find<QLineEdit>("helpIndexFilter");
  // With the old text selected the first key replaces it. The filter then goes from "r" to
  // "rollx", and the backspace leaves "roll".
  filter->selectAll();
  QTest::keyClicks(filter, "rollx");
  EXPECT_TRUE(none->isVisibleTo(engine.Window()));
  QTest::keyClick(filter, Qt::Key_Backspace);
  EXPECT_FALSE(VisibleIndexRows().isEmpty());
  EXPECT_FALSE(none->isVisibleTo(engine.Window()));

  // The note must also go when a command, not typing, sets the filter.
  ASSERT_TRUE(PartialKey("xyzzy"));
  ASSERT_TRUE(PartialKey(""));
  EXPECT_FALSE(none->isVisibleTo(engine.Window()));

  // With no file to read the index is empty, and the note is the file's.
  ASSERT_TRUE(PartialKey("xyzzy"));
  EXPECT_FALSE(Send(HELP_PARTIALKEY, reinterpret_cast<HelpData>("xyzzy"), "/x/ZAV32.HLP"));
  EXPECT_FALSE(none->isVisibleTo(engine.Window()));
}

TEST_F(HelpViewer, LinkLeadsToItsTopicAndBackReturns) {
  ASSERT_TRUE(Send(HELP_CONTENTS));
  auto* back = Find<QPushButton>("helpBack");
  // The first topic shown has nothing before it to go back to.
  EXPECT_FALSE(back->isEnabled());
  ASSERT_TRUE(ClickLink("topic:rolling"));
  EXPECT_EQ(engine.CurrentTopicId(), "rolling");
  ASSERT_TRUE(ClickLink("topic:scoring"));
  EXPECT_EQ(engine.CurrentTopicId(), "scoring");

  // The path was contents, rolling, scoring, so two steps back reach the contents and use up the
  // history.
  QTest::mouseClick(back, Qt::LeftButton);
  EXPECT_EQ(engine.CurrentTopicId(), "rolling");
  QTest::mouseClick(back, Qt::LeftButton);
  EXPECT_EQ(engine.CurrentTopicId(), "contents");
  EXPECT_FALSE(back->isEnabled());
}

// The colours the page's links are drawn in, one per link.
std::vector<QColor> LinkColours(QTextBrowser* view) {
  // Taken from the formats in the document, not from painted pixels, so smoothing of the letters'
  // edges cannot blur the result.
  std::vector<QColor> colours;
  for (QTextBlock block = view->document()->begin(); block.isValid(); block = block.next())
    for (auto it = block.begin(); !it.atEnd(); ++it)
      if (it.fragment().charFormat().isAnchor()) colours.push_back(it.fragment().charFormat().foreground().color());
  return colours;
}

TEST_F(HelpViewer, LinksReadOnTheThemesBackground) {
  const QPalette saved = QApplication::palette();
  struct Case {
    const char* theme;
    QColor base, text, link;
  } cases[] = {
      // A dark theme whose own link colour is too dim for its page.
      {"dark", QColor(0x2d, 0x2d, 0x2d), QColor(0xee, 0xee, 0xec), QColor(0x1b, 0x6a, 0xcb)},
      {"light", QColor(255, 255, 255), QColor(0, 0, 0), QColor(0, 0, 0xff)},
  };
  for (const Case& c : cases) {
    QPalette palette = saved;
    palette.setColor(QPalette::Base, c.base);
    palette.setColor(QPalette::Text, c.text);
    palette.setColor(QPalette::Link, c.link);
    QApplication::setPalette(palette);
    // Lets the change of palette reach the widgets before the page is asked for and its colours
    // are read.
    QApplication::processEvents();
    ASSERT_TRUE(Send(HELP_CONTENTS));
    auto* view = Find<QTextBrowser>("helpTopic");
    const std::vector<QColor> links = LinkColours(view);
    // A page without links would make the loop below check nothing.
    ASSERT_FALSE(links.empty());
    for (const QColor& link : links) {
      EXPECT_GE(ContrastRatio(link, c.base), kLegibleContrast) << c.theme << " " << link.name().toStdString();
      // A theme's link colour that reads already is kept.
      if (ContrastRatio(c.link, c.base) >= kLegibleContrast) {
        EXPECT_EQ(link, c.link) << c.theme;
      }
    }
  }
  // The palette is the application's, not the fixture's, so it would carry over into the tests
  // that follow.
  QApplication::setPalette(saved);
}

TEST_F(HelpViewer, OutsideLinksAreIgnored) {
  ASSERT_TRUE(Send(HELP_CONTENTS));
  auto* view = Find<QTextBrowser>("helpTopic");
  const QString before = view->toHtml();
  for (const char* address : {"http://example.com/", "file:///etc/passwd", "topic:no-such-topic", "topic://rolling",
                              "topic:rolling?x=1", "topic:rolling#x", "rolling", "mailto:someone@example.com"}) {
    // Sending the signal by hand tries addresses that no page holds. Several are a real topic's
    // address with something changed, such as "topic:rolling?x=1", and must not be taken for
    // "rolling".
    emit view->anchorClicked(QUrl(address));
    EXPECT_EQ(engine.CurrentTopicId(), "contents") << address;
    // Catches a page that was altered or reloaded differently while the topic id stayed the same.
    EXPECT_EQ(view->toHtml(), before) << address;
    EXPECT_EQ(view->source(), QUrl("topic:contents")) << address;
  }
}

TEST_F(HelpViewer, QuitClosesTheViewerAndAnswersTrue) {
  // Quitting with no viewer is a success, and must not make a window just to close it.
  EXPECT_TRUE(Send(HELP_QUIT));  // nothing open yet
  EXPECT_EQ(engine.Window(), nullptr);

  ASSERT_TRUE(Send(HELP_CONTENTS));
  ASSERT_TRUE(engine.IsOpen());
  EXPECT_TRUE(Send(HELP_QUIT));
  EXPECT_FALSE(engine.IsOpen());
  EXPECT_TRUE(Send(HELP_QUIT, 0, "/no/such/file"));  // quit never needs the file

  EXPECT_TRUE(Send(HELP_CONTEXT, 4));  // the same window comes back
  EXPECT_TRUE(engine.IsOpen());
}

TEST_F(HelpViewer, OtherCommandsAnswerFalseAndShowNothing) {
  // The help file sent along is a good one, so false here comes from the command and not from a
  // failed read.
  for (std::uint16_t command : {0, 5, 8, 9, 0x101, 0xFFFF}) EXPECT_FALSE(Send(command)) << command;
  EXPECT_EQ(engine.Window(), nullptr);
}

TEST_F(HelpViewer, MissingFileIsNamedInTheViewer) {
  // False, yet the viewer opens: the window is where the user gets to read the reason.
  EXPECT_FALSE(Send(HELP_CONTENTS, 0, "/x/ZAV32.HLP"));
  EXPECT_TRUE(engine.IsOpen());
  // The system's reason, in the language the user runs the program in.
  EXPECT_EQ(engine.Message(), std::string("Cannot open the help file /x/ZAV32.HLP: ") + std::strerror(ENOENT));
  EXPECT_EQ(engine.CurrentTopicId(), "");
  EXPECT_TRUE(Rows("helpContentsList").isEmpty());
  EXPECT_TRUE(VisibleIndexRows().isEmpty());
}

TEST_F(HelpViewer, MalformedFileShowsTheLineAndAChangedFileIsReadAgain) {
  const QByteArray header = "VONDREL HELP 1\ntitle Fixed Help\ncontents a\nhelponhelp a\n\n";
  const std::string path = WriteTempFile("BAD.HLP", header + "topic a\ntitle A\ntext\nSee [[rolls|the rolls]].\nend\n");
  EXPECT_FALSE(Send(HELP_CONTENTS, 0, path));
  EXPECT_EQ(engine.Message(), "The help file " + path + " has an error: BAD.HLP:9: link to unknown topic 'rolls'");

  // The path stays the same, so an engine that kept its earlier reading by path alone would still
  // report the error.
  WriteTempFile("BAD.HLP", header + "topic a\ntitle A\ntext\nNow fine.\nend\n");
  EXPECT_TRUE(Send(HELP_CONTENTS, 0, path));
  EXPECT_EQ(engine.Message(), "");
  EXPECT_EQ(engine.Window()->windowTitle(), "Fixed Help");

  EXPECT_TRUE(Send(HELP_CONTEXT, 4));  // a different path is read as well
  EXPECT_EQ(engine.Window()->windowTitle(), "Vondrel Help");
}

TEST_F(HelpViewer, HelpTextCannotInjectMarkup) {
  const std::string path = WriteTempFile(
      "MARKUP.HLP",
      "VONDREL HELP 1\ntitle <b>T</b>\ncontents a\nhelponhelp a\n"
      "topic a\ntitle <i>A</i>\ntext\n<img src=\"file:///etc/passwd\"> & <a href=\"http://x/\">x</a>\nend\n");
  ASSERT_TRUE(Send(HELP_CONTENTS, 0, path));
  auto* view = Find<QTextBrowser>("helpTopic");
  // The tags must come out as text the reader sees; had they been taken as markup, the plain text
  // would lack them.
  EXPECT_TRUE(view->toPlainText().contains("<i>A</i>"));
  EXPECT_TRUE(view->toPlainText().contains("<img src=\"file:///etc/passwd\"> & <a href=\"http://x/\">x</a>"));
  // Escaped text appears in the HTML as "&lt;img", so a bare "<img" would mean that a real image
  // was made.
  EXPECT_FALSE(view->toHtml().contains("<img"));
  EXPECT_EQ(engine.Window()->windowTitle(), "<b>T</b>");
}

// A word too long for a line gets places to break (zero-width spaces),
// never inside a character of two code units or before a combining mark,
// and reads the same.
TEST_F(HelpViewer, LongWordsGetPlacesToBreakAndReadTheSame) {
  QString word;
  // Each turn adds seven units, so the loop ends after 58 turns with 406. The literal is split
  // after \xB2 and \x81 because the "e" and "c" that follow are hexadecimal digits and would be
  // read as part of the escape.
  while (word.size() < 400)
    word += QString::fromUtf8(
        "ab\xF0\x9F\x8E\xB2"
        "e\xCC\x81"
        "c");  // seven code units
  const std::string path =
      WriteTempFile("WORDS.HLP", "VONDREL HELP 1\ntitle W\ncontents a\nhelponhelp a\ntopic a\ntitle " + word.toUtf8() +
                                     "\ntext\nA " + word.toUtf8() + " word.\nend\n");
  ASSERT_TRUE(Send(HELP_CONTENTS, 0, path));
  const QString shown = Find<QTextBrowser>("helpTopic")->toPlainText();
  EXPECT_GT(shown.count(QChar(0x200B)), 10);
  QString read = shown;
  read.remove(QChar(0x200B));
  // The word stands once in the title and once in the paragraph, and without the break places both
  // must match what was written.
  EXPECT_EQ(read, word + "\nA " + word + " word.");
  for (qsizetype i = 0; i + 1 < shown.size(); ++i)
    if (shown[i] == QChar(0x200B)) {
      // A low surrogate here would mean that a pair was cut in two, and a mark that an accent was
      // parted from its letter.
      EXPECT_FALSE(shown[i + 1].isLowSurrogate() || shown[i + 1].isMark()) << i;
    }
}

// At the size the viewer opens with, every topic of both files shows its
// whole width, the odds tables' last columns too: no topic scrolls sideways.
TEST_F(HelpViewer, EveryTopicFitsTheDefaultSizeWithoutScrollingSideways) {
  for (const std::string& path : {kHelp32, kHelp16}) {
    ASSERT_TRUE(Send(HELP_CONTENTS, 0, path));
    // The page is laid out to the width of the viewport, so the widths mean something only once
    // the window has its real size.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(engine.Window()));
    const QSize opened = engine.Window()->size();
    auto* view = Find<QTextBrowser>("helpTopic");
    // The loop holds on to a member of the returned HelpFile, which keeps the whole temporary
    // alive until the loop ends.
    for (const HelpTopic& topic : Parsed(path).topics) {
      view->setSource(TopicUrl(topic.id));
      QApplication::processEvents();
      // Stops if the topic did not change, since the width measured would then be the previous
      // page's.
      ASSERT_EQ(engine.CurrentTopicId(), topic.id);
      // A scroll bar whose maximum is 0 has nowhere to go, so the page is no wider than its
      // viewport.
      EXPECT_EQ(view->horizontalScrollBar()->maximum(), 0)
          << path << ": " << topic.id << " is " << view->document()->size().width() << " pixels wide in a page of "
          << view->viewport()->width();
    }
    // The pages must fit because they are narrow enough, not because the window grew to hold them.
    EXPECT_EQ(engine.Window()->size(), opened);
  }
}

TEST_F(HelpViewer, ViewerIsATopLevelWindowOfItsOwn) {
  // A form of the program is on screen first, so a viewer that attached itself to an existing
  // window would show up among its children.
  QWidget programForm;
  programForm.show();
  ASSERT_TRUE(Send(HELP_CONTENTS));
  QWidget* viewer = engine.Window();
  EXPECT_EQ(viewer->parentWidget(), nullptr);
  EXPECT_TRUE(viewer->isWindow());
  EXPECT_FALSE(viewer->isModal());
  EXPECT_FALSE(programForm.findChildren<QWidget*>().contains(viewer));
  EXPECT_EQ(viewer->objectName(), "helpViewer");
  // Closing help must not end the program, for example while it sits in the tray.
  EXPECT_FALSE(viewer->testAttribute(Qt::WA_QuitOnClose));

  ASSERT_TRUE(Send(HELP_CONTEXT, 4));
  EXPECT_EQ(engine.Window(), viewer);  // one window, reused
}

}  // namespace
