/*
 * Runs a private X server for tests, looks at its windows, fakes pointer and keyboard input, and
 * starts a window manager or a program on it. A session spawns the server, reads its display
 * number from a pipe and then opens the connection that its other methods use, so these need a
 * session that started. A failed start leaves its reason in why_ instead of throwing. Spawned
 * children are collected through Reap within a time bound. Methods that fake input or change
 * windows finish with XSync, so the server has handled the request when they return.
 */
#include "platform/x11/testing/xvfb_session.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <thread>

// POSIX leaves the declaration of this variable to the program.
extern char** environ;

// Tests on a virtual server that draw text load fontconfig, which reads its
// configuration once and keeps it for the life of the process, so the leak
// checker finds it at exit; it is the library's, not the program's.  The
// hook is the leak checker's own, defined here once for every test program
// that links this library.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace lumivane::platform::x11::testing {

namespace {

using Clock = std::chrono::steady_clock;

// Waits for a child to end within the bound; its raw status, or empty.
std::optional<int> Reap(pid_t pid, std::chrono::milliseconds bound) {
  const auto deadline = Clock::now() + bound;
  for (;;) {
    int status = 0;
    // WNOHANG gives 0 while the child still runs, so the loop looks again every 5 ms. Even a bound
    // of 0 gets one look.
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) return status;
    // A wait that fails for another reason than an interruption, such as no such child, counts as
    // ended with status 0.
    if (done < 0 && errno != EINTR) return 0;
    if (Clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

// Prefers the UTF-8 title in _NET_WM_NAME and falls back to the older WM_NAME, which XFetchName
// reads. Empty when the window has neither.
std::optional<std::string> Title(Display* display, ::Window window) {
  const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
  const Atom netName = XInternAtom(display, "_NET_WM_NAME", False);
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  // The length counts units of 32 bits, so 1024 reads up to 4096 bytes of title.
  if (XGetWindowProperty(display, window, netName, 0, 1024, False, utf8, &type, &format, &count,
                         &after, &data) == Success &&
      data != nullptr) {
    std::string title(reinterpret_cast<char*>(data), count);
    XFree(data);
    if (type == utf8) return title;
  }
  char* name = nullptr;
  if (XFetchName(display, window, &name) != 0 && name != nullptr) {
    std::string title(name);
    XFree(name);
    return title;
  }
  return std::nullopt;
}

// The direct children in stacking order, the lowest first. A window that has gone gives an empty
// list.
std::vector<::Window> Children(Display* display, ::Window window) {
  ::Window root = None;
  ::Window parent = None;
  ::Window* children = nullptr;
  unsigned count = 0;
  std::vector<::Window> result;
  if (XQueryTree(display, window, &root, &parent, &children, &count) != 0 && children != nullptr) {
    result.assign(children, children + count);
    XFree(children);
  }
  return result;
}

// Xlib's default handler ends the process on an error. A window can vanish between being listed
// and being asked about, so the calls here rely on their return values instead.
int IgnoreError(Display* /*display*/, XErrorEvent* /*error*/) { return 0; }

}  // namespace

namespace {

// A channel of a pixel, from its mask's bits to eight.
[[nodiscard]] std::uint32_t ExpandChannel(unsigned long pixel, unsigned long mask) {
  // The mask must not be 0, or the search for its lowest bit finds none; WindowPixels checks that
  // first. Adding max / 2 rounds to the nearest: for mask 0xF800 the shift is 11 and max 31, so
  // level 16 gives (4080 + 15) / 31 = 132.
  int shift = 0;
  while (((mask >> shift) & 1UL) == 0) ++shift;
  const unsigned long max = mask >> shift;
  const unsigned long level = (pixel & mask) >> shift;
  return static_cast<std::uint32_t>((level * 255 + max / 2) / max);
}

}  // namespace

XvfbSession::XvfbSession(int width, int height, int depth) {
  const std::string screen =
      std::to_string(width) + "x" + std::to_string(height) + "x" + std::to_string(depth);
  // With -displayfd the server picks a free display number itself and writes it to the descriptor
  // that Start puts in place of {fd}. -noreset keeps the server's state when its last client
  // leaves.
  Start({"Xvfb", "-displayfd", "{fd}", "-screen", "0", screen, "-nolisten", "tcp", "-noreset"}, {});
}

// Several monitors come from Xephyr, which shows its screens as windows on another X server, here
// an Xvfb session of its own. The monitors stand side by side, so widths add up and the tallest
// sets the height: 800x600 and 1024x768 need a host of 1824x768.
XvfbSession::XvfbSession(const std::vector<std::pair<int, int>>& monitors) {
  int width = 0;
  int height = 0;
  std::vector<std::string> words = {"Xephyr", "-displayfd", "{fd}"};
  for (const auto& [w, h] : monitors) {
    width += w;
    height = std::max(height, h);
    words.insert(words.end(), {"-screen", std::to_string(w) + "x" + std::to_string(h)});
  }
  words.insert(words.end(), {"+xinerama", "-nolisten", "tcp", "-noreset"});
  host_ = std::make_unique<XvfbSession>(width, height);
  if (host_->Failed()) {
    why_ = host_->Why();
    return;
  }
  Start(std::move(words), host_->Name());
}

void XvfbSession::Start(std::vector<std::string> words, const std::string& display) {
  const std::string program = words.front();
  int ends[2];
  if (pipe(ends) != 0) {
    why_ = "no pipe";
    return;
  }
  for (std::string& word : words) {
    // Done before argv takes pointers into the words, since assigning to a string can move its
    // text.
    if (word == "{fd}") word = std::to_string(ends[1]);
  }
  std::vector<char*> argv;
  for (auto& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  // The environment as it is, with the display the server shows on, and
  // no compositor the tests may run under.
  std::vector<std::string> variables;
  for (char** variable = environ; *variable != nullptr; ++variable) {
    const std::string_view text(*variable);
    if (!display.empty() &&
        (text.starts_with("DISPLAY=") || text.starts_with("WAYLAND_DISPLAY="))) {
      continue;
    }
    variables.emplace_back(*variable);
  }
  // The last change to variables: envp points into these strings, and a later push_back could move
  // them.
  if (!display.empty()) variables.push_back("DISPLAY=" + display);
  std::vector<char*> envp;
  for (auto& variable : variables) envp.push_back(variable.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child needs only the writing end, which keeps its number across the spawn, the very number
  // given on the command line.
  posix_spawn_file_actions_addclose(&actions, ends[0]);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  const int spawned =
      posix_spawnp(&server_, program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // The parent must drop its copy of the writing end, or a server that dies early would never show
  // as end of file in the read below.
  close(ends[1]);
  if (spawned != 0) {
    close(ends[0]);
    // Tells Stop that there is no process to end.
    server_ = -1;
    why_ = program + " cannot be started (not installed? run scripts/setup-deps.sh)";
    return;
  }
  // The server writes its display number and a line feed once it listens.
  std::string number;
  const auto deadline = Clock::now() + kPatience;
  while (Clock::now() < deadline) {
    pollfd watched{ends[0], POLLIN, 0};
    // Waits in steps of 100 ms so that the deadline is looked at again while the server stays
    // silent.
    if (poll(&watched, 1, 100) <= 0) continue;
    char c = 0;
    // End of file or an error: the server closed the pipe without finishing the line.
    if (read(ends[0], &c, 1) != 1) break;
    if (c == '\n') break;
    number.push_back(c);
  }
  close(ends[0]);
  if (number.empty()) {
    why_ = program + " did not report a display";
    return;
  }
  name_ = ":" + number;
  // The handler holds for the whole process, so every Xlib connection in it ignores errors from
  // here on.
  XSetErrorHandler(IgnoreError);
  display_ = XOpenDisplay(name_.c_str());
  if (display_ == nullptr) why_ = "cannot connect to " + program + " at " + name_;
}

// Runs before the members are destroyed, so a Xephyr server ends before the host session it is
// shown on.
XvfbSession::~XvfbSession() { Stop(); }

void XvfbSession::Stop() {
  // The connection closes while the server still runs, because Xlib ends the process when it works
  // on a broken connection.
  if (display_ != nullptr) {
    XCloseDisplay(display_);
    display_ = nullptr;
  }
  if (server_ > 0) {
    kill(server_, SIGTERM);
    // The server gets kPatience to end by itself before it is killed; the second Reap collects it,
    // so that no zombie stays behind.
    if (!Reap(server_, kPatience)) {
      kill(server_, SIGKILL);
      (void)Reap(server_, kPatience);
    }
    server_ = -1;
  }
}

WindowId XvfbSession::Root() const noexcept { return DefaultRootWindow(display_); }

// Looks at the root's children and, below those without a title, one level deeper, where a window
// manager's frame holds the client window. A top window with another title is not searched
// further. None when nothing matches.
WindowId XvfbSession::FindTitled(const std::string& title) const {
  for (const ::Window top : Children(display_, Root())) {
    if (const auto name = Title(display_, top)) {
      if (*name == title) return top;
      continue;
    }
    for (const ::Window client : Children(display_, top)) {
      const auto name = Title(display_, client);
      if (name && *name == title) return client;
    }
  }
  return None;
}

bool XvfbSession::Viewable(WindowId window) const {
  XWindowAttributes attributes{};
  // IsViewable means that the window and all its ancestors are mapped; a mapped window in an
  // unmapped frame does not count.
  return window != None && XGetWindowAttributes(display_, window, &attributes) != 0 &&
         attributes.map_state == IsViewable;
}

std::vector<std::uint32_t> XvfbSession::Screenshot(int& width, int& height) const {
  return WindowPixels(Root(), width, height);
}

std::vector<std::uint32_t> XvfbSession::WindowPixels(WindowId window, int& width,
                                                     int& height) const {
  // Cleared first, so that a failed read leaves 0 by 0 with the empty result.
  width = 0;
  height = 0;
  XWindowAttributes attributes{};
  if (XGetWindowAttributes(display_, window, &attributes) == 0) return {};
  // The server refuses this for a window that is not viewable or reaches beyond the screen, and
  // the result is then empty.
  XImage* image = XGetImage(display_, window, 0, 0, static_cast<unsigned>(attributes.width),
                            static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
  if (image == nullptr) return {};
  width = attributes.width;
  height = attributes.height;
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * height);
  // A visual with a colour map has no masks; its pixels are returned as raw values.
  const bool trueColour = image->red_mask != 0 && image->green_mask != 0 && image->blue_mask != 0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const unsigned long pixel = XGetPixel(image, x, y);
      pixels[static_cast<std::size_t>(y) * width + x] =
          trueColour ? (ExpandChannel(pixel, image->red_mask) << 16U) |
                           (ExpandChannel(pixel, image->green_mask) << 8U) |
                           ExpandChannel(pixel, image->blue_mask)
                     : static_cast<std::uint32_t>(pixel & 0xFFFFFFUL);
    }
  }
  XDestroyImage(image);
  return pixels;
}

std::optional<WindowGeometry> XvfbSession::Geometry(WindowId window) const {
  XWindowAttributes attributes{};
  if (window == None || XGetWindowAttributes(display_, window, &attributes) == 0) {
    return std::nullopt;
  }
  ::Window root = None;
  ::Window parent = None;
  ::Window* children = nullptr;
  unsigned count = 0;
  // Asked for the parent alone; Xlib allocates the list of children all the same, so it must be
  // freed.
  if (XQueryTree(display_, window, &root, &parent, &children, &count) == 0) return std::nullopt;
  if (children != nullptr) XFree(children);
  // x and y count from the parent's corner, not the root's, unless the root is the parent.
  return WindowGeometry{attributes.x,
                        attributes.y,
                        attributes.width,
                        attributes.height,
                        attributes.border_width,
                        attributes.override_redirect != 0,
                        parent};
}

WindowId XvfbSession::CreateHostWindow(int x, int y, int width, int height) const {
  const ::Window host = XCreateSimpleWindow(display_, Root(), x, y, static_cast<unsigned>(width),
                                            static_cast<unsigned>(height), 0, 0, 0x808080);
  XMapRaised(display_, host);
  XSync(display_, False);
  return host;
}

void XvfbSession::DestroyWindow(WindowId window) const {
  XDestroyWindow(display_, window);
  XSync(display_, False);
}

// Does what a window manager does to a client: a new window of the same place and size becomes the
// parent, with the client at its corner. The caller gets the new parent.
WindowId XvfbSession::Frame(WindowId window) const {
  XWindowAttributes attributes{};
  XGetWindowAttributes(display_, window, &attributes);
  const ::Window frame = XCreateSimpleWindow(display_, Root(), attributes.x, attributes.y,
                                             static_cast<unsigned>(attributes.width),
                                             static_cast<unsigned>(attributes.height), 0, 0, 0);
  XReparentWindow(display_, window, frame, 0, 0);
  XMapWindow(display_, frame);
  XSync(display_, False);
  return frame;
}

void XvfbSession::MovePointer(int x, int y) const {
  XTestFakeMotionEvent(display_, DefaultScreen(display_), x, y, CurrentTime);
  XSync(display_, False);
}

void XvfbSession::Click() const {
  XTestFakeButtonEvent(display_, 1, True, CurrentTime);
  XTestFakeButtonEvent(display_, 1, False, CurrentTime);
  XSync(display_, False);
}

// Leaves the button down, so that pointer moves before ReleaseButton act as a drag.
void XvfbSession::PressButton() const {
  XTestFakeButtonEvent(display_, 1, True, CurrentTime);
  XSync(display_, False);
}

void XvfbSession::ReleaseButton() const {
  XTestFakeButtonEvent(display_, 1, False, CurrentTime);
  XSync(display_, False);
}

// Sends the message with which a window manager asks a client to close; the window goes only if
// its program acts on it.
void XvfbSession::SendCloseRequest(WindowId window) const {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  // With an empty event mask the event goes to the client that created the window.
  XSendEvent(display_, window, False, NoEventMask, &event);
  XSync(display_, False);
}

namespace {

void FakeKey(Display* display, const std::string& keysym, bool down) {
  const KeySym symbol = XStringToKeysym(keysym.c_str());
  // A key code names a key, not a character: "a" and "A" usually share one, so a capital needs
  // Shift held, as TypeKey does. A name without a key is ignored.
  const KeyCode code = symbol == NoSymbol ? 0 : XKeysymToKeycode(display, symbol);
  if (code == 0) return;
  XTestFakeKeyEvent(display, code, down ? True : False, CurrentTime);
  XSync(display, False);
}

// The environment of this process with DISPLAY naming the display.
std::vector<std::string> EnvironmentFor(const std::string& display) {
  std::vector<std::string> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    // A compositor the tests run under is not the display they test.
    if (std::strncmp(*entry, "DISPLAY=", 8) != 0 &&
        std::strncmp(*entry, "WAYLAND_DISPLAY=", 16) != 0) {
      environment.emplace_back(*entry);
    }
  }
  // Added after the inherited entry was left out, so that the child finds just one DISPLAY.
  environment.push_back("DISPLAY=" + display);
  return environment;
}

}  // namespace

void XvfbSession::PressKey(const std::string& keysym) const { FakeKey(display_, keysym, true); }

void XvfbSession::ReleaseKey(const std::string& keysym) const { FakeKey(display_, keysym, false); }

void XvfbSession::TypeKey(const std::string& keysym, bool shift) const {
  if (shift) PressKey("Shift_L");
  PressKey(keysym);
  ReleaseKey(keysym);
  if (shift) ReleaseKey("Shift_L");
}

// Starts openbox on the session's display and returns once it handles windows or a wait has run
// out. The waits use the session's connection, so the session must outlive the constructor call.
WindowManagerRun::WindowManagerRun(const XvfbSession& session) {
  if (session.Failed()) {
    why_ = "no display";
    return;
  }
  std::vector<std::string> words = {"openbox", "--sm-disable"};
  std::vector<char*> argv;
  for (auto& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  std::vector<std::string> environment = EnvironmentFor(session.Name());
  std::vector<char*> envp;
  for (auto& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  const int spawned = posix_spawnp(&pid_, "openbox", &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    // Marks that there is no process for the destructor to end.
    pid_ = -1;
    why_ = "openbox cannot be started (not installed? run scripts/setup-deps.sh)";
    return;
  }
  // It has taken over once it names its check window on the root, as
  // window managers of the desktop standards do.
  Display* display = session.Connection();
  const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
  const bool ready = WaitUntil([&] {
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    bool named = false;
    if (XGetWindowProperty(display, session.Root(), check, 0, 1, False, XA_WINDOW, &type, &format,
                           &count, &after, &data) == Success &&
        data != nullptr) {
      // Asks for a single window value, so anything but one item of type WINDOW counts as not
      // ready yet.
      named = type == XA_WINDOW && count == 1;
      XFree(data);
    }
    return named;
  });
  if (!ready) {
    why_ = "openbox did not take over the screen";
    return;
  }
  // It names the check window early in its start; only once it frames a
  // window of ours does it handle windows.  A window mapped before that is
  // left unmapped, so a probe is mapped afresh until one shows.
  const bool managing = WaitUntil([&] {
    const ::Window probe = XCreateSimpleWindow(display, session.Root(), 0, 0, 8, 8, 0, 0, 0);
    XMapWindow(display, probe);
    XSync(display, False);
    // Each probe gets 300 ms to show. The outer wait looks at its deadline only between probes, so
    // it can run over by about that much.
    const bool shown =
        WaitUntil([&] { return session.Viewable(probe); }, std::chrono::milliseconds(300));
    XDestroyWindow(display, probe);
    XSync(display, False);
    return shown;
  });
  // The process runs on even then, until the destructor ends it.
  if (!managing) why_ = "openbox does not frame windows";
}

WindowManagerRun::~WindowManagerRun() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  if (!Reap(pid_, kPatience)) {
    kill(pid_, SIGKILL);
    (void)Reap(pid_, kPatience);
  }
}

ProgramRun::ProgramRun(const std::string& program, const std::string& display,
                       const std::vector<std::string>& arguments) {
  std::vector<std::string> words = {program};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (auto& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  std::vector<std::string> environment = EnvironmentFor(display);
  std::vector<char*> envp;
  for (auto& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  // Unlike posix_spawnp, this does not search PATH, so program must be a path. The child shares
  // this process's output, as no file actions are given.
  if (posix_spawn(&pid_, program.c_str(), nullptr, nullptr, argv.data(), envp.data()) != 0) {
    pid_ = -1;
  }
}

ProgramRun::~ProgramRun() {
  // Once the status is collected, the system may give the process number to another process, so
  // only an uncollected child is killed.
  if (pid_ > 0 && !status_) {
    kill(pid_, SIGKILL);
    (void)Reap(pid_, kPatience);
  }
}

// Empty means still running when the bound ran out. -1 stands for a program that could not be
// started or was ended by a signal.
std::optional<int> ProgramRun::WaitForExit(std::chrono::milliseconds bound) {
  if (pid_ <= 0) return -1;
  if (!status_) {
    const auto raw = Reap(pid_, bound);
    if (!raw) return std::nullopt;
    // Kept because a child can be collected only once; later calls answer from here.
    status_ = WIFEXITED(*raw) ? WEXITSTATUS(*raw) : -1;
  }
  return status_;
}

// A bound of 0 takes one look. A program that never started counts as not running, since
// WaitForExit then gives -1 and not empty.
bool ProgramRun::Running() { return !WaitForExit(std::chrono::milliseconds(0)); }

ProgramOutcome RunToTheEnd(const std::string& display, const std::string& commandLine) {
  // The line goes through the shell, so quoting and redirection in commandLine work, and the error
  // output joins the standard output in Output.
  const std::string command = "DISPLAY=" + display + " " + commandLine + " 2>&1";
  ProgramOutcome outcome;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return outcome;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) outcome.Output += buffer;
  // pclose waits for the command to end, without a time bound, and gives its raw status.
  const int status = pclose(pipe);
  outcome.ExitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return outcome;
}

bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds bound) {
  const auto deadline = Clock::now() + bound;
  for (;;) {
    // Asked before the deadline is checked, so a bound of 0 still tries once, and a condition met
    // during the last sleep counts.
    if (condition()) return true;
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

}  // namespace lumivane::platform::x11::testing
