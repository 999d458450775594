// The start-up reference: Vondrel's main window written the way a plain Qt
// Widgets program would, straight in code and without our layer or form
// descriptions. Same window: caption, icon, menu bar with the three menus,
// speed bar with four picture buttons, the dice, the result, the Roll
// button, the two settings with their arrows, the status line, and a
// right-click menu. Nothing in it works; it is only shown.
#include <QAction>
#include <QApplication>
#include <QDirIterator>
#include <QFrame>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QToolButton>
#include <QWidget>

namespace {

QFont Face(int pixels, bool bold) {
  QFont f("Liberation Sans");
  f.setPixelSize(pixels);
  f.setBold(bold);
  return f;
}

// The parent takes ownership, and the rectangle is in the parent's coordinates. The style sheet
// sets both colours, so the teal palette given to the client area in main does not show through a
// label.
QLabel* Label(QWidget* parent, const QString& text, QRect where, int pixels, const char* colour, const char* back) {
  auto* l = new QLabel(text, parent);
  l->setGeometry(where);
  l->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  l->setFont(Face(pixels, false));
  l->setStyleSheet(QString("color: %1; background: %2;").arg(colour, back));
  return l;
}

// Builds an icon from the leftmost square of a picture strip, its side being the strip's height.
// The square's bottom-left pixel gives the background colour, and pixels of that colour become
// transparent. The copy is converted to ARGB32 first because the strip's own format may have no
// room for an alpha channel.
QToolButton* PictureButton(QWidget* parent, const char* picture, QRect where) {
  auto* b = new QToolButton(parent);
  b->setGeometry(where);
  QImage strip(QString(":/forms/pictures/") + picture);
  const int side = strip.height();
  QImage glyph = strip.copy(0, 0, side, side).convertToFormat(QImage::Format_ARGB32);
  glyph.setAlphaChannel(glyph.createMaskFromColor(strip.pixel(0, side - 1), Qt::MaskOutColor));
  b->setIcon(QIcon(QPixmap::fromImage(glyph)));
  b->setIconSize(QSize(side, side));
  return b;
}

// Positions inside the panel are relative to it, so a second setting needs nothing but another
// left edge. The up arrow covers rows 16 to 28 and the down arrow 29 to 40, together the same 25
// rows as the number beside them.
void Setting(QWidget* parent, int left, const QString& value) {
  auto* panel = new QFrame(parent);
  panel->setGeometry(left, 186, 89, 57);
  panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
  Label(panel, value, QRect(48, 16, 33, 25), 20, "black", "teal");
  auto* up = new QToolButton(panel);
  up->setArrowType(Qt::UpArrow);
  up->setGeometry(8, 16, 33, 13);
  auto* down = new QToolButton(panel);
  down->setArrowType(Qt::DownArrow);
  down->setGeometry(8, 29, 33, 12);
}

}  // namespace

int main(int argc, char** argv) {
  // Fonts, pixmaps and widgets need the application object, so it is built before them.
  QApplication app(argc, argv);
  QApplication::setFont(Face(11, false));
  QIcon icon;
  // The resource path is a directory, and each file found in it is added to the one icon.
  for (QDirIterator it(":/MAINICON"); it.hasNext();) icon.addFile(it.next());
  QApplication::setWindowIcon(icon);

  // The window lives on the stack after the application, so it is destroyed first and takes the
  // widgets parented to it along.
  QWidget window;
  window.setWindowTitle("Vondrel 1.5");
  // Children without a font of their own inherit this bold face; Label sets a plain one and so
  // escapes it.
  window.setFont(Face(11, true));
  auto* bar = new QMenuBar(&window);
  QMenu* file = bar->addMenu("&File");
  file->addAction("E&xit");
  QMenu* commands = bar->addMenu("&Commands");
  commands->addAction("&Roll");
  commands->addAction("Hin&ts")->setCheckable(true);
  QMenu* help = bar->addMenu("&Help");
  help->addAction("&Contents");
  help->addAction("&Search for Help On...");
  help->addAction("&How to Use Help");
  help->addSeparator();
  help->addAction("&About...");
  // The bar's height depends on its font and entries, so it is measured after both are set. The
  // client area and the window height are offset by it.
  const int top = bar->sizeHint().height();
  bar->setGeometry(0, 0, 225, top);

  auto* client = new QWidget(&window);
  client->setGeometry(0, top, 225, 271);
  // A plain child widget does not paint its background unless told to, so without this the teal
  // palette would have no effect.
  client->setAutoFillBackground(true);
  QPalette teal = client->palette();
  teal.setColor(QPalette::Window, QColor(0, 128, 128));
  client->setPalette(teal);

  auto* speedBar = new QFrame(client);
  speedBar->setGeometry(0, 0, 225, 33);
  speedBar->setFrameStyle(QFrame::Panel | QFrame::Raised);
  speedBar->setAutoFillBackground(true);
  PictureButton(speedBar, "exit.xpm", QRect(8, 4, 25, 25));
  PictureButton(speedBar, "roll.xpm", QRect(72, 4, 25, 25));
  PictureButton(speedBar, "help.xpm", QRect(164, 4, 25, 25));
  PictureButton(speedBar, "about.xpm", QRect(196, 4, 25, 25));

  // Two rows of five, 40 pixels apart: i = 7 gives x = 16 + 2 * 40 = 96 and y = 72.
  for (int i = 0; i < 10; ++i)
    Label(client, "X", QRect(16 + (i % 5) * 40, i < 5 ? 40 : 72, 33, 25), 20, "maroon", "black");
  Label(client, "Vondrel", QRect(16, 104, 193, 33), 27, "maroon", "black");
  auto* roll = new QPushButton("&Roll", client);
  roll->setGeometry(72, 144, 73, 33);
  Setting(client, 16, "1");
  Setting(client, 120, "2");
  auto* status = new QLabel(client);
  status->setGeometry(0, 248, 225, 23);
  status->setFrameStyle(QFrame::Panel | QFrame::Raised);
  status->setAutoFillBackground(true);

  // With this policy Qt builds the right-click menu from the widget's own action list, filled by
  // the next two calls.
  client->setContextMenuPolicy(Qt::ActionsContextMenu);
  client->addAction(new QAction("&Roll", client));
  client->addAction(new QAction("Hin&ts", client));

  // The client's 271 rows end with the status line, 248 + 23.
  window.setFixedSize(225, top + 271);
  window.show();
  roll->setFocus();
  return app.exec();
}
