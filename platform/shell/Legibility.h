#pragma once
// How well text reads on its background, and colours that read well enough.
#include <QColor>

// The least contrast body text should have against its background.
inline constexpr double kLegibleContrast = 4.5;

// How far apart two colours read, from 1 (the same) to 21 (black on white),
// by relative luminance.
double ContrastRatio(const QColor& a, const QColor& b);

// `fore` made lighter on a dark `back` (darker on a light one), keeping its
// hue, just until it reads at kLegibleContrast; as it is if it already does.
QColor LegibleOn(const QColor& fore, const QColor& back);
