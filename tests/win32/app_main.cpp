// The main of the suites that build real windows on the Win32 backend: one application for the
// whole run. Its windows are real but never shown unless a test shows them.
#include <gtest/gtest.h>

#include "vcl/Forms.h"

int main(int argc, char** argv) {
  vcl::TApplication application(argc, argv);
  application.Initialize();
  application.SetTitle("Вирдалон");
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
