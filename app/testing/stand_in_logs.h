// The files that the password services' stand-ins (password_cpl_stand_in.cpp,
// mpr_stand_in.cpp) keep beside themselves, for the tests that read and
// write them.  Handles are written as decimal numbers.
#pragma once

namespace lumivane::testing::stand_in {

// password.cpl's script: whole numbers separated by blanks, one answer per
// call in order ("0 1": refuse the first call, accept the second).  Past
// the last one, or without the file, a call accepts, so that the saver can
// always be left.
inline constexpr const char* kVerifyAnswers = "password_answers.txt";

// password.cpl's log, one line per call:
//   owner <handle> cursor <count> answer <n> title <owner's title>
// with the cursor's display count as the caller left it.  The calls made
// so far are its lines: that is how a call finds its answer in a library
// that is loaded afresh for every call.
inline constexpr const char* kVerifyCalls = "password_calls.txt";

// mpr.dll's log, one line per call of PwdChangePasswordA:
//   owner <handle> third <n> fourth <n> foreground <handle> provider <name>
//   title <owner's title>
// (on one line) with the four arguments, the pointer as a number, the
// foreground window at the time of the call and the owner's title.
inline constexpr const char* kChangeCalls = "password_changes.txt";

}  // namespace lumivane::testing::stand_in
