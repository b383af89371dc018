#include "platform/wayland/testing/sway_session.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string_view>

namespace lumivane::platform::wayland::testing {

namespace {

using Clock = std::chrono::steady_clock;

// The size of the hidden compositor's one output, on which the removable
// outputs are windows.  They need not fit: a window of it is drawn, and so
// its output goes on, as long as some of it shows.
constexpr int kHostWidth = 640;
constexpr int kHostHeight = 480;

// What the hidden compositor calls the windows that the nested one's
// outputs are ("wlroots - WL-1").
constexpr const char* kOutputWindowApp = "wlroots";

struct Captured {
  std::string Output;
  int ExitStatus = -1;
};

// Runs the program of the words to its end, within the bound, keeping its
// standard output; empty when it cannot be started or does not end (it is
// killed then).
std::optional<Captured> RunCaptured(const std::vector<std::string>& words,
                                    const std::vector<std::string>& environment) {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) return std::nullopt;
  const pid_t pid = Spawn(words, environment, ends[1], -1);
  close(ends[1]);
  if (pid < 0) {
    close(ends[0]);
    return std::nullopt;
  }
  Captured captured;
  const auto deadline = Clock::now() + kPatience;
  bool ended = false;
  while (!ended) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) break;
    pollfd watched{ends[0], POLLIN, 0};
    const int ready = poll(&watched, 1, static_cast<int>(left));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    char buffer[65536];
    const ssize_t got = read(ends[0], buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      ended = true;
    } else {
      captured.Output.append(buffer, static_cast<std::size_t>(got));
    }
  }
  close(ends[0]);
  if (!ended) kill(pid, SIGKILL);
  const auto status = Reap(pid, kPatience);
  if (!ended || !status) return std::nullopt;
  captured.ExitStatus = WIFEXITED(*status) ? WEXITSTATUS(*status) : -1;
  return captured;
}

// The Wayland socket a compositor made in the folder ("wayland-1"), or
// empty.
std::string WaylandSocketIn(const std::string& folder) {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    std::string name = entry.path().filename().string();
    if (!name.starts_with("wayland-") || name.ends_with(".lock")) continue;
    if (entry.is_socket(error)) return name;
  }
  return {};
}

// The pointer's image, one pixel that shows nothing, as the cursor theme
// "default" under the folder (an Xcursor file, little-endian words).  A
// headless output draws the pointer into its pictures; with this it draws
// nothing there, and a client that sets its own image still shows it.
bool WriteInvisibleCursor(const std::string& folder) {
  constexpr std::uint32_t kImageType = 0xFFFD0002;
  constexpr std::uint32_t kNominalSize = 24;
  constexpr std::uint32_t kFileHeader = 16;
  constexpr std::uint32_t kTableEntry = 12;
  constexpr std::uint32_t kImageHeader = 36;
  const std::vector<std::uint32_t> words = {
      0x72756358,  // "Xcur"
      kFileHeader, 0x00010000, 1,
      // The one table entry: the image, where it starts.
      kImageType, kNominalSize, kFileHeader + kTableEntry,
      // The image: 1 x 1, its hot spot at (0, 0), no animation, transparent.
      kImageHeader, kImageType, kNominalSize, 1, 1, 1, 0, 0, 0, 0x00000000};
  std::string bytes;
  for (const std::uint32_t word : words) {
    for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<char>(word >> shift));
  }
  std::error_code error;
  const std::filesystem::path cursors = std::filesystem::path(folder) / "default" / "cursors";
  std::filesystem::create_directories(cursors, error);
  if (error) return false;
  std::ofstream file(cursors / "left_ptr", std::ios::binary);
  file << bytes;
  return static_cast<bool>(file);
}

// --- Reading sway's JSON, as far as its list of outputs needs ---

// The objects of a JSON array of objects, as text.
std::vector<std::string_view> TopObjects(std::string_view json) {
  std::vector<std::string_view> objects;
  int depth = 0;
  bool inString = false;
  std::size_t start = 0;
  for (std::size_t i = 0; i < json.size(); ++i) {
    const char c = json[i];
    if (inString) {
      if (c == '\\') {
        ++i;
      } else if (c == '"') {
        inString = false;
      }
      continue;
    }
    if (c == '"') {
      inString = true;
    } else if (c == '{' || c == '[') {
      if (c == '{' && depth == 1) start = i;
      ++depth;
    } else if (c == '}' || c == ']') {
      --depth;
      if (c == '}' && depth == 1) objects.push_back(json.substr(start, i + 1 - start));
    }
  }
  return objects;
}

// The text of the value of the first member named key, from its first
// character on; empty when there is none.
std::string_view ValueOf(std::string_view object, std::string_view key) {
  std::string quoted(1, '"');
  quoted.append(key).push_back('"');
  std::size_t at = object.find(quoted);
  if (at == std::string_view::npos) return {};
  at = object.find(':', at + quoted.size());
  if (at == std::string_view::npos) return {};
  at = object.find_first_not_of(" \t\r\n", at + 1);
  return at == std::string_view::npos ? std::string_view{} : object.substr(at);
}

std::string StringOf(std::string_view object, std::string_view key) {
  const std::string_view value = ValueOf(object, key);
  if (!value.starts_with('"')) return {};
  const std::size_t end = value.find('"', 1);
  return end == std::string_view::npos ? std::string{} : std::string(value.substr(1, end - 1));
}

double NumberOf(std::string_view object, std::string_view key) {
  const std::string text(ValueOf(object, key).substr(0, 32));
  return std::strtod(text.c_str(), nullptr);
}

int IntegerOf(std::string_view object, std::string_view key) {
  return static_cast<int>(NumberOf(object, key));
}

// The PPM picture grim writes (P6, 8 bits a channel), as 0xRRGGBB values.
std::vector<std::uint32_t> FromPpm(const std::string& data, int& width, int& height) {
  std::istringstream header(data);
  std::string magic;
  int maximum = 0;
  header >> magic >> width >> height >> maximum;
  if (!header || magic != "P6" || maximum != 255 || width <= 0 || height <= 0) return {};
  const auto start = static_cast<std::size_t>(header.tellg()) + 1;  // one blank after it
  const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  if (data.size() < start + count * 3) return {};
  std::vector<std::uint32_t> pixels(count);
  const auto* bytes = reinterpret_cast<const unsigned char*>(data.data() + start);
  for (std::size_t i = 0; i < count; ++i) {
    pixels[i] = (static_cast<std::uint32_t>(bytes[3 * i]) << 16) |
                (static_cast<std::uint32_t>(bytes[3 * i + 1]) << 8) | bytes[3 * i + 2];
  }
  return pixels;
}

}  // namespace

SwaySession::SwaySession(const SwayOptions& options)
    : CompositorSession("sway", "sway refuses to run as root") {
  if (runtimeDir_.empty()) return;

  std::vector<std::string> environment = {"WLR_BACKENDS=headless"};
  if (options.RemovableOutputs) {
    // The hidden compositor, in a folder of its own: the nested one's
    // backends are Wayland's first, so that create_output makes a window of
    // the hidden one, and the headless one, for HEADLESS-1.
    hostFolder_ = runtimeDir_ + "/host";
    if (mkdir(hostFolder_.c_str(), 0700) != 0 || chown(hostFolder_.c_str(), uid_, gid_) != 0) {
      why_ = "no runtime folder for the hidden compositor";
      return;
    }
    const std::string hostConfiguration = "output HEADLESS-1 resolution " +
                                          std::to_string(kHostWidth) + "x" +
                                          std::to_string(kHostHeight) +
                                          " position 0 0\n"
                                          "xwayland disable\n"
                                          "default_border none\n"
                                          "default_floating_border none\n"
                                          "floating_maximum_size -1 x -1\n"
                                          "for_window [app_id=\"" +
                                          kOutputWindowApp + "\"] floating enable\n";
    std::string hostDisplay;
    if (!StartSway(hostFolder_, hostConfiguration, {"WLR_BACKENDS=headless"}, host_, hostDisplay)) {
      why_ = "the hidden compositor: " + why_;
      return;
    }
    environment = {"WLR_BACKENDS=wayland,headless", "WLR_WL_OUTPUTS=0",
                   "WAYLAND_DISPLAY=" + hostFolder_ + "/" + hostDisplay};
  }

  const std::string cursors = runtimeDir_ + "/cursors";
  if (!WriteInvisibleCursor(cursors)) {
    why_ = "the pointer's image cannot be written";
    return;
  }
  environment.push_back("XCURSOR_PATH=" + cursors);
  std::string configuration = "output HEADLESS-1 resolution " + std::to_string(options.Width) +
                              "x" + std::to_string(options.Height) +
                              " position 0 0\n"
                              "xwayland disable\n";
  if (options.TopBar) {
    configuration +=
        "bar {\n"
        "  position top\n"
        "  status_command while true; do date +%H:%M:%S; sleep 1; done\n"
        "}\n";
  }
  if (!StartSway(runtimeDir_, configuration, environment, sway_, displayName_)) return;
  // The output as configured, and with a bar the room it leaves.
  const bool laidOut = WaitUntil([&] {
    const auto first = Output("HEADLESS-1");
    if (!first || first->Width != options.Width || first->Height != options.Height) return false;
    if (!options.TopBar) return true;
    const std::string workspaces = Query("get_workspaces");
    for (const std::string_view workspace : TopObjects(workspaces)) {
      if (StringOf(workspace, "output") == "HEADLESS-1" &&
          IntegerOf(ValueOf(workspace, "rect"), "y") > 0) {
        return true;
      }
    }
    return false;
  });
  if (!laidOut) {
    why_ = options.TopBar ? "HEADLESS-1 did not get its size and bar" : "HEADLESS-1 has no size";
    return;
  }
  ready_ = true;
}

SwaySession::~SwaySession() {
  input_.Close();
  Stop(vnc_);
  Stop(sway_);
  Stop(host_);
}

bool SwaySession::StartSway(const std::string& folder, const std::string& configuration,
                            const std::vector<std::string>& environment, pid_t& pid,
                            std::string& display) {
  const std::string configPath = folder + "/sway.config";
  {
    std::ofstream file(configPath);
    file << configuration;
    if (!file) {
      why_ = "the configuration cannot be written";
      return false;
    }
  }
  std::vector<std::string> entries = {"XDG_RUNTIME_DIR=" + folder, "WLR_RENDERER=pixman",
                                      "WLR_LIBINPUT_NO_DEVICES=1"};
  entries.insert(entries.end(), environment.begin(), environment.end());
  pid = SpawnAsUser({"sway", "-c", configPath}, entries);
  if (pid < 0) {
    why_ = "sway cannot be started (not installed? run scripts/setup-deps.sh)";
    return false;
  }
  // The sockets once it listens, and an answer on its own.
  const std::string socket = SwaySocket(folder, pid);
  const bool answers = WaitUntil([&] {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) {
      pid = -1;
      return true;
    }
    if (display.empty()) display = WaylandSocketIn(folder);
    if (display.empty() || !std::filesystem::exists(socket)) return false;
    const auto answer = RunCaptured({"swaymsg", "-s", socket, "-t", "get_version"}, {});
    return answer && answer->ExitStatus == 0;
  });
  if (pid < 0 || !answers) {
    why_ = "sway did not come up; it printed:\n" + Log();
    return false;
  }
  return true;
}

std::string SwaySession::SwaySocket(const std::string& folder, pid_t pid) const {
  // setpriv becomes sway: the process keeps its id.
  return folder + "/sway-ipc." + std::to_string(uid_) + "." + std::to_string(pid) + ".sock";
}

bool SwaySession::Command(const std::string& command) const {
  if (sway_ <= 0) return false;
  const auto answer = RunCaptured({"swaymsg", "-s", SwaySocket(runtimeDir_, sway_), command}, {});
  return answer && answer->ExitStatus == 0;
}

std::string SwaySession::Query(const std::string& type) const {
  if (sway_ <= 0) return {};
  const auto answer =
      RunCaptured({"swaymsg", "-s", SwaySocket(runtimeDir_, sway_), "-r", "-t", type}, {});
  return answer && answer->ExitStatus == 0 ? answer->Output : std::string{};
}

std::vector<OutputState> SwaySession::Outputs() const {
  std::vector<OutputState> outputs;
  const std::string json = Query("get_outputs");
  for (const std::string_view object : TopObjects(json)) {
    OutputState output;
    output.Name = StringOf(object, "name");
    const std::string_view rect = ValueOf(object, "rect");
    output.X = IntegerOf(rect, "x");
    output.Y = IntegerOf(rect, "y");
    output.Width = IntegerOf(rect, "width");
    output.Height = IntegerOf(rect, "height");
    const std::string_view mode = ValueOf(object, "current_mode");
    if (mode.starts_with('{')) {
      output.DeviceWidth = IntegerOf(mode, "width");
      output.DeviceHeight = IntegerOf(mode, "height");
    }
    output.Scale = NumberOf(object, "scale");
    output.Active = ValueOf(object, "active").starts_with("true");
    outputs.push_back(std::move(output));
  }
  return outputs;
}

std::optional<OutputState> SwaySession::Output(const std::string& name) const {
  for (auto& output : Outputs()) {
    if (output.Name == name) return output;
  }
  return std::nullopt;
}

std::string SwaySession::AddOutput(int deviceWidth, int deviceHeight, int scale, int logicalX,
                                   int logicalY) {
  if (scale < 1) return {};
  std::vector<std::string> before;
  for (const auto& output : Outputs()) before.push_back(output.Name);
  if (!Command("create_output")) return {};
  std::string name;
  if (!WaitUntil([&] {
        for (const auto& output : Outputs()) {
          if (std::find(before.begin(), before.end(), output.Name) == before.end()) {
            name = output.Name;
            return true;
          }
        }
        return false;
      })) {
    why_ = "create_output made no output";
    return {};
  }
  const std::string placement = "output " + name + " resolution " + std::to_string(deviceWidth) +
                                "x" + std::to_string(deviceHeight) + " scale " +
                                std::to_string(scale) + " position " + std::to_string(logicalX) +
                                " " + std::to_string(logicalY);
  // A nested output takes the size of its window, and the hidden compositor
  // may configure that window after the placement went out: the placement is
  // sent again until it holds.
  std::optional<OutputState> seen;
  auto sent = Clock::now() - std::chrono::seconds(1);
  const bool placed = WaitUntil([&] {
    if (Clock::now() - sent >= std::chrono::seconds(1)) {
      if (!Command(placement)) return false;
      sent = Clock::now();
    }
    seen = Output(name);
    return seen && seen->Active && seen->DeviceWidth == deviceWidth &&
           seen->DeviceHeight == deviceHeight && seen->X == logicalX && seen->Y == logicalY &&
           seen->Width == deviceWidth / scale && seen->Height == deviceHeight / scale;
  });
  if (!placed) {
    why_ = name + " did not take its place";
    if (seen) {
      why_ += ": it is " + std::to_string(seen->DeviceWidth) + "x" +
              std::to_string(seen->DeviceHeight) + " at " + std::to_string(seen->X) + "," +
              std::to_string(seen->Y) + (seen->Active ? "" : ", inactive");
    }
    return {};
  }
  return name;
}

bool SwaySession::RemoveOutput(const std::string& name) {
  if (!Output(name)) return false;
  if (host_ > 0 && name.starts_with("WL-")) {
    // Its window closed, as the hidden compositor's user would: the nested
    // compositor takes the output away.
    const std::string criteria = std::string("[app_id=\"") + kOutputWindowApp + "\" title=\"^" +
                                 kOutputWindowApp + " - " + name + "$\"] kill";
    const auto answer =
        RunCaptured({"swaymsg", "-s", SwaySocket(hostFolder_, host_), criteria}, {});
    if (!answer || answer->ExitStatus != 0) return false;
    return WaitUntil([&] { return !Running() || !Output(name); }) && Running();
  }
  // What sway offers for the others; sway 1.7 cannot carry it out on a
  // headless output, and says so only in its log.
  if (!Command("output " + name + " disable")) return false;
  const auto output = Output(name);
  return !output || !output->Active;
}

std::vector<std::uint32_t> SwaySession::Screenshot(const std::string& output, int& width,
                                                   int& height) const {
  return Capture(
      output.empty() ? std::vector<std::string>{} : std::vector<std::string>{"-o", output}, width,
      height);
}

std::vector<std::uint32_t> SwaySession::ScreenshotArea(int x, int y, int areaWidth, int areaHeight,
                                                       int& width, int& height) const {
  return Capture({"-g", std::to_string(x) + "," + std::to_string(y) + " " +
                            std::to_string(areaWidth) + "x" + std::to_string(areaHeight)},
                 width, height);
}

std::vector<std::uint32_t> SwaySession::Capture(const std::vector<std::string>& choice, int& width,
                                                int& height) const {
  width = 0;
  height = 0;
  if (sway_ <= 0) return {};
  std::vector<std::string> words = {"grim", "-t", "ppm"};
  words.insert(words.end(), choice.begin(), choice.end());
  words.emplace_back("-");
  const auto picture = RunCaptured(words, Environment());
  if (!picture || picture->ExitStatus != 0) return {};
  auto pixels = FromPpm(picture->Output, width, height);
  if (pixels.empty()) {
    width = 0;
    height = 0;
  }
  return pixels;
}

void SwaySession::Kill() {
  if (sway_ <= 0) return;
  kill(sway_, SIGKILL);
  (void)Reap(sway_, kPatience);
  sway_ = -1;
}

bool SwaySession::Running() {
  if (sway_ <= 0) return false;
  int status = 0;
  if (waitpid(sway_, &status, WNOHANG) == sway_) sway_ = -1;
  return sway_ > 0;
}

bool SwaySession::StartInput(const std::string& output) {
  input_.Close();
  Stop(vnc_);
  if (!Running()) return false;
  // A new socket each time: an ended server leaves its own behind.
  const std::string socket = runtimeDir_ + "/vnc-" + std::to_string(++vncRuns_) + ".sock";
  vnc_ = SpawnAsUser({"wayvnc", "-u", "-o", output, socket},
                     {"XDG_RUNTIME_DIR=" + runtimeDir_, "WAYLAND_DISPLAY=" + displayName_});
  if (vnc_ < 0) return false;
  const bool connected = WaitUntil([&] {
    int status = 0;
    if (waitpid(vnc_, &status, WNOHANG) == vnc_) {
      vnc_ = -1;
      return true;
    }
    return std::filesystem::exists(socket) && input_.Connect(socket);
  });
  if (!connected || !input_.Connected()) return false;
  // The seat has them once sway has made devices of them.
  return WaitUntil([&] {
    const std::string inputs = Query("get_inputs");
    return inputs.find("\"pointer\"") != std::string::npos &&
           inputs.find("\"keyboard\"") != std::string::npos;
  });
}

pid_t SwaySession::StartClient(std::vector<std::string> words,
                               const std::vector<std::string>& extraEnvironment, int output) const {
  // As the test's own user, in the test's environment but for whatever
  // names a display or another compositor; then the session's, then the
  // test's own additions.
  std::vector<std::string> replaced = Environment();
  replaced.insert(replaced.end(), extraEnvironment.begin(), extraEnvironment.end());
  const auto named = [](const std::string& entry, std::string_view name) {
    return entry.size() > name.size() && entry.compare(0, name.size(), name) == 0 &&
           entry[name.size()] == '=';
  };
  std::vector<std::string> environment;
  for (char** variable = environ; *variable != nullptr; ++variable) {
    const std::string entry(*variable);
    bool dropped = false;
    for (const std::string_view name : {"DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET",
                                        "XDG_RUNTIME_DIR", "SWAYSOCK", "I3SOCK"}) {
      dropped = dropped || named(entry, name);
    }
    for (const std::string& added : replaced) {
      dropped = dropped || named(entry, std::string_view(added).substr(0, added.find('=')));
    }
    if (!dropped) environment.push_back(entry);
  }
  environment.insert(environment.end(), replaced.begin(), replaced.end());
  return Spawn(std::move(words), std::move(environment), output, output);
}

}  // namespace lumivane::platform::wayland::testing
