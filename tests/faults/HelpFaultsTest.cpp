// The real main window with the real help engine, given a help file that is
// missing, unreadable, empty or corrupt: every help command shows the
// problem in the viewer, the program goes on, and it still closes, because
// the quit command succeeds whatever the file.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <functional>
#include <memory>
#include <string>

#include "engine/Engine.h"
#include "platform/classlib/Application.h"
#include "platform/classlib/Menus.h"
#include "platform/helpengine/HelpFile.h"
#include "platform/helpengine/HelpViewer.h"
#include "platform/helpengine/WinHelp.h"
#include "ui/Zav.h"

namespace {

// The help file that belongs to this edition, for example ZAV32.HLP when kBits is 32.
const std::string kRealHelp = std::string(VONDREL_TEST_HELP_DIR) + "/ZAV" + std::to_string(edition::kBits) + ".HLP";

// Empty when the file cannot be opened. SetUp stops on that, so the cases made from the real file
// never start from nothing.
QByteArray RealHelpBytes() {
  QFile f(QString::fromStdString(kRealHelp));
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

struct BadFile {
  const char* what;
  // Makes the file in `dir` and answers the path to give the program.
  std::function<QString(const QDir& dir)> make;
  bool needsNonRoot = false;  // root reads any file whatever its mode
};

QString Write(const QDir& dir, const QByteArray& bytes) {
  const QString path = dir.filePath("ZAV.HLP");
  QFile f(path);
  if (f.open(QIODevice::WriteOnly)) f.write(bytes);
  return path;
}

// Each entry spoils the file in one way. The missing file also lacks its directory, so putting it
// right takes more than a copy. The oversized one has a first line of 15 bytes followed by
// kHelpMaxBytes more, which takes it 15 bytes over the limit.
const BadFile kBadFiles[] = {
    {"missing", [](const QDir& d) { return d.filePath("nowhere/ZAV.HLP"); }},
    {"a directory",
     [](const QDir& d) {
       d.mkdir("ZAV.HLP");
       return d.filePath("ZAV.HLP");
     }},
    {"unreadable",
     [](const QDir& d) {
       // The contents are good and only the permissions are taken away, so a failure here can come
       // from nothing else.
       const QString path = Write(d, RealHelpBytes());
       QFile::setPermissions(path, {});
       return path;
     },
     true},
    {"empty", [](const QDir& d) { return Write(d, {}); }},
    {"cut off half way",
     [](const QDir& d) {
       const QByteArray b = RealHelpBytes();
       return Write(d, b.left(b.size() / 2));
     }},
    {"binary bytes",
     [](const QDir& d) {
       // The length is given because the bytes include zeros, at which a plain C string would end.
       return Write(d, QByteArray("\x7f"
                                  "ELF\x02\x01\x01\x00\x00\xff\xfe",
                                  11));
     }},
    {"some other format", [](const QDir& d) { return Write(d, "?_\x03\x00 an old help file\n"); }},
    {"larger than a help file may be",
     [](const QDir& d) { return Write(d, "VONDREL HELP 1\n" + QByteArray(static_cast<int>(kHelpMaxBytes), '#')); }},
};

// Builds the application and its main window for each bad file. The window is shown here because
// Run, with its loop, is not called; the tests process events themselves.
class HelpFileFault : public ::testing::TestWithParam<BadFile> {
 protected:
  void SetUp() override {
    ASSERT_FALSE(RealHelpBytes().isEmpty()) << kRealHelp;
    SetHelpEngine(nullptr);  // the real one
    app_ = std::make_unique<TApplication>(edition::k16 ? TPlatformFlavour::Win16 : TPlatformFlavour::Win32);
    Application->SetTitle("Vondrel 1.5");
    Application->CreateForm(frmZAV);
    ASSERT_NE(frmZAV, nullptr);
    form = frmZAV;
    form->Show();
    QApplication::processEvents();
  }
  void TearDown() override {
    while (QWidget* popup = QApplication::activePopupWidget()) popup->close();
    // The application is destroyed before the global form pointer is cleared, and the next SetUp
    // then starts with neither.
    app_.reset();
    frmZAV = nullptr;
  }
  // The cast is to a reference, so a default engine of another type would throw std::bad_cast
  // instead of giving a null pointer to trip over.
  static THelpViewerEngine& Viewer() { return dynamic_cast<THelpViewerEngine&>(DefaultHelpEngine()); }

  QTemporaryDir dir;
  TfrmZAV* form = nullptr;

 private:
  std::unique_ptr<TApplication> app_;
};

}  // namespace

TEST_P(HelpFileFault, HelpShowsTheProblemAndTheProgramGoesOnAndCloses) {
  const BadFile& bad = GetParam();
  if (bad.needsNonRoot && geteuid() == 0) GTEST_SKIP() << "running as root, which can read a file of mode 000";
  const std::string path = bad.make(QDir(dir.path())).toStdString();
  Application->SetHelpFile(path);

  // Every way for the user to ask for help, kept as a list so that each gets the same checks. They
  // run one after the other on the same window, so a later one also shows that the earlier
  // failures did no harm.
  const std::pair<const char*, std::function<void()>> commands[] = {
      {"Help speed button", [&] { QTest::mouseClick(form->sbtnHelp->Widget(), Qt::LeftButton); }},
      {"Help > Contents", [&] { form->HelpContentsItem->Action()->trigger(); }},
      {"Help > Search", [&] { form->HelpSearchItem->Action()->trigger(); }},
      {"Help > How to Use Help", [&] { form->HelpHowToUseItem->Action()->trigger(); }},
      {"F1 on the Roll button",
       [&] {
         // The key goes to the button, so the button is given the focus first, as it would have
         // when a user presses F1 on it.
         form->btnRoll->SetFocus();
         QTest::keyClick(form->btnRoll->Widget(), Qt::Key_F1);
       }},
  };
  for (const auto& [name, command] : commands) {
    SCOPED_TRACE(name);
    command();
    QApplication::processEvents();
    EXPECT_TRUE(Viewer().IsOpen()) << "the viewer opens to say what is wrong";
    EXPECT_NE(Viewer().Message().find(path), std::string::npos) << Viewer().Message();
    // No topic may be current, since nothing could be loaded; the message with the path is all the
    // viewer has to show.
    EXPECT_EQ(Viewer().CurrentTopicId(), "");
    EXPECT_FALSE(Application->Terminated());
  }
  EXPECT_FALSE(Application->HelpCommand(HELP_CONTENTS, 0)) << "the command failed, and says so";

  // The window still works.
  for (int i = 0; i < 4; ++i) form->spnDiceUpClick(nullptr);
  QTest::mouseClick(form->btnRoll->Widget(), Qt::LeftButton);
  EXPECT_EQ(form->lblResult->Caption(), engine::ResultText(engine::Successes));
  // The pool starts at one die and four clicks make it five, so the fifth die is the last one
  // rolled and must show its drawn face.
  EXPECT_EQ(form->Die(5)->Caption(), std::to_string(engine::DieValue[5]));
  EXPECT_TRUE(form->Window()->isVisible());

  // And it closes: the help engine lets it quit whatever the file.
  EXPECT_TRUE(Application->HelpCommand(HELP_QUIT, 0));
  form->FileExitItem->Action()->trigger();
  EXPECT_TRUE(Application->Terminated());
  EXPECT_EQ(Application->ExitCode(), 0);
  EXPECT_FALSE(Viewer().IsOpen());
}

TEST_P(HelpFileFault, ARepairedFileIsReadOnTheNextCommand) {
  const BadFile& bad = GetParam();
  if (bad.needsNonRoot && geteuid() == 0) GTEST_SKIP() << "running as root, which can read a file of mode 000";
  const QString path = bad.make(QDir(dir.path()));
  Application->SetHelpFile(path.toStdString());
  form->HelpContentsItem->Action()->trigger();
  ASSERT_EQ(Viewer().CurrentTopicId(), "");

  // The user puts the right file in place; the program was never restarted.
  QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
  // QFile::copy does not overwrite, so whatever the case left at the path has to go first. This
  // call takes the directory case and the next one the plain files; each leaves the other's kind
  // alone.
  QDir(path).removeRecursively();
  QFile::remove(path);
  // Needed for the missing file, whose directory does not exist yet.
  QDir().mkpath(QFileInfo(path).path());
  ASSERT_TRUE(QFile::copy(QString::fromStdString(kRealHelp), path));
  // Asks for another topic than the failed command did, so the answer has to come from the
  // repaired file.
  form->HelpHowToUseItem->Action()->trigger();
  EXPECT_EQ(Viewer().CurrentTopicId(), "usinghelp");
  EXPECT_EQ(Viewer().Message(), "");
  form->FileExit(nullptr);
  EXPECT_TRUE(Application->Terminated());
}

INSTANTIATE_TEST_SUITE_P(Files, HelpFileFault, ::testing::ValuesIn(kBadFiles),
                         [](const ::testing::TestParamInfo<BadFile>& tested) {
                           std::string name;
                           // Test names may hold only letters, digits and underscores, so spaces
                           // are dropped: "cut off half way" becomes "cutoffhalfway". The names
                           // must still differ from each other afterwards.
                           for (const char* c = tested.param.what; *c; ++c)
                             if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                           return name;
                         });
