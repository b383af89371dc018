// Test support for the Windows build under Wine: a Wine prefix of the
// test's own, made fresh, and commands run in it on a given display.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lumivane::testing {

// What a command that was run to its end left.
struct CommandResult {
  // Its exit status; -1 when a signal ended it; empty when it outran its
  // bound and was killed.
  std::optional<int> Status;
  std::string Output;  // standard output and standard error, interleaved
};

// Runs a program (a full path) with the process's environment plus the
// given NAME=value entries, which replace entries of the same name; an entry
// "NAME=" with nothing after it removes the variable.  Waits at most bound
// for its end.
CommandResult RunCommand(const std::vector<std::string>& argv,
                         const std::vector<std::string>& environment,
                         std::chrono::milliseconds bound);

// A Wine prefix in a folder of the build tree, and the Wine programs that
// serve it.  Its environment (WINEPREFIX, quiet debugging, UTF-8 arguments)
// is exported into this process, so that every program the tests start,
// ProgramRun's included, runs in it.
class WinePrefix {
 public:
  WinePrefix(std::string wine, std::string wineserver, std::string wineboot, std::string folder);

  [[nodiscard]] const std::string& Wine() const noexcept { return wine_; }
  [[nodiscard]] const std::string& Folder() const noexcept { return folder_; }
  // The Windows system folder of the (32-bit) prefix, where LoadLibrary
  // looks after the program's own folder.
  [[nodiscard]] std::string SystemFolder() const { return folder_ + "/drive_c/windows/system32"; }

  // Removes what a run before left and makes the prefix anew; then maps the
  // dialog's Japanese font names to a font that exists here.  An empty
  // answer when all went well, else what went wrong.
  [[nodiscard]] std::string MakeFresh();

  // Runs `wine arguments...` on the display, to its end.  The DLLs named
  // in nativeFirst ("mpr", or several with commas) are taken from beside
  // the program before Wine's own.
  CommandResult Run(const std::vector<std::string>& arguments, const std::string& display,
                    std::chrono::milliseconds bound, const std::string& nativeFirst = {}) const;

  // Sets or removes a value of the current user's registry.  Without a
  // display the server is let go afterwards (see the .cpp); with the
  // display the programs of the test will use, it stays for them, which
  // saves the server's start and end.  SetUserValue takes reg's type name
  // (REG_SZ, REG_DWORD, REG_BINARY) and its text of the data ("1", "65536",
  // "01" for one byte).
  [[nodiscard]] bool SetUserDword(const std::string& key, const std::string& name,
                                  std::uint32_t value) const;
  [[nodiscard]] bool SetUserValue(const std::string& key, const std::string& name,
                                  const std::string& type, const std::string& data,
                                  const std::string& display = {}) const;
  [[nodiscard]] bool RemoveUserValue(const std::string& key, const std::string& name,
                                     const std::string& display = {}) const;

  // Ends every Wine program of the prefix and its server, and waits until
  // they are gone.
  void Shutdown() const;

 private:
  std::string wine_;
  std::string wineserver_;
  std::string wineboot_;
  std::string folder_;
};

}  // namespace lumivane::testing
