// Ten thousand races in one process: memory must stay flat.
#include <gtest/gtest.h>

#include <unistd.h>
#include <QApplication>
#include <fstream>

#include "window/Unit1.h"

namespace {

long ResidentKiB() {
  std::ifstream statm("/proc/self/statm");
  long size = 0, resident = 0;
  statm >> size >> resident;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

TEST(Soak, TenThousandRacesInOneProcessKeepMemoryFlat) {
  vcl::VirtualClock clock;
  vcl::TComponent root({&vcl::Application->Platform(), &clock});
  race::State state;
  TForm1 form(&root, state);
  form.Show();
  long afterWarmUp = 0;
  std::uint64_t painted = 0;
  for (int race = 1; race <= 10000; ++race) {
    form.Button1->Click();
    while (state.FinishCount < 5) ASSERT_NE(clock.FireNext(), nullptr);
    QApplication::processEvents();  // let the window repaint what the race changed
    if (race == 100) {
      afterWarmUp = ResidentKiB();
      painted = form.PaintedArea();
    }
  }
  EXPECT_GT(form.PaintedArea(), painted);  // the window did repaint along the way
#if defined(__SANITIZE_ADDRESS__)
  (void)afterWarmUp;
  GTEST_SKIP() << "resident memory under AddressSanitizer measures its quarantine; its leak check "
                  "runs at exit";
#else
  long growth = ResidentKiB() - afterWarmUp;
  RecordProperty("rss_growth_kib", int(growth));
  EXPECT_LT(growth, 1024) << "resident memory grew by " << growth << " KiB over 9,900 races";
#endif
}

}  // namespace
