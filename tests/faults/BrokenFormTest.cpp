// A main form whose description does not load: the program says why on
// standard error, names the file and line, keeps no half-built window and
// ends with a non-zero exit code without entering its loop.
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace {

constexpr const char* kGood = R"(object frmProbe: TfrmProbe
  Caption = 'Probe'
  ClientWidth = 120
  ClientHeight = 40
  OnCreate = FormCreate
  object lblHello: TLabel
    Left = 8
    Top = 8
    Caption = 'Hello'
  end
end
)";

struct Broken {
  const char* what;
  std::string text;     // written to probe.form; empty with `missing`
  bool missing;         // no file at all
  std::string message;  // expected on standard error after "probe.form"
};

// Changes the first place where `from` occurs. `from` must be in the text: otherwise find() gives
// npos and replace() throws std::out_of_range.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
  text.replace(text.find(from), from.size(), to);
  return text;
}

const Broken kBroken[] = {
    {"no file", "", true, "probe.form: cannot read the form description"},
    {"empty file", " ", false, "probe.form:1: expected 'object'"},
    {"an 'end' missing", Replace(kGood, "  end\nend\n", "  end\n"), false, "probe.form:11: 'end' missing"},
    {"bytes that are not a description",
     std::string("\x7f"
                 "ELF\x01\x00\x00",
                 7),
     false, "probe.form:1:"},
    {"unknown class", Replace(kGood, "TLabel", "TNoSuchControl"), false,
     "probe.form:6: TNoSuchControl lblHello: unknown class 'TNoSuchControl'"},
    {"unknown property", Replace(kGood, "Left = 8", "Lefty = 8"), false,
     "probe.form:7: TLabel lblHello: unknown property 'Lefty'"},
    {"handler not published", Replace(kGood, "= FormCreate", "= FormGone"), false,
     "probe.form:5: TfrmProbe frmProbe: OnCreate: no published handler 'FormGone'"},
    {"field bound to nothing", Replace(kGood, "lblHello", "lblOther"), false,
     "probe.form: TfrmProbe: published field 'lblHello' has no component"},
    {"wrong class for the form", Replace(kGood, "frmProbe: TfrmProbe", "frmProbe: TfrmOther"), false, "probe.form:1:"},
    {"value of the wrong kind", Replace(kGood, "ClientWidth = 120", "ClientWidth = 'wide'"), false,
     "probe.form:3: TfrmProbe frmProbe: ClientWidth: expected a whole number"},
};

struct Outcome {
  int exitCode = -1;
  bool finished = false;
  std::string out, err;
};

// Runs the probe program on `description` and collects how it ended and what it wrote. The
// offscreen platform lets it run without a display.
Outcome Start(const QString& description, bool quit) {
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", "offscreen");
  p.setProcessEnvironment(env);
  QStringList args{description};
  if (quit) args << "--quit";
  p.start(BROKEN_FORM_MAIN, args);
  Outcome r;
  r.finished = p.waitForFinished(20000);
  // A program still running after 20 s is killed and waited for again, so that it is gone before
  // its output is read.
  if (!r.finished) p.kill(), p.waitForFinished();
  // A crash or a kill is reported as -1, so it cannot pass for a clean exit with 0.
  r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  r.out = p.readAllStandardOutput().toStdString();
  r.err = p.readAllStandardError().toStdString();
  return r;
}

}  // namespace

TEST(BrokenForm, AGoodDescriptionShowsItsWindowAndEndsCleanly) {
  // Shows that the probe sees a window when there is one.
  QTemporaryDir dir;
  const QString path = dir.filePath("probe.form");
  // The temporary stream is closed at the end of the statement, before the program starts and
  // reads the file.
  std::ofstream(path.toStdString()) << kGood;
  const Outcome r = Start(path, true);
  ASSERT_TRUE(r.finished);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("top-level widgets after CreateForm: 1\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("form built and created"), std::string::npos) << r.out;
}

TEST(BrokenForm, EachMistakeIsNamedAndTheProgramEndsWithoutAWindow) {
  for (const Broken& b : kBroken) {
    SCOPED_TRACE(b.what);
    // A new directory for each case keeps one case's file from being found by another, above all
    // by the case that wants no file. The file name stays the same because the expected messages
    // contain it.
    QTemporaryDir dir;
    const QString path = dir.filePath("probe.form");
    if (!b.missing) std::ofstream(path.toStdString(), std::ios::binary) << b.text;
    const Outcome r = Start(path, false);  // no --quit: a loop that ran would never end
    ASSERT_TRUE(r.finished) << "the program went on running";
    EXPECT_NE(r.exitCode, 0);
    EXPECT_NE(r.err.find("Vondrel 1.5: a window cannot be built: "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(b.message), std::string::npos) << r.err;
    // The count is printed after CreateForm returns, so a window half built and left behind would
    // show up here.
    EXPECT_NE(r.out.find("top-level widgets after CreateForm: 0\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("form not kept"), std::string::npos) << r.out;
  }
}
