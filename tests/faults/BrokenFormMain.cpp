// A program built like ours whose main form comes from a description named
// on the command line, so a test can hand it broken ones:
//   broken_form_main DESCRIPTION [--quit]
// It says on standard output how many top-level widgets exist once
// CreateForm has returned; --quit ends a good run as soon as it shows.
#include <QApplication>
#include <QTimer>
#include <cstdio>
#include <string>

#include "platform/classlib/Application.h"
#include "platform/classlib/StdCtrls.h"

namespace {
std::string g_description;

class TfrmProbe : public TForm {
 public:
  explicit TfrmProbe(TComponent* owner) : TForm(owner) {}
  std::string ClassName() const override { return "TfrmProbe"; }
  TLabel* lblHello = nullptr;
  void FormCreate(TObject*) { created = true; }
  bool created = false;

 protected:
  std::string DescriptionResource() const override { return g_description; }
  void Publish(TPublished& table) override {
    table.Field("lblHello", lblHello);
    table.Method("FormCreate", this, &TfrmProbe::FormCreate);
  }
};
TfrmProbe* frmProbe = nullptr;
}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s DESCRIPTION [--quit]\n", argv[0]);
    return 2;
  }
  g_description = argv[1];
  const bool quit = argc > 2 && std::string(argv[2]) == "--quit";
  int qtArgc = 1;
  QApplication qt(qtArgc, argv);
  TApplication application(TPlatformFlavour::Win32);
  Application->SetTitle("Vondrel 1.5");
  Application->CreateForm(frmProbe);
  std::printf("top-level widgets after CreateForm: %lld\n",
              static_cast<long long>(QApplication::topLevelWidgets().size()));
  std::printf("form %s\n", frmProbe ? (frmProbe->created ? "built and created" : "built, not created") : "not kept");
  std::fflush(stdout);
  if (quit) QTimer::singleShot(0, [] { Application->Terminate(); });
  Application->Run();
  return Application->ExitCode();
}
