// The windows at the desktop's font resolution: at the designed 96 dpi
// nothing moves; with larger fonts the layout grows with them and every text
// still fits its control.
#include <QAbstractButton>
#include <QFontMetrics>
#include <QLabel>

#include "platform/classlib/Graphics.h"
#include "tests/support/Fixture.h"
#include "ui/Zavcr.h"

namespace {
QString Plain(QString text) { return text.remove('&'); }

// Every label and button text on a window inside its control.
void ExpectTextsFit(QWidget* window) {
  for (QLabel* label : window->findChildren<QLabel*>()) {
    if (label->text().isEmpty() || !label->isVisibleTo(window)) continue;
    SCOPED_TRACE(label->text().toStdString());
    if (label->wordWrap()) {
      EXPECT_LE(label->heightForWidth(label->width()), label->height());
    } else {
      const QFontMetrics fm(label->font());
      EXPECT_LE(fm.horizontalAdvance(Plain(label->text())), label->width());
      EXPECT_LE(fm.height(), label->height());
    }
  }
  for (QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
    if (button->text().isEmpty()) continue;
    SCOPED_TRACE(button->text().toStdString());
    const QFontMetrics fm(button->font());
    EXPECT_LT(fm.horizontalAdvance(Plain(button->text())), button->width());
    EXPECT_LT(fm.height(), button->height());
  }
}
}  // namespace

TEST_F(Layout, EveryTextFitsItsControl) {
  ShowMain();
  // The widest texts the results and dice show.
  for (const char* result : {"BOTCH !!!", "10 Successes", "1 Success"}) {
    form->lblResult->SetCaption(result);
    for (TLabel* die : {form->lblDie1, form->lblDie10}) die->SetCaption("10");
    form->lblDice->SetCaption("10");
    form->lblDiff->SetCaption("10");
    ExpectTextsFit(form->Window());
  }

  auto* about = NewForm<TfrmZAVCredits>(form);
  ASSERT_NE(about, nullptr);
  about->Show();
  QApplication::processEvents();
  ExpectTextsFit(about->Window());
  // The OK button's glyph and caption side by side.
  const QFontMetrics fm(about->OKButton->Widget()->font());
  EXPECT_LT(about->OKButton->Glyph().deviceIndependentSize().width() + fm.horizontalAdvance("OK"),
            about->OKButton->Widget()->width());
  delete about;
}

TEST_F(Layout, TheWindowGrowsWithTheDesktopsFont) {
  ShowMain();
  const double fontScale = ScreenPixelsPerInch() / 96.0;
  // Fonts are set in pixels for 96 dpi; the desktop's resolution scales them.
  EXPECT_NEAR(form->lblResult->Widget()->font().pixelSize() / 27.0, fontScale, 0.05 * fontScale);
  const QSize client = form->ClientWidget()->size();
  EXPECT_NEAR(client.width() / 225.0, fontScale, 0.1 * fontScale);
  const QRect roll = form->btnRoll->Widget()->geometry();
  EXPECT_NEAR(roll.width() / 73.0, fontScale, 0.1 * fontScale);
  EXPECT_NEAR(roll.left() / 72.0, fontScale, 0.1 * fontScale);
  // The status line and the speed bar still span the window.
  EXPECT_EQ(form->StatusLine->Widget()->width(), client.width());
  EXPECT_EQ(form->SpeedBar->Widget()->width(), client.width());
  EXPECT_EQ(form->StatusLine->Widget()->geometry().bottom(), client.height() - 1);
}
