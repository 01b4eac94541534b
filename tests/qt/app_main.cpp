// The main of the suites that build real windows on the Qt backend: one application for the
// whole run, drawing offscreen unless told otherwise.
#include <gtest/gtest.h>

#include <QByteArray>

#include "vcl/Forms.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", QByteArray("offscreen"));
  vcl::TApplication application(argc, argv);
  application.Initialize();
  application.SetTitle("Вирдалон");
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
