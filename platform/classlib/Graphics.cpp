/*
 * Turns what a form description says about colours, fonts and pictures into values the controls
 * hold, and those values into Qt objects at the moment of painting. A colour stays a TColor until
 * something is drawn, so a system colour follows the desktop's current palette. A picture name
 * goes through its reader to LoadPicture, which gives an indexed image, and GlyphImage later cuts
 * that into pixmaps with a transparent background. The value readers answer with an empty string
 * on success and with the reason otherwise, and leave their output alone when they fail. Palette
 * and screen lookups go through the running QGuiApplication.
 */
#include "platform/classlib/Graphics.h"

#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImageReader>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QScreen>
#include <map>

#include "platform/shell/Handles.h"
#include "platform/shell/Legibility.h"

QColor ToQColor(TColor c) {
  if (c & clSystemColor) {
    const QPalette palette = QGuiApplication::palette();
    switch (c) {
      case clWindow: return palette.color(QPalette::Base);
      case clWindowText: return palette.color(QPalette::WindowText);
      case clHighlight: return palette.color(QPalette::Highlight);
      case clHighlightText: return palette.color(QPalette::HighlightedText);
      case clBtnFace: return palette.color(QPalette::Window);
      case clBtnShadow: return palette.color(QPalette::Dark);
      case clBtnText: return palette.color(QPalette::ButtonText);
      case clBtnHighlight: return palette.color(QPalette::Light);
      // An index without a case of its own gets the window background, so an unlisted system
      // colour still draws.
      default: return palette.color(QPalette::Window);
    }
  }
  // The lowest byte is red: clMaroon, 0x000080, becomes QColor(128, 0, 0), and clNavy, 0x800000,
  // becomes QColor(0, 0, 128).
  return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

QColor ClassicColor(TColor c) {
  switch (c) {
    case clWindow: return QColor(255, 255, 255);
    case clWindowText: return QColor(0, 0, 0);
    case clHighlight: return QColor(0, 0, 128);
    case clHighlightText: return QColor(255, 255, 255);
    case clBtnShadow: return QColor(128, 128, 128);
    case clBtnText: return QColor(0, 0, 0);
    case clBtnHighlight: return QColor(255, 255, 255);
    default:
      // clBtnFace ends here together with the unlisted system indexes. What passes this test has
      // the high bit clear, so ToQColor returns it without looking at the palette.
      if (c & clSystemColor) return QColor(192, 192, 192);
      return ToQColor(c);
  }
}

QColor TextColorOn(TColor text, TColor back) {
  const QColor fore = ToQColor(text);
  // Two fixed colours are a choice of the form's design and stay as they are, however faint. The
  // checks below run only when the desktop supplies at least one of the pair.
  if (!((text | back) & clSystemColor)) return fore;
  const QColor ground = ToQColor(back);
  const double now = ContrastRatio(fore, ground);
  // Either condition keeps the designed colour: it is legible now, or it reads no worse than on
  // the classic scheme. Text that was meant to look faint, such as grey on a button face, is
  // therefore not turned black merely for missing the contrast limit.
  if (now >= kLegibleContrast || now >= ContrastRatio(ClassicColor(text), ClassicColor(back))) return fore;
  const QColor black(0, 0, 0), white(255, 255, 255);
  return ContrastRatio(black, ground) >= ContrastRatio(white, ground) ? black : white;
}

std::optional<TColor> ColorFromName(const std::string& name) {
  static const std::map<std::string, TColor> names = {{"clBlack", clBlack},
                                                      {"clMaroon", clMaroon},
                                                      {"clGreen", clGreen},
                                                      {"clOlive", clOlive},
                                                      {"clNavy", clNavy},
                                                      {"clPurple", clPurple},
                                                      {"clTeal", clTeal},
                                                      {"clGray", clGray},
                                                      {"clSilver", clSilver},
                                                      {"clRed", clRed},
                                                      {"clWhite", clWhite},
                                                      {"clBtnFace", clBtnFace},
                                                      {"clWindowText", clWindowText},
                                                      {"clBtnShadow", clBtnShadow},
                                                      {"clBtnHighlight", clBtnHighlight},
                                                      {"clBtnText", clBtnText},
                                                      {"clWindow", clWindow},
                                                      {"clHighlight", clHighlight},
                                                      {"clHighlightText", clHighlightText}};
  // The match is exact and case-sensitive: clTeal is found, clteal is not.
  auto it = names.find(name);
  if (it == names.end()) return std::nullopt;
  return it->second;
}

QFont TFont::ToQFont() const {
  QFont f(QString::fromStdString(Name));
  f.setStyleStrategy(QFont::PreferDefault);
  // A negative height gives the pixel size directly, so -11 is 11 pixels. A positive one is cut to
  // three quarters, so 16 becomes 12, and zero falls back to 11.
  f.setPixelSize(Height < 0 ? -Height : (Height > 0 ? Height * 3 / 4 : 11));
  f.setBold(Style.bold);
  f.setItalic(Style.italic);
  f.setUnderline(Style.underline);
  f.setStrikeOut(Style.strikeOut);
  return f;
}

int MulDiv(int n, int numerator, int denominator) {
  if (denominator == 0) return n;
  // The product is taken in 64 bits, because two ordinary ints can multiply to more than an int
  // holds.
  const long long product = static_cast<long long>(n) * numerator;
  // Division truncates towards zero, so adding half the divisor rounds properly only for positive
  // numbers. The signs come off first and go back on at the end: 5 * 1 / 2 is (5 + 1) / 2 = 3, and
  // -5 gives -3.
  const long long p = product < 0 ? -product : product;
  const long long d = denominator < 0 ? -static_cast<long long>(denominator) : denominator;
  const long long quotient = (p + d / 2) / d;  // halves away from zero
  return static_cast<int>((product < 0) != (denominator < 0) ? -quotient : quotient);
}

int ScreenPixelsPerInch() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  // Without a screen the answer is 96, which makes scaling against 96 change nothing.
  return screen ? qRound(screen->logicalDotsPerInch()) : 96;
}

TFont ScreenFont() {
  TFont font;
  // At 120 dots per inch the default -11 becomes -14 (13.75 rounded); the minus sign survives, so
  // ToQFont still reads it as a character height.
  font.Height = MulDiv(font.Height, ScreenPixelsPerInch(), 96);
  return font;
}

void InstallFontSubstitutes() {
  // Qt turns to these names in the order given when the family asked for is not installed.
  QFont::insertSubstitutions("MS Sans Serif", {"Liberation Sans", "Arial", "DejaVu Sans"});
  QFont::insertSubstitutions("System", {"Liberation Sans", "DejaVu Sans"});
}

void DrawBevel(QPainter& p, QRect& r, TBevelCut cut, int width) {
  if (cut == TBevelCut::bvNone) return;
  const QColor light = ToQColor(clBtnHighlight), dark = ToQColor(clBtnShadow);
  const QColor& topLeft = cut == TBevelCut::bvRaised ? light : dark;
  const QColor& bottomRight = cut == TBevelCut::bvRaised ? dark : light;
  // Each turn draws a one-pixel ring and steps inside it, so a 20 by 20 rectangle with width 2 is
  // left as 16 by 16. The bottom and right lines come second and so own the two corners that both
  // colours touch.
  for (int i = 0; i < width; ++i) {
    p.setPen(topLeft);
    p.drawLine(r.left(), r.top(), r.right(), r.top());
    p.drawLine(r.left(), r.top(), r.left(), r.bottom());
    p.setPen(bottomRight);
    p.drawLine(r.left(), r.bottom(), r.right(), r.bottom());
    p.drawLine(r.right(), r.top(), r.right(), r.bottom());
    r.adjust(1, 1, -1, -1);
  }
}

void DrawButtonFace(QPainter& p, const QRect& rect, bool down, const QPixmap& glyph) {
  QRect r = rect;
  p.fillRect(r, ToQColor(clBtnFace));
  p.setPen(Qt::black);
  // With a one-pixel pen drawRect covers one pixel more than the rectangle's width and height,
  // hence the shrink to keep the frame inside the button.
  p.drawRect(r.adjusted(0, 0, -1, -1));
  r.adjust(1, 1, -1, -1);
  DrawBevel(p, r, down ? TBevelCut::bvLowered : TBevelCut::bvRaised, 1);
  if (glyph.isNull()) return;
  // Centring uses the laid-out size, not the pixel count: a 32 by 32 glyph at ratio 2 counts as 16
  // by 16 and starts 4 units into a 24-unit button.
  const QSize size = glyph.deviceIndependentSize().toSize();
  QPoint at(rect.x() + (rect.width() - size.width()) / 2, rect.y() + (rect.height() - size.height()) / 2);
  if (down) at += QPoint(1, 1);
  p.drawPixmap(at, glyph);
}

QPixmap GlyphImage(const QImage& strip, int numGlyphs, int index) {
  if (strip.isNull() || numGlyphs < 1) return {};
  const int w = strip.width() / numGlyphs;
  // A strip with fewer pictures than the caller has states shows its first one for those it lacks.
  if (index >= numGlyphs) index = 0;
  // The 32-bit copy gives each pixel an alpha of its own and lets the loop below walk a row as
  // QRgb values.
  QImage part = strip.copy(index * w, 0, w, strip.height()).convertToFormat(QImage::Format_ARGB32);
  part.setDevicePixelRatio(strip.devicePixelRatio());
  // The key colour is read from the whole strip, so every glyph shares the one at the first
  // glyph's bottom-left corner. Pixels of that colour inside a drawing turn transparent too.
  const QRgb transparent = strip.pixel(0, strip.height() - 1);
  for (int y = 0; y < part.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(part.scanLine(y));
    for (int x = 0; x < part.width(); ++x)
      if ((line[x] & 0xFFFFFF) == (transparent & 0xFFFFFF)) line[x] = 0;
  }
  return QPixmap::fromImage(part);
}

namespace {
bool ReadPicture(const QString& path, QImage& out, std::string& error) {
  const std::string name = QFileInfo(path).fileName().toStdString();
  QImageReader reader(path, "xpm");
  QImage image = reader.read();
  if (image.isNull()) {
    error = name + ": cannot read the picture: " + reader.errorString().toStdString();
    return false;
  }
  // Qt reads an XPM with more than 256 colours as a true-colour image, so the format gives it
  // away.
  if (image.format() != QImage::Format_Indexed8 || image.colorCount() > 256) {
    error = name + ": a picture here has at most 256 colours";
    return false;
  }
  QList<QRgb> palette = image.colorTable();
  while (palette.size() < 256) palette.append(qRgb(0, 0, 0));
  // Padding gives every possible pixel byte an entry: a 16-colour picture gains 240 black ones.
  image.setColorTable(palette);
  out = image;
  return true;
}
}  // namespace

QString DoubleSizeName(const QString& path) {
  const qsizetype dot = path.lastIndexOf('.');
  const qsizetype slash = path.lastIndexOf('/');
  // A dot counts as the start of an extension only after the last slash, so a.b/exit becomes
  // a.b/exit@2x. With neither present both positions are -1 and the suffix goes at the end.
  return dot > slash ? path.left(dot) + "@2x" + path.mid(dot) : path + "@2x";
}

bool LoadPicture(const QString& path, QImage& out, std::string& error) {
  // The designed picture has to load even where a finer one exists, since its size is what the
  // finer one is measured against.
  if (!ReadPicture(path, out, error)) return false;
  // On a screen that scales, the picture drawn at twice the size where there
  // is one (name@2x.xpm): the same picture in finer pixels, laid out at the
  // designed size. One that does not fit is passed over for the designed one.
  const auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  if (!app || app->devicePixelRatio() <= 1.0) return true;
  const QString twice = DoubleSizeName(path);
  if (!QFileInfo::exists(twice)) return true;
  QImage fine;
  std::string ignored;
  // The match is exact: a 16 by 16 picture accepts only 32 by 32. Failure here is no error,
  // because `out` already holds the designed picture.
  if (!ReadPicture(twice, fine, ignored) || fine.size() != out.size() * 2) return true;
  fine.setDevicePixelRatio(2.0);
  out = fine;
  return true;
}

// The handle stands for this object's address, so it is given back in the destructor and each icon
// keeps its own; Assign copies the picture but not the handle.
TIcon::TIcon() : handle_(AllocateHandle<TIconImage>(this)) {}
TIcon::~TIcon() { ReleaseHandle(handle_); }

const TIcon* TIcon::FromHandle(std::uint32_t handle) {
  // The cast is unchecked and relies on the TIconImage objects in the handle table being TIcon
  // objects.
  return static_cast<const TIcon*>(FindHandle<TIconImage>(handle));
}

QIcon TIcon::ToQIcon() const {
  if (image_.isNull()) return {};
  // The image is treated as a strip of one glyph, so its bottom-left colour becomes transparent.
  // SetImage empties the cached icon, which brings this line into play again.
  if (icon_.isNull()) icon_ = QIcon(GlyphImage(image_, 1, 0));
  return icon_;
}

std::string FormValueReader<TColor>::Read(const FormValue& v, BuildContext&, TColor& out) {
  if (v.kind == FormValue::Kind::Identifier) {
    const auto c = ColorFromName(v.text);
    if (!c) return "unknown colour '" + v.text + "'";
    out = *c;
    return {};
  }
  // Numbers stop at 0xFFFFFF, so the system colour bit can be set only by naming the colour.
  if (v.kind == FormValue::Kind::Integer && v.integer >= 0 && v.integer <= 0xFFFFFF) {
    out = static_cast<TColor>(v.integer);
    return {};
  }
  return "expected a colour name";
}

std::string FormValueReader<QImage>::Read(const FormValue& v, BuildContext& ctx, QImage& out) {
  if (v.kind != FormValue::Kind::String) return "expected a picture file name";
  // A name beside the description, never a path that leaves its folder.
  const std::string& name = v.text;
  const bool plain =
      !name.empty() && name.front() != '/' && name.find("..") == std::string::npos &&
      name.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-./") == std::string::npos;
  if (!plain) return "bad picture name '" + name + "'";
  // A compiled-in picture named twice (the arrows of both spin buttons) is
  // read once; resources never change.
  static std::map<std::string, QImage> resources;
  const std::string path = ctx.ResourceDir() + "/" + name;
  const bool resource = path.rfind(":/", 0) == 0;
  // Only resource paths are answered from the map; a picture in an ordinary file is read again
  // each time.
  if (const auto it = resources.find(path); resource && it != resources.end()) {
    out = it->second;
    return {};
  }
  std::string error;
  if (!LoadPicture(QString::fromStdString(path), out, error)) return error;
  // What is kept is the drawing chosen at the first read, designed or double-size, and later
  // requests get the same one even if the screen's scale has changed.
  if (resource) resources.emplace(path, out);
  return {};
}

std::string FormValueReader<TFontStyles>::Read(const FormValue& v, BuildContext&, TFontStyles& out) {
  if (v.kind != FormValue::Kind::Set) return "expected a set such as [fsBold]";
  // Styles gather in a local value, so an unknown name halfway through leaves `out` as it was. An
  // empty set clears all four flags, and a repeated name has no further effect.
  TFontStyles style;
  for (const std::string& s : v.items) {
    if (s == "fsBold")
      style.bold = true;
    else if (s == "fsItalic")
      style.italic = true;
    else if (s == "fsUnderline")
      style.underline = true;
    else if (s == "fsStrikeOut")
      style.strikeOut = true;
    else
      return "unknown font style '" + s + "'";
  }
  out = style;
  return {};
}
