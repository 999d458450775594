// The text floor: the bare window of the floor with one label in it, so the
// font machinery's first use is paid as by any window that shows text.
#include <QApplication>
#include <QLabel>
#include <QWidget>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QWidget window;
  window.setWindowTitle("Vondrel text floor");
  window.resize(225, 277);
  auto* label = new QLabel("Vondrel", &window);
  label->move(16, 104);
  window.show();
  return app.exec();
}
