// The Windows build's stand-ins for the screen-saver password services that
// Wine lacks (password.cpl and mpr.dll, built from app/testing/), put where
// lumivane.scr finds them under Wine, and the calls they logged.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/testing/wine_prefix.h"

namespace lumivane::testing {

// One call of VerifyScreenSavePwd as the stand-in logged it.
struct VerifyCall {
  std::uint64_t Owner = 0;  // the owner window's handle
  int Cursor = 0;           // the cursor's display count as the caller left it
  int Answer = 0;           // 0 refused, non-zero accepted
  std::string Title;        // the owner window's title
  std::string Line;         // the whole line, for messages
};

// One call of PwdChangePasswordA as the stand-in logged it.
struct ChangeCall {
  std::uint64_t Owner = 0;
  std::uint64_t Third = 0;
  std::uint64_t Fourth = 0;
  std::uint64_t Foreground = 0;  // the foreground window during the call
  std::string Provider;
  std::string Title;  // the owner window's title; empty for no window
  std::string Line;
};

// password.cpl in the prefix's system folder, answering from a script of
// whole numbers, one per call ("0 1": refuse, then accept; past its end it
// accepts).  It goes again with its files when the object goes, so that a
// test after it finds the prefix without a password check, as Wine has
// none; the program must have ended by then.
class PasswordCheckStandIn {
 public:
  // built: the stand-in of the Windows build tree.
  PasswordCheckStandIn(const WinePrefix& prefix, const std::string& built,
                       const std::string& answers);
  ~PasswordCheckStandIn();
  PasswordCheckStandIn(const PasswordCheckStandIn&) = delete;
  PasswordCheckStandIn& operator=(const PasswordCheckStandIn&) = delete;

  // Empty when it was put in place, else what went wrong.
  [[nodiscard]] const std::string& Problem() const noexcept { return problem_; }
  // The calls so far, in order; an unreadable line comes with Line only.
  [[nodiscard]] std::vector<VerifyCall> Calls() const;

 private:
  std::string folder_;
  std::string problem_;
};

// A copy of lumivane.scr in a folder of its own with mpr.dll's stand-in
// beside it, which the copy loads when Wine is told to take mpr from
// beside the program first (WinePrefix::Run's nativeFirst "mpr").  The
// folder is made fresh, with an empty log.
class PasswordChangeStandIn {
 public:
  PasswordChangeStandIn(const std::string& folder, const std::string& program,
                        const std::string& built);
  PasswordChangeStandIn(const PasswordChangeStandIn&) = delete;
  PasswordChangeStandIn& operator=(const PasswordChangeStandIn&) = delete;

  [[nodiscard]] const std::string& Problem() const noexcept { return problem_; }
  [[nodiscard]] std::string Program() const;
  [[nodiscard]] std::vector<ChangeCall> Calls() const;

 private:
  std::string folder_;
  std::string program_;
  std::string problem_;
};

}  // namespace lumivane::testing
