// The program: the application object, the main window, the message loop.
#include "Unit1.h"

int main(int argc, char** argv) {
  vcl::TApplication application(argc, argv);
  try {
    application.Initialize();
    application.SetTitle("Вирдалон");
    application.SetDesktopFileName(VIRDALON_APP_ID);
    application.CreateForm(Form1);
    return application.Run();
  } catch (const std::exception& error) {
    // A window that cannot be built (a picture missing from the build, say) is reported
    // as any other error is, not left to abort the program.
    application.ShowException(error.what());
    return 1;
  }
}
