#include "platform/shell/Legibility.h"

#include <algorithm>
#include <cmath>

namespace {
double Luminance(const QColor& c) {
  auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
  return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}
}  // namespace

double ContrastRatio(const QColor& a, const QColor& b) {
  const double la = Luminance(a), lb = Luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor LegibleOn(const QColor& fore, const QColor& back) {
  if (ContrastRatio(fore, back) >= kLegibleContrast) return fore;
  const bool lighten = Luminance(back) < 0.18;
  float h, s, l, a;
  fore.getHslF(&h, &s, &l, &a);
  // Lightness moves in small steps towards white or black; at the end of
  // the scale the contrast is the most there is.
  for (int step = 1; step <= 100; ++step) {
    const float lightness = lighten ? l + (1.0f - l) * step / 100.0f : l * (1.0f - step / 100.0f);
    const QColor c = QColor::fromHslF(h, s, lightness, a);
    if (ContrastRatio(c, back) >= kLegibleContrast) return c;
  }
  return lighten ? QColor(Qt::white) : QColor(Qt::black);
}
