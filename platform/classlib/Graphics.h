#pragma once
// Colours, fonts, pictures and icons, as the forms describe them, and the
// painting the controls share.
#include <QColor>
#include <QFont>
#include <QIcon>
#include <QImage>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/components/ClassRegistry.h"
#include "platform/shell/Shell.h"

class QPainter;
class QRect;

// 0x00BBGGRR, or a system colour: the high bit and the index of a colour of
// the running desktop's palette, looked up each time it is used.
using TColor = std::uint32_t;

inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clMaroon = 0x000080;
inline constexpr TColor clGreen = 0x008000;
inline constexpr TColor clOlive = 0x008080;
inline constexpr TColor clNavy = 0x800000;
inline constexpr TColor clPurple = 0x800080;
inline constexpr TColor clTeal = 0x808000;
inline constexpr TColor clGray = 0x808080;
inline constexpr TColor clSilver = 0xC0C0C0;
inline constexpr TColor clRed = 0x0000FF;
inline constexpr TColor clWhite = 0xFFFFFF;
inline constexpr TColor clSystemColor = 0x80000000;
inline constexpr TColor clWindow = clSystemColor | 5;
inline constexpr TColor clWindowText = clSystemColor | 8;
inline constexpr TColor clHighlight = clSystemColor | 13;
inline constexpr TColor clHighlightText = clSystemColor | 14;
inline constexpr TColor clBtnFace = clSystemColor | 15;
inline constexpr TColor clBtnShadow = clSystemColor | 16;
inline constexpr TColor clBtnText = clSystemColor | 18;
inline constexpr TColor clBtnHighlight = clSystemColor | 20;

// A fixed colour as it is; a system colour from the desktop's palette now.
QColor ToQColor(TColor color);
// A system colour as the classic desktop scheme has it, the one the forms
// were drawn on; a fixed colour as it is.
QColor ClassicColor(TColor color);
// The colour to write text of colour `text` on `back` in. The designed pair,
// unless a desktop colour in it makes the text harder to read than on the
// classic scheme and below the legible contrast; then black or white,
// whichever reads better.
QColor TextColorOn(TColor text, TColor back);
std::optional<TColor> ColorFromName(const std::string& name);

struct TFontStyles {
  bool bold = false, italic = false, underline = false, strikeOut = false;
  bool operator==(const TFontStyles&) const = default;
};

struct TFont {
  std::string Name = "MS Sans Serif";
  int Height = -11;  // negative: character height in pixels
  TFontStyles Style;
  TColor Color = clWindowText;
  bool operator==(const TFont&) const = default;
  QFont ToQFont() const;
};

// n * numerator / denominator, rounded to the nearest whole number.
int MulDiv(int n, int numerator, int denominator);
// The resolution the desktop sets text at, in dots per inch: 96 unless the
// desktop asks for larger fonts without scaling the whole screen.
int ScreenPixelsPerInch();
// The forms' regular face at the screen's resolution: what menus and tips use.
TFont ScreenFont();

// Maps the fonts the forms name to installed, metric-compatible ones.
void InstallFontSubstitutes();

enum class TBevelCut { bvNone, bvLowered, bvRaised };

// Classic two-tone bevel, `width` pixels: light on the top and left, dark on
// the bottom and right when raised. Shrinks `r` by what it drew.
void DrawBevel(QPainter& p, QRect& r, TBevelCut cut, int width);
// A small picture button's face: black frame, raised or sunken bevel, the
// glyph centred and pushed one pixel down and right while the button is down.
void DrawButtonFace(QPainter& p, const QRect& r, bool down, const QPixmap& glyph);

// A picture as the forms store it: an 8-bit indexed image.
struct TPicture {
  QImage Image;
  bool Empty() const { return Image.isNull(); }
};

// A glyph strip: NumGlyphs images side by side; the bottom-left pixel's
// colour is transparent.
QPixmap GlyphImage(const QImage& strip, int numGlyphs, int index);

// Reads an XPM picture of ours (a file or a Qt resource) as an 8-bit indexed
// image with a 256-entry palette: its colours in file order, then black.
// False, with the reason in `error`, when it cannot be read or has more
// than 256 colours. On a screen that scales by more than one it is the
// double-size drawing where there is one, at a device pixel ratio of two.
bool LoadPicture(const QString& path, QImage& out, std::string& error);
// Where the double-size drawing of a picture lies: exit.xpm, exit@2x.xpm.
QString DoubleSizeName(const QString& path);

// An icon object with a handle of the one handle table, so it can travel in
// the shell's record.
class TIcon : public TIconImage {
 public:
  TIcon();
  ~TIcon() override;
  TIcon(const TIcon&) = delete;
  TIcon& operator=(const TIcon&) = delete;

  void Assign(const TIcon& other) {
    image_ = other.image_;
    icon_ = other.icon_;
  }
  void SetImage(const QImage& image) {
    image_ = image;
    icon_ = QIcon();
  }
  const QImage& Image() const { return image_; }
  bool Empty() const { return image_.isNull(); }
  std::uint32_t Handle() const { return handle_; }
  // The same icon each time until the image changes. Qt keeps each size it
  // draws an icon at, under the picture's key: an icon made afresh for each
  // use (each trip to the notification area) would be drawn and kept anew.
  QIcon ToQIcon() const override;

  static const TIcon* FromHandle(std::uint32_t handle);

 private:
  QImage image_;
  mutable QIcon icon_;  // made from image_ when first asked for
  std::uint32_t handle_;
};

// Form values of the types above: a colour by name (clTeal) or number, a
// picture by its name beside the description ('pictures/exit.xpm'), font
// styles as a set ([fsBold]).
template <>
struct FormValueReader<TColor> {
  static std::string Read(const FormValue& v, BuildContext&, TColor& out);
};
template <>
struct FormValueReader<QImage> {
  static std::string Read(const FormValue& v, BuildContext& ctx, QImage& out);
};
template <>
struct FormValueReader<TFontStyles> {
  static std::string Read(const FormValue& v, BuildContext&, TFontStyles& out);
};
template <>
struct EnumNames<TBevelCut> {
  static constexpr std::initializer_list<std::pair<const char*, TBevelCut>> kNames = {
      {"bvNone", TBevelCut::bvNone}, {"bvLowered", TBevelCut::bvLowered}, {"bvRaised", TBevelCut::bvRaised}};
};
