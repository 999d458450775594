// The start-up floor: the least a Qt Widgets program does to show a window.
// Same client size as Vondrel's main window, nothing in it.
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QWidget window;
  window.setWindowTitle("Vondrel floor");
  window.resize(225, 277);
  window.show();
  return app.exec();
}
