// mpr.dll for the tests under Wine, whose own has no screen-saver password
// change: PwdChangePasswordA tells each call to a log beside the library
// (stand_in_logs.h) and returns 0 at once, as when the user closed the
// dialog.
#include <windows.h>

#include <string>

#include "app/testing/stand_in_files.h"
#include "app/testing/stand_in_logs.h"

extern "C" DWORD WINAPI PwdChangePasswordA(LPCSTR provider, HWND owner, DWORD third,
                                           LPVOID fourth) {
  using namespace lumivane::testing::stand_in;
  AppendLine(OwnFolder() + kChangeCalls,
             "owner " + Number(owner) + " third " + std::to_string(third) + " fourth " +
                 Number(fourth) + " foreground " + Number(GetForegroundWindow()) + " provider " +
                 (provider != nullptr ? provider : "(none)") + " title " + TitleOf(owner));
  return 0;
}
