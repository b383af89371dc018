// password.cpl for the tests under Wine, which has none: the screen-saver
// password check VerifyScreenSavePwd, answering from a script beside the
// library and telling each call to a log beside it (stand_in_logs.h).
#include <windows.h>

#include <cstdio>
#include <string>

#include "app/testing/stand_in_files.h"
#include "app/testing/stand_in_logs.h"

namespace {

using namespace lumivane::testing::stand_in;

// The answer for the call with the 0-based number: the script's word of
// that number, or 1 (accept) when the script has none.
BOOL AnswerFor(int call, const std::string& script) {
  std::FILE* file = std::fopen(script.c_str(), "rb");
  if (file == nullptr) return TRUE;
  int answer = TRUE;
  bool found = false;
  for (int word = 0; word <= call; ++word) {
    found = std::fscanf(file, "%d", &answer) == 1;
    if (!found) break;
  }
  std::fclose(file);
  return found ? answer : TRUE;
}

}  // namespace

extern "C" BOOL WINAPI VerifyScreenSavePwd(HWND owner) {
  const std::string folder = OwnFolder();
  const int call = LinesIn(folder + kVerifyCalls);
  const BOOL answer = AnswerFor(call, folder + kVerifyAnswers);
  // One step up and back: the second result is the count the caller left.
  ShowCursor(TRUE);
  const int cursor = ShowCursor(FALSE);
  AppendLine(folder + kVerifyCalls, "owner " + Number(owner) + " cursor " + std::to_string(cursor) +
                                        " answer " + std::to_string(answer) + " title " +
                                        TitleOf(owner));
  return answer;
}
