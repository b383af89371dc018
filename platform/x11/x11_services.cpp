// The X11 desktop's services beyond the forms: finding windows, the
// foreground window, the cursor count, window rectangles, reparenting, close
// requests, the cursor's place, the caption zoom, handing an address to the
// opener, and the registry and password services that X desktops lack.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string>

#include "platform/x11/x11_desktop.h"
#include "platform/x11/x11_desktop_state.h"
#include "platform/x11/x11_screen.h"

namespace lumivane::platform::x11 {

namespace {

// Closes every descriptor above 2 of this process: close_range where the
// kernel has it, else each one listed in /proc/self/fd, else every one below
// the descriptor limit.  Async-signal-safe (it runs between fork and exec).
void CloseDescriptorsAbove2() noexcept {
#ifdef SYS_close_range
  if (syscall(SYS_close_range, 3U, ~0U, 0U) == 0) return;
#endif
  const int directory = open("/proc/self/fd", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (directory >= 0) {
    // Entries are read raw (getdents64), as opendir may allocate.
    alignas(8) char buffer[4096];
    for (;;) {
      const long got = syscall(SYS_getdents64, directory, buffer, sizeof buffer);
      if (got <= 0) break;
      for (long at = 0; at < got;) {
        struct Entry {
          std::uint64_t Inode;
          std::int64_t Offset;
          unsigned short Length;
          unsigned char Type;
          char Name[1];
        };
        const auto* entry = reinterpret_cast<const Entry*>(buffer + at);
        int fd = 0;
        bool number = entry->Name[0] != '\0';
        for (const char* c = entry->Name; *c != '\0'; ++c) {
          if (*c < '0' || *c > '9') {
            number = false;
            break;
          }
          fd = fd * 10 + (*c - '0');
        }
        if (number && fd > 2 && fd != directory) close(fd);
        at += entry->Length;
      }
    }
    close(directory);
    return;
  }
  const long limit = sysconf(_SC_OPEN_MAX);
  for (long fd = 3; fd < (limit > 0 ? limit : 1024); ++fd) close(static_cast<int>(fd));
}

}  // namespace

WindowHandle X11Desktop::FindWindowByTitle(std::string_view title) {
  DesktopState& x = *x_;
  const auto titleOf = [&x](::Window id) {
    return TitleOf(x.Connection, id, x.NetWmName, x.Utf8String);
  };
  for (const ::Window top : ChildrenOf(x.Connection, x.Root)) {
    if (const auto name = titleOf(top)) {
      if (*name == title) return ToHandle(top);
      continue;
    }
    // An untitled top-level window may be a window manager's frame around
    // the client window that carries the title.
    for (const ::Window client : ChildrenOf(x.Connection, top)) {
      const auto name = titleOf(client);
      if (name && *name == title) return ToHandle(client);
    }
  }
  // On XWayland, a copy of the program may show on the compositor's own
  // surfaces, which no X window stands for.
  if (x.Session && TitleClaimed(x.Session->RuntimeDirectory, x.Session->Display, title)) {
    return kClaimedWindow;
  }
  return 0;
}

WindowHandle X11Desktop::ForegroundWindow() {
  DesktopState& x = *x_;
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  ::Window active = None;
  if (XGetWindowProperty(x.Connection, x.Root, x.NetActiveWindow, 0, 1, False, XA_WINDOW, &type,
                         &format, &count, &after, &data) == Success &&
      data != nullptr) {
    if (type == XA_WINDOW && format == 32 && count == 1) {
      active = static_cast<::Window>(*reinterpret_cast<const unsigned long*>(data));
    }
    XFree(data);
  }
  if (active != None) return ToHandle(active);
  ::Window focus = None;
  int revert = 0;
  XGetInputFocus(x.Connection, &focus, &revert);
  if (focus == None || focus == PointerRoot || focus == x.Root) return 0;
  return ToHandle(focus);
}

std::int32_t X11Desktop::ShowCursor(bool show) { return x_->ChangeCursorCount(show); }

std::optional<ScreenRect> X11Desktop::WindowRect(WindowHandle window) {
  DesktopState& x = *x_;
  const ::Window id = ToXWindow(window);
  if (id == None) return std::nullopt;
  XWindowAttributes attributes{};
  if (XGetWindowAttributes(x.Connection, id, &attributes) == 0) return std::nullopt;
  int left = 0;
  int top = 0;
  ::Window child = None;
  if (XTranslateCoordinates(x.Connection, id, x.Root, 0, 0, &left, &top, &child) == 0) {
    return std::nullopt;
  }
  const int border = attributes.border_width;
  // A window of the program's own has the frame a window manager put
  // around it.
  FrameExtents frame;
  if (const auto* record = x.Windows.Live(id)) frame = record->Form.Frame;
  return ScreenRect{left - border - frame.Left, top - border - frame.Top,
                    left + attributes.width + border + frame.Right,
                    top + attributes.height + border + frame.Bottom};
}

bool X11Desktop::MakeChildOf(Window& window, WindowHandle parent) {
  DesktopState& x = *x_;
  const ::Window id = ToXWindow(window.Handle());
  const ::Window host = ToXWindow(parent);
  if (x.Windows.Live(id) == nullptr || host == None) return false;
  XReparentWindow(x.Connection, id, host, 0, 0);
  XSync(x.Connection, False);
  ::Window rootReturn = None;
  ::Window parentReturn = None;
  ::Window* children = nullptr;
  unsigned count = 0;
  if (XQueryTree(x.Connection, id, &rootReturn, &parentReturn, &children, &count) == 0)
    return false;
  if (children != nullptr) XFree(children);
  return parentReturn == host;
}

void X11Desktop::PostCloseRequest(Window& window) {
  const ::Window id = ToXWindow(window.Handle());
  if (x_->Windows.Live(id) != nullptr) x_->PostedCloses.push_back(id);
}

std::optional<ScreenPoint> X11Desktop::CursorPosition() {
  DesktopState& x = *x_;
  ::Window rootReturn = None;
  ::Window child = None;
  int rootX = 0;
  int rootY = 0;
  int windowX = 0;
  int windowY = 0;
  unsigned state = 0;
  if (XQueryPointer(x.Connection, x.Root, &rootReturn, &child, &rootX, &rootY, &windowX, &windowY,
                    &state) == 0) {
    return std::nullopt;
  }
  return ScreenPoint{rootX, rootY};
}

void X11Desktop::AnimateCaptionZoom(Window& /*window*/, const ZoomRects& rects) {
  AnimateZoomOutline(x_->Connection, x_->Root, rects.From, rects.To);
}

bool X11Desktop::OpenAddress(Window& /*owner*/, std::string_view address) {
  const std::string text(address);
  std::string program = "xdg-open";
  char* arguments[] = {program.data(), const_cast<char*>(text.c_str()), nullptr};
  // A go-between starts the opener and ends at once, so the opener is never
  // this program's child: nothing waits on it and nothing is left to reap.
  const pid_t between = fork();
  if (between < 0) return false;
  if (between == 0) {
    // The opener inherits nothing of this program's but the standard three:
    // no connection, no file, no pipe of a test or a host.
    CloseDescriptorsAbove2();
    pid_t opener = 0;
    const int result = posix_spawnp(&opener, program.c_str(), nullptr, nullptr, arguments, environ);
    _exit(result == 0 ? 0 : 1);
  }
  int status = 0;
  while (waitpid(between, &status, 0) < 0) {
    if (errno != EINTR) return false;
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::unique_ptr<RegistryKey> X11Desktop::OpenCurrentUserKey(std::string_view /*path*/) {
  return nullptr;
}

std::optional<std::int32_t> X11Desktop::ChangeScreenSavePassword(std::string_view /*provider*/,
                                                                 WindowHandle /*owner*/) {
  return std::nullopt;
}

std::optional<std::int32_t> X11Desktop::VerifyScreenSavePassword(WindowHandle /*owner*/) {
  return std::nullopt;
}

}  // namespace lumivane::platform::x11
