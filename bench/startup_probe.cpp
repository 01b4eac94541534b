// The game's own start-up, reporting its first frame: see first_paint.h.
#include "first_paint.h"
#include "window/Unit1.h"

int main(int argc, char** argv) {
  vcl::TApplication application(argc, argv);
  application.Initialize();
  application.SetTitle("Вирдалон");
  application.CreateForm(Form1);
  ReportFirstPaint();
  return application.Run();
}
