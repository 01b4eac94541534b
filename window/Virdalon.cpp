// The program: the application object, the main window, the message loop.
#include "Unit1.h"

int main(int argc, char** argv) {
  vcl::TApplication application(argc, argv);
  application.Initialize();
  application.SetTitle("Вирдалон");
  application.SetDesktopFileName(VIRDALON_APP_ID);
  application.CreateForm(Form1);
  return application.Run();
}
