// HostDesktop: Xlib on the one window the saver paints in.
//
// The saver's cycle runs unchanged on it: the window's size is the form's,
// a size change raises the form's Resize (which rebuilds the picture), a
// Refresh shows the picture and BitBlt copies inside the window.  The host
// owns the window: the hack never maps, moves, sizes, raises or grabs it,
// never touches its cursor and asks for no input on it beyond its size,
// exposures and its end.  A window of the hack's own (no host) is the
// exception: it is mapped, and q, Escape or its close box end the hack.
//
// SIGTERM and SIGINT reach the loop through a pipe, so that the hack ends
// between two X requests, never inside one; a stop and continue (SIGSTOP,
// SIGCONT) only delays the next tick, with no burst of missed ones.
#include "platform/x11/x11_host_desktop.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>
#include <utility>
#include <vector>

#include "platform/form/timer_table.h"
#include "platform/random_generator.h"
#include "platform/x11/x11_picture.h"

namespace lumivane::platform::x11 {

namespace {

using Clock = std::chrono::steady_clock;

// The backends' pixel is 15 twips (96 dots per inch).
constexpr std::int32_t kTwipsPerPixel = 15;
constexpr int kOwnWidth = 1280;
constexpr int kOwnHeight = 720;

// The write end of the pipe that carries SIGTERM and SIGINT to the loop.
int signalPipeWrite = -1;

void OnStopSignal(int /*signal*/) {
  const int saved = errno;
  const char byte = 1;
  (void)!write(signalPipeWrite, &byte, 1);
  errno = saved;
}

// The window whose errors mean that the host has destroyed it.
::Window watchedWindow = None;
bool watchedWindowGone = false;

int OnXError(Display* /*display*/, XErrorEvent* error) {
  if ((error->error_code == BadWindow || error->error_code == BadDrawable) &&
      error->resourceid == watchedWindow) {
    watchedWindowGone = true;
  }
  return 0;
}

// A lost display ends the hack as the host would have ended it.
int OnXIoError(Display* /*display*/) { std::_Exit(0); }

bool LocalDisplay(Display* display) {
  const char* name = DisplayString(display);
  return name != nullptr && (name[0] == ':' || std::strncmp(name, "unix:", 5) == 0);
}

double SecondsSinceMidnight() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t t = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&t, &local);
  const auto fraction =
      std::chrono::duration<double>(now - std::chrono::system_clock::from_time_t(t)).count();
  return local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec + fraction;
}

}  // namespace

struct HostDesktop::Connection {
  Display* display = nullptr;
  ::Window window = None;
  Visual* visual = nullptr;
  GC gc = nullptr;
  XFontStruct* font = nullptr;
  Atom deleteWindow = None;
  platform::Picture* picture = nullptr;
  Clock::time_point countStart = Clock::now();
  // The form's timer, at the host's pace (-delay) whatever it asks; made
  // once the pace is known.
  std::optional<TimerTable> timers;
  // The form on the window.
  platform::FormEvents events;
  std::vector<std::unique_ptr<platform::Form>> kept;
  platform::RandomGenerator random;
  int width = 0;
  int height = 0;
  int signalPipeRead = -1;
  int ticksCounted = 0;
  char fpsText[32] = "";
  bool ownWindow = false;
  bool sharedMemory = false;
  // Whether the form is live and whether its first Show has come.
  bool formLive = false;
  bool shown = false;
  bool showFps = false;
  // The window no longer follows the picture (a new one, a BitBlt): the
  // next refresh shows all of it.
  bool screenStale = true;

  [[nodiscard]] bool StopRequested() const {
    char bytes[16];
    return read(signalPipeRead, bytes, sizeof bytes) > 0;
  }

  void Present() {
    screenStale = false;
    auto* shown_picture = dynamic_cast<platform::x11::X11Picture*>(picture);
    if (shown_picture != nullptr) {
      const platform::x11::PixelBox box{0, 0, std::min(width, shown_picture->Width()),
                                        std::min(height, shown_picture->Height())};
      shown_picture->Present(window, gc, box);
    }
    if (showFps && font != nullptr && fpsText[0] != '\0') {
      XDrawImageString(display, window, gc, 6, height - 6, fpsText,
                       static_cast<int>(std::strlen(fpsText)));
    }
    XSync(display, False);
  }

  // The areas alone where nothing else changed the window; the frame rate's
  // text asks for all of it, as it is drawn over the picture.
  void PresentAreas(std::span<const platform::ScreenRect> areas) {
    auto* shown_picture = dynamic_cast<platform::x11::X11Picture*>(picture);
    if (screenStale || showFps || shown_picture == nullptr) {
      Present();
      return;
    }
    for (const platform::ScreenRect& area : areas) {
      shown_picture->Present(
          window, gc,
          {area.Left, area.Top, std::min(area.Right, width), std::min(area.Bottom, height)});
    }
    XSync(display, False);
  }

  void CountTick() {
    ++ticksCounted;
    const auto now = Clock::now();
    const double seconds = std::chrono::duration<double>(now - countStart).count();
    if (seconds >= 1.0) {
      std::snprintf(fpsText, sizeof fpsText, "%.1f fps", ticksCounted / seconds);
      ticksCounted = 0;
      countStart = now;
    }
  }

  // Runs one X event; true when it asks the hack to end.
  bool Dispatch(XEvent& event) {
    switch (event.type) {
      case ConfigureNotify:
        if (event.xconfigure.window == window &&
            (event.xconfigure.width != width || event.xconfigure.height != height)) {
          width = event.xconfigure.width;
          height = event.xconfigure.height;
          if (formLive && shown && events.Resize) events.Resize();
        }
        break;
      case Expose:
        if (event.xexpose.window == window && event.xexpose.count == 0) Present();
        break;
      case DestroyNotify:
        if (event.xdestroywindow.window == window) return true;
        break;
      case KeyPress:
        if (ownWindow) {
          const KeySym key = XLookupKeysym(&event.xkey, 0);
          if (key == XK_q || key == XK_Q || key == XK_Escape) return true;
        }
        break;
      case ClientMessage:
        if (ownWindow && static_cast<Atom>(event.xclient.data.l[0]) == deleteWindow) return true;
        break;
      default:
        break;
    }
    return false;
  }
};

namespace {

class HostWindow final : public platform::Window {
 public:
  explicit HostWindow(HostDesktop::Connection& x) : x_(x) {}
  ~HostWindow() override { Unload(); }
  HostWindow(const HostWindow&) = delete;
  HostWindow& operator=(const HostWindow&) = delete;

  [[nodiscard]] float ScaleWidth() const noexcept override { return static_cast<float>(x_.width); }
  [[nodiscard]] float ScaleHeight() const noexcept override {
    return static_cast<float>(x_.height);
  }
  void SetPicture(std::unique_ptr<platform::Picture> picture) override {
    if (!picture) return;
    picture_ = std::move(picture);
    x_.picture = picture_.get();
    x_.screenStale = true;
  }
  [[nodiscard]] platform::Picture* CurrentPicture() noexcept override { return picture_.get(); }
  void Refresh() override {
    if (!x_.formLive) return;
    x_.Present();
  }
  void RefreshAreas(std::span<const platform::ScreenRect> areas) override {
    if (!x_.formLive) return;
    x_.PresentAreas(areas);
  }

  [[nodiscard]] platform::WindowHandle Handle() const noexcept override {
    return static_cast<platform::WindowHandle>(x_.window);
  }
  void SetSize(std::int32_t /*width*/, std::int32_t /*height*/) override {}
  void MoveTo(std::int32_t /*left*/, std::int32_t /*top*/) override {}
  [[nodiscard]] std::int32_t Width() const noexcept override { return x_.width * kTwipsPerPixel; }
  [[nodiscard]] std::int32_t Height() const noexcept override { return x_.height * kTwipsPerPixel; }
  [[nodiscard]] std::int32_t Left() const noexcept override { return 0; }
  [[nodiscard]] std::int32_t Top() const noexcept override { return 0; }
  void SetWindowState(platform::WindowState /*state*/) override {}

  void Show() override {
    if (!x_.formLive || x_.shown) return;
    if (x_.ownWindow) XMapRaised(x_.display, x_.window);
    x_.shown = true;
    if (x_.events.Resize) x_.events.Resize();
  }
  void ShowModal() override { Show(); }
  void Hide() override {}
  void Unload() override {
    if (!x_.formLive) return;
    x_.formLive = false;
    x_.events = {};
    x_.picture = nullptr;
    picture_.reset();
  }

  void BitBlt(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
              std::int32_t sourceX, std::int32_t sourceY) override {
    if (!x_.formLive || width <= 0 || height <= 0 || (x == sourceX && y == sourceY)) return;
    x_.screenStale = true;
    XCopyArea(x_.display, x_.window, x_.window, x_.gc, sourceX, sourceY,
              static_cast<unsigned>(width), static_cast<unsigned>(height), x, y);
  }
  void PlaceImage(std::size_t /*index*/, float /*left*/, float /*top*/, float /*width*/,
                  float /*height*/) override {}
  void DrawLine(std::int32_t /*x1*/, std::int32_t /*x2*/, std::int32_t /*y*/,
                platform::Colour /*colour*/) override {}
  [[nodiscard]] platform::PictureBox* FindPictureBox(std::string_view /*name*/) noexcept override {
    return nullptr;
  }
  bool SetControlMouseIcon(std::string_view /*control*/,
                           std::span<const std::uint8_t> /*cursorFile*/) override {
    return false;
  }
  bool SetTopmost() override { return false; }
  [[nodiscard]] std::unique_ptr<platform::Timer> CreateTimer(std::int32_t intervalMilliseconds,
                                                             std::function<void()> tick) override {
    return x_.timers->Create(Handle(), intervalMilliseconds, [this, handler = std::move(tick)] {
      if (handler) handler();
      if (x_.showFps) x_.CountTick();
    });
  }

 private:
  HostDesktop::Connection& x_;
  std::unique_ptr<platform::Picture> picture_;
};

// The window the options name: the host's, the root, or a new one.
::Window PickWindow(Display* display, const HostOptions& options, bool& own) {
  own = false;
  if (options.Where == HostPlacement::GivenId) return static_cast<::Window>(options.WindowId);
  if (options.Where == HostPlacement::Root) return DefaultRootWindow(display);
  own = true;
  const int screen = DefaultScreen(display);
  const ::Window window =
      XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, kOwnWidth, kOwnHeight, 0,
                          BlackPixel(display, screen), WhitePixel(display, screen));
  XStoreName(display, window, "Lumivane");
  XClassHint hint{const_cast<char*>("lumivane-hack"), const_cast<char*>("Lumivane")};
  XSetClassHint(display, window, &hint);
  return window;
}

}  // namespace

std::unique_ptr<HostDesktop> HostDesktop::Open(const HostOptions& options, std::string& why) {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    const char* name = std::getenv("DISPLAY");
    why = std::string("cannot open display ") + (name != nullptr ? name : "(DISPLAY is not set)");
    return nullptr;
  }
  auto x = std::make_unique<Connection>();
  x->display = display;
  XSetErrorHandler(OnXError);
  XSetIOErrorHandler(OnXIoError);

  x->window = PickWindow(display, options, x->ownWindow);
  watchedWindow = x->window;
  XWindowAttributes attributes{};
  XSync(display, False);
  watchedWindowGone = false;
  if (XGetWindowAttributes(display, x->window, &attributes) == 0 || watchedWindowGone) {
    char text[64];
    std::snprintf(text, sizeof text, "no window 0x%lx on the display",
                  static_cast<unsigned long>(x->window));
    why = text;
    XCloseDisplay(display);
    return nullptr;
  }
  x->width = attributes.width;
  x->height = attributes.height;
  x->visual = attributes.visual;
  x->sharedMemory = XShmQueryExtension(display) != 0 && LocalDisplay(display);

  long mask = StructureNotifyMask | ExposureMask;
  if (x->ownWindow) {
    mask |= KeyPressMask;
    x->deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(display, x->window, &x->deleteWindow, 1);
  }
  // Other clients' selections on the window stay as they are: each client
  // has its own event mask.
  XSelectInput(display, x->window, mask);

  XGCValues values{};
  values.graphics_exposures = False;
  values.foreground = WhitePixel(display, DefaultScreen(display));
  values.background = BlackPixel(display, DefaultScreen(display));
  x->gc = XCreateGC(display, x->window, GCGraphicsExposures | GCForeground | GCBackground, &values);
  if (options.ShowFps) {
    x->showFps = true;
    x->font = XLoadQueryFont(display, "fixed");
    if (x->font != nullptr) XSetFont(display, x->gc, x->font->fid);
  }
  Connection& connection = *x;
  x->timers.emplace(
      [] {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
            .count();
      },
      std::max<std::int64_t>(options.DelayMicroseconds, 0) * 1000,
      [&connection](WindowHandle) { return connection.formLive; });

  int pipeEnds[2];
  if (pipe2(pipeEnds, O_CLOEXEC | O_NONBLOCK) != 0) {
    why = "cannot make a pipe";
    XCloseDisplay(display);
    return nullptr;
  }
  x->signalPipeRead = pipeEnds[0];
  signalPipeWrite = pipeEnds[1];
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);

  return std::unique_ptr<HostDesktop>(new HostDesktop(std::move(x)));
}

HostDesktop::HostDesktop(std::unique_ptr<Connection> connection) : x_(std::move(connection)) {}

HostDesktop::~HostDesktop() = default;

void HostDesktop::End() {
  // The form and its picture go first: the shared segment is detached while
  // the connection still stands.
  x_->kept.clear();
  if (x_->font != nullptr) XFreeFont(x_->display, x_->font);
  XFreeGC(x_->display, x_->gc);
  if (x_->ownWindow && !watchedWindowGone) XDestroyWindow(x_->display, x_->window);
  XCloseDisplay(x_->display);
  std::exit(0);
}

void HostDesktop::Yield() {
  if (x_->StopRequested() || watchedWindowGone) End();
  while (XPending(x_->display) > 0) {
    XEvent event;
    XNextEvent(x_->display, &event);
    if (x_->Dispatch(event)) End();
  }
  if (watchedWindowGone) End();
}

void HostDesktop::WaitForNextFrame() { Yield(); }

void HostDesktop::RunEventLoop() {
  for (;;) {
    Yield();
    // Start to start, as the saver's timer; after a stop (SIGSTOP) the
    // ticks resume from now rather than catching up.
    x_->timers->RunDue();
    XFlush(x_->display);
    const std::int64_t wait = x_->timers->TimeToNextTick().value_or(1'000'000'000);
    if (wait == 0) continue;
    pollfd fds[2] = {{ConnectionNumber(x_->display), POLLIN, 0}, {x_->signalPipeRead, POLLIN, 0}};
    (void)poll(fds, 2, static_cast<int>(std::min<std::int64_t>(wait / 1'000'000 + 1, 1000)));
  }
}

void HostDesktop::KeepLoaded(std::unique_ptr<platform::Form> form) {
  x_->kept.push_back(std::move(form));
}

std::unique_ptr<platform::Window> HostDesktop::CreateForm(const platform::FormDesign& /*design*/,
                                                          platform::FormEvents events) {
  // One form owns the window at a time.
  if (x_->formLive) return nullptr;
  // The host's window takes no input from the hack: the form's mouse
  // handlers are never raised.
  events.MouseDown = nullptr;
  events.MouseMove = nullptr;
  x_->events = std::move(events);
  x_->formLive = true;
  x_->shown = false;
  return std::make_unique<HostWindow>(*x_);
}

std::unique_ptr<platform::Picture> HostDesktop::CreateSurfacePicture(std::int32_t width,
                                                                     std::int32_t height) {
  auto picture =
      platform::x11::X11Picture::Create(x_->display, x_->visual, width, height, x_->sharedMemory);
  if (picture && x_->sharedMemory && !picture->Shared()) x_->sharedMemory = false;
  return picture;
}

std::int32_t HostDesktop::ScreenWidth() const noexcept { return x_->width * kTwipsPerPixel; }
std::int32_t HostDesktop::ScreenHeight() const noexcept { return x_->height * kTwipsPerPixel; }
std::int32_t HostDesktop::TwipsPerPixelX() const noexcept { return kTwipsPerPixel; }
std::int32_t HostDesktop::TwipsPerPixelY() const noexcept { return kTwipsPerPixel; }

void HostDesktop::Randomize() { x_->random.Seed(SecondsSinceMidnight()); }
float HostDesktop::Rnd() { return x_->random.NextSingle(); }

std::optional<platform::ScreenRect> HostDesktop::WindowRect(platform::WindowHandle window) {
  if (static_cast<::Window>(window) != x_->window) return std::nullopt;
  return platform::ScreenRect{0, 0, x_->width, x_->height};
}

}  // namespace lumivane::platform::x11
