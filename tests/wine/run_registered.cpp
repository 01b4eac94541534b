// Runs a command that the game's entry in the list of installed programs registers, as a
// package manager runs it: the value NAME of HKLM\...\Uninstall\KEY, started by CreateProcess
// and waited for. Its exit status is the command's.
//   run_registered.exe KEY NAME
// Given anything else, as an uninstaller's own arguments, it fails with status 125: so it also
// stands in for an old version's uninstaller that fails.
#include <windows.h>

#include <cstdio>
#include <string>

namespace {
std::wstring Widen(const char* text) {
  std::wstring wide;
  for (; *text; ++text) wide += wchar_t(static_cast<unsigned char>(*text));
  return wide;
}
}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 || argv[1][0] == '/') {
    std::fputs("usage: run_registered KEY NAME\n", stderr);
    return 125;
  }
  const std::wstring key =
      L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + Widen(argv[1]);
  const std::wstring name = Widen(argv[2]);
  DWORD size = 0;
  if (RegGetValueW(HKEY_LOCAL_MACHINE, key.c_str(), name.c_str(), RRF_RT_REG_SZ, nullptr, nullptr,
                   &size) != ERROR_SUCCESS) {
    std::fprintf(stderr, "run_registered: no value %s of %s\n", argv[2], argv[1]);
    return 125;
  }
  std::wstring command(size / sizeof(wchar_t) + 1, L'\0');
  size = DWORD(command.size() * sizeof(wchar_t));
  if (RegGetValueW(HKEY_LOCAL_MACHINE, key.c_str(), name.c_str(), RRF_RT_REG_SZ, nullptr,
                   command.data(), &size) != ERROR_SUCCESS) {
    std::fprintf(stderr, "run_registered: cannot read %s of %s\n", argv[2], argv[1]);
    return 125;
  }
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &process)) {
    std::fprintf(stderr, "run_registered: cannot start %s (error %lu)\n", argv[2], GetLastError());
    return 125;
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = 125;
  GetExitCodeProcess(process.hProcess, &status);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return int(status);
}
