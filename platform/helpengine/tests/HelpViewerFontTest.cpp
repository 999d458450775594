// The help viewer's face on a small install, where the font configuration
// holds the Liberation fonts alone and gives a typewriter face for the
// generic "Sans Serif": the help must still read in a proportional face.
// Run with FONTCONFIG_FILE naming such a configuration (see CMakeLists.txt).
#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QFontInfo>
#include <QRawFont>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QWidget>

#include <string>

#include "platform/helpengine/HelpViewer.h"

namespace {

TEST(HelpViewerFont, TopicsReadInAProportionalFaceWhereSansSerifIsATypewriter) {
  // The configuration is the small install's: Liberation only, and the
  // generic name it would be asked for gives its typewriter face.
  const QStringList families = QFontDatabase::families();
  ASSERT_TRUE(families.contains("Liberation Sans")) << families.join(", ").toStdString();
  const QStringList generic = {"Sans Serif", "Serif", "Monospace"};  // the toolkit's names for what fontconfig picks
  for (const QString& family : families)
    ASSERT_TRUE(family.startsWith("Liberation") || generic.contains(family)) << family.toStdString();
  ASSERT_TRUE(QFontInfo(QFontDatabase::systemFont(QFontDatabase::GeneralFont)).fixedPitch())
      << "the desktop's text font is a proportional face here already";

  THelpViewerEngine engine;
  ASSERT_TRUE(engine.WinHelp(7, std::string(VONDREL_TEST_HELP_DIR) + "/ZAV32.HLP", HELP_CONTEXT, 4));
  auto* view = engine.Window()->findChild<QTextBrowser*>("helpTopic");
  ASSERT_NE(view, nullptr);
  const QFontInfo body(view->document()->defaultFont());
  EXPECT_FALSE(body.fixedPitch()) << body.family().toStdString();

  // The face the page's first paragraph is drawn in: "i" and "W" differ
  // in width.
  const QTextBlock paragraph = view->document()->begin().next();  // after the title
  ASSERT_TRUE(paragraph.isValid() && paragraph.begin() != paragraph.end());
  const QFont drawn = paragraph.begin().fragment().charFormat().font().resolve(view->document()->defaultFont());
  const QRawFont face = QRawFont::fromFont(drawn);
  ASSERT_TRUE(face.isValid()) << paragraph.text().toStdString();
  const QList<quint32> glyphs = face.glyphIndexesForString("iW");
  ASSERT_EQ(glyphs.size(), 2);
  const QList<QPointF> advances = face.advancesForGlyphIndexes(glyphs);
  EXPECT_LT(advances[0].x(), advances[1].x()) << face.familyName().toStdString() << " is a typewriter face";
}

}  // namespace
