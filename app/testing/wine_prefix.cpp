#include "app/testing/wine_prefix.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <utility>

extern char** environ;

namespace lumivane::testing {

namespace {

using Clock = std::chrono::steady_clock;

// Wine's first start can take long on a loaded machine: it builds the whole
// prefix.
constexpr std::chrono::milliseconds kBootBound{180'000};
constexpr std::chrono::milliseconds kCommandBound{60'000};

// The settings dialog asks for these names; the prefix has no such fonts.
constexpr const char* kFontSubstitutes =
    "HKLM\\Software\\Microsoft\\Windows NT\\CurrentVersion\\FontSubstitutes";
constexpr const char* kJapaneseFont = "IPAPGothic";

// No Mono or Gecko: their installers would ask on the display.
constexpr const char* kDllOverrides = "mscoree,mshtml=";

std::string NameOf(const std::string& entry) { return entry.substr(0, entry.find('=')); }

}  // namespace

CommandResult RunCommand(const std::vector<std::string>& argv,
                         const std::vector<std::string>& environment,
                         std::chrono::milliseconds bound) {
  CommandResult result;
  std::vector<std::string> entries;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string name = NameOf(*entry);
    bool replaced = false;
    for (const auto& own : environment) replaced = replaced || NameOf(own) == name;
    if (!replaced) entries.emplace_back(*entry);
  }
  for (const auto& own : environment) {
    if (own.back() != '=') entries.push_back(own);
  }
  std::vector<char*> envp;
  for (auto& entry : entries) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::vector<std::string> words = argv;
  std::vector<char*> args;
  for (auto& word : words) args.push_back(word.data());
  args.push_back(nullptr);

  int ends[2];
  if (pipe(ends) != 0) {
    result.Output = "no pipe";
    return result;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addclose(&actions, ends[0]);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, ends[1], 1);
  posix_spawn_file_actions_adddup2(&actions, ends[1], 2);
  posix_spawn_file_actions_addclose(&actions, ends[1]);
  pid_t pid = -1;
  const int spawned =
      posix_spawn(&pid, words.front().c_str(), &actions, nullptr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  close(ends[1]);
  if (spawned != 0) {
    close(ends[0]);
    result.Output = "cannot start " + words.front() + ": " + std::strerror(spawned);
    return result;
  }
  // Reads the output while waiting, so that a talkative program never
  // blocks on a full pipe.  Programs it starts itself (Wine's server) may
  // keep the pipe open after it ends: the end of the program, not of the
  // pipe, ends the wait.
  fcntl(ends[0], F_SETFL, O_NONBLOCK);
  const auto deadline = Clock::now() + bound;
  const auto drain = [&] {
    char buffer[4096];
    for (;;) {
      const ssize_t got = read(ends[0], buffer, sizeof buffer);
      if (got <= 0) return;
      result.Output.append(buffer, static_cast<std::size_t>(got));
    }
  };
  for (;;) {
    pollfd watched{ends[0], POLLIN, 0};
    (void)poll(&watched, 1, 20);
    drain();
    int status = 0;
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) {
      drain();
      result.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      break;
    }
    if (done < 0 && errno != EINTR) break;
    if (Clock::now() >= deadline) {
      kill(pid, SIGKILL);
      (void)waitpid(pid, &status, 0);
      break;
    }
  }
  close(ends[0]);
  return result;
}

WinePrefix::WinePrefix(std::string wine, std::string wineserver, std::string wineboot,
                       std::string folder)
    : wine_(std::move(wine)),
      wineserver_(std::move(wineserver)),
      wineboot_(std::move(wineboot)),
      folder_(std::move(folder)) {
  setenv("WINEPREFIX", folder_.c_str(), 1);
  setenv("WINEDEBUG", "-all", 1);
  setenv("WINEDLLOVERRIDES", kDllOverrides, 1);
  // Wine reads the programs' arguments in the locale's character set; the
  // font names are Japanese.
  setenv("LC_ALL", "C.UTF-8", 1);
}

std::string WinePrefix::MakeFresh() {
  for (const auto& program : {wine_, wineserver_, wineboot_}) {
    if (program.empty() || access(program.c_str(), X_OK) != 0) {
      return "Wine is not installed (wine, wineserver, wineboot): run scripts/setup-deps.sh";
    }
  }
  // A server of an earlier run may still hold the folder.
  Shutdown();
  std::error_code error;
  std::filesystem::remove_all(folder_, error);
  if (error) return "cannot remove " + folder_ + ": " + error.message();
  std::filesystem::create_directories(std::filesystem::path(folder_).parent_path(), error);

  // Made without a display, so that nothing of Wine's asks on one.
  const CommandResult boot = RunCommand({wineboot_, "-i"}, {"DISPLAY="}, kBootBound);
  if (boot.Status != 0) return "wineboot -i failed: " + boot.Output;
  const CommandResult wait = RunCommand({wineserver_, "-w"}, {}, kBootBound);
  if (!wait.Status) return "wineserver -w did not return";

  for (const char* name :
       {"\xEF\xBC\xAD\xEF\xBC\xB3 \xEF\xBC\xB0\xE3\x82\xB4\xE3\x82\xB7\xE3\x83\x83"
        "\xE3\x82\xAF",
        "MS PGothic"}) {
    const CommandResult added = RunCommand({wine_, "reg", "add", kFontSubstitutes, "/v", name, "/t",
                                            "REG_SZ", "/d", kJapaneseFont, "/f"},
                                           {"DISPLAY="}, kCommandBound);
    if (added.Status != 0) return std::string("reg add of the font ") + name + ": " + added.Output;
  }
  // Written to the prefix's files before any test starts the program.
  const CommandResult saved = RunCommand({wineserver_, "-w"}, {}, kCommandBound);
  if (!saved.Status) return "wineserver -w did not return";
  return {};
}

CommandResult WinePrefix::Run(const std::vector<std::string>& arguments, const std::string& display,
                              std::chrono::milliseconds bound,
                              const std::string& nativeFirst) const {
  std::vector<std::string> argv = {wine_};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  std::vector<std::string> environment = {"DISPLAY=" + display};
  if (!nativeFirst.empty()) {
    environment.push_back(std::string("WINEDLLOVERRIDES=") + kDllOverrides + ";" + nativeFirst +
                          "=n,b");
  }
  return RunCommand(argv, environment, bound);
}

// A Wine server that reg started without a display gives the programs
// after it a desktop that can make no windows: such a server is let go
// before the next program starts.
bool WinePrefix::SetUserDword(const std::string& key, const std::string& name,
                              std::uint32_t value) const {
  return SetUserValue(key, name, "REG_DWORD", std::to_string(value));
}

bool WinePrefix::SetUserValue(const std::string& key, const std::string& name,
                              const std::string& type, const std::string& data,
                              const std::string& display) const {
  const bool done =
      RunCommand({wine_, "reg", "add", "HKCU\\" + key, "/v", name, "/t", type, "/d", data, "/f"},
                 {"DISPLAY=" + display}, kCommandBound)
          .Status == 0;
  if (display.empty()) (void)RunCommand({wineserver_, "-w"}, {}, kCommandBound);
  return done;
}

bool WinePrefix::RemoveUserValue(const std::string& key, const std::string& name,
                                 const std::string& display) const {
  const bool done = RunCommand({wine_, "reg", "delete", "HKCU\\" + key, "/v", name, "/f"},
                               {"DISPLAY=" + display}, kCommandBound)
                        .Status == 0;
  if (display.empty()) (void)RunCommand({wineserver_, "-w"}, {}, kCommandBound);
  return done;
}

void WinePrefix::Shutdown() const {
  if (wineserver_.empty()) return;
  (void)RunCommand({wineserver_, "-k"}, {}, kCommandBound);
  (void)RunCommand({wineserver_, "-w"}, {}, kCommandBound);
}

}  // namespace lumivane::testing
