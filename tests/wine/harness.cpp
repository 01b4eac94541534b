// Programs that the Wine test harness must count as failed (cmake/WindowsTests.cmake).
#if defined(HARNESS_LIBRARY)
extern "C" __declspec(dllexport) int HarnessValue() {
  return 1;
}
#elif defined(HARNESS_UNLOADABLE)
// Its DLL is built into another folder, so the loader cannot find it and main never runs.
extern "C" __declspec(dllimport) int HarnessValue();
int main() {
  return HarnessValue() - 1;
}
#else
// Ends with 0 and says nothing: what a test program looks like when Wine never ran it.
int main() {
  return 0;
}
#endif
