// The preview pane on the real Windows desktop, in one process: a host
// window of the test's own, the program's own pane set-up for it
// (ShowPreviewPane on a Win32Desktop), and the pane's pixels read back from
// its device context.  Under Wine a window of another process inside the
// host does not show its drawing, so the pixels are looked at here, where
// host and pane share the process.
//
// The desktop ends the process with status 0 when its last window goes, as
// the program must; so the hosts are hidden, never destroyed, while the
// tests run, and the process leaves through _Exit with gtest's verdict
// before anything could destroy them.
#include <gtest/gtest.h>

// The Windows API without its Yield macro, which would rename the
// platform's Yield.
#include <windows.h>
#undef Yield

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/jpeg_decoder.h"
#include "platform/win32/win32_desktop.h"
#include "program/module_variables.h"
#include "resources/preview_picture.h"
#include "startup/preview_pane.h"

namespace lumivane {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::chrono::milliseconds kPatience{10'000};
constexpr std::uint32_t kWhite = 0xFFFFFF;
constexpr wchar_t kHostClass[] = L"LumivanePaneTestHost";
constexpr wchar_t kPaneTitle[] = L"Preview Window";

LRESULT CALLBACK HostProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcW(window, message, wParam, lParam);
}

// The one desktop of the process: its window classes can be registered
// once.  Never destroyed (see above).
platform::win32::Win32Desktop* Desktop() {
  static platform::win32::Win32Desktop* desktop = [] {
    WNDCLASSEXW host{};
    host.cbSize = sizeof host;
    host.lpfnWndProc = HostProcedure;
    host.hInstance = GetModuleHandleW(nullptr);
    host.hbrBackground = static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH));
    host.lpszClassName = kHostClass;
    RegisterClassExW(&host);
    return platform::win32::Win32Desktop::Open().release();
  }();
  return desktop;
}

void Pump() {
  MSG message{};
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE) != 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

// Pumps messages until the condition holds or the bound passes.
bool PumpUntil(const std::function<bool()>& condition) {
  const auto deadline = Clock::now() + kPatience;
  for (;;) {
    Pump();
    if (condition()) return true;
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// A window's client pixels as red * 65536 + green * 256 + blue, row 0 at
// the top, copied from its device context into a DIB section.
std::vector<std::uint32_t> ClientPixels(HWND window, int width, int height) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top-down
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  const HDC screen = GetDC(window);
  const HDC memory = CreateCompatibleDC(screen);
  const HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  std::vector<std::uint32_t> pixels;
  if (bitmap != nullptr && bits != nullptr) {
    const HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, width, height, screen, 0, 0, SRCCOPY);
    GdiFlush();
    const auto* data = static_cast<const std::uint32_t*>(bits);
    pixels.assign(data, data + static_cast<std::size_t>(width) * height);
    for (auto& pixel : pixels) pixel &= 0xFFFFFFU;  // DIB order is already 0x00RRGGBB
    SelectObject(memory, old);
    DeleteObject(bitmap);
  }
  DeleteDC(memory);
  ReleaseDC(window, screen);
  return pixels;
}

struct PaneFound {
  HWND Host = nullptr;
  HWND Pane = nullptr;
};

// The pane keeps its pop-up style bit beside the child bit, and GetParent
// then answers with the owner (none): the parent is asked for as such.
BOOL CALLBACK LookAtChild(HWND child, LPARAM data) {
  auto& found = *reinterpret_cast<PaneFound*>(data);
  wchar_t title[64] = {};
  GetWindowTextW(child, title, 64);
  if (std::wstring(title) == kPaneTitle && GetAncestor(child, GA_PARENT) == found.Host) {
    found.Pane = child;
    return FALSE;
  }
  return TRUE;
}

BOOL CALLBACK DescribeChild(HWND child, LPARAM data) {
  wchar_t title[64] = {};
  GetWindowTextW(child, title, 64);
  char line[160];
  std::snprintf(line, sizeof line, " [%p \"%ls\" parent %p visible %d]", static_cast<void*>(child),
                title, static_cast<void*>(GetAncestor(child, GA_PARENT)), IsWindowVisible(child));
  *reinterpret_cast<std::string*>(data) += line;
  return TRUE;
}

// Where the pane went instead, for the failure message.
std::string Describe(HWND host) {
  std::string text = "the host's children:";
  EnumChildWindows(host, DescribeChild, reinterpret_cast<LPARAM>(&text));
  const HWND top = FindWindowW(nullptr, kPaneTitle);
  char line[200];
  std::snprintf(line, sizeof line,
                "; a top-level window titled Preview Window: %p (visible %d, style 0x%lx, owner or "
                "parent %p)",
                static_cast<void*>(top), top != nullptr ? IsWindowVisible(top) : 0,
                top != nullptr ? static_cast<unsigned long>(GetWindowLongW(top, GWL_STYLE)) : 0UL,
                top != nullptr ? static_cast<void*>(GetParent(top)) : nullptr);
  return text + line;
}

struct HostCase {
  const char* Name;
  int Width;
  int Height;
};

void PrintTo(const HostCase& host, std::ostream* out) { *out << host.Name; }

class PaneInProcess : public ::testing::TestWithParam<HostCase> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(std::getenv("DISPLAY") != nullptr && *std::getenv("DISPLAY") != '\0')
        << "no DISPLAY: run these tests under an X server (scripts/with-xvfb.sh)";
    ASSERT_NE(Desktop(), nullptr) << "the Windows desktop cannot be opened";
  }
  void TearDown() override {
    if (host_ != nullptr) ShowWindow(host_, SW_HIDE);
    Pump();
  }
  HWND host_ = nullptr;
};

TEST_P(PaneInProcess, ShowsThePictureAtTheTopLeftOnWhite) {
  const HostCase& host = GetParam();
  // The host's client area is the given size: its window has no frame.
  host_ =
      CreateWindowExW(0, kHostClass, L"Pane test host", WS_POPUP | WS_VISIBLE, 30, 30, host.Width,
                      host.Height, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(host_, nullptr);
  Pump();

  ModuleVariables module;
  const auto number = static_cast<platform::WindowHandle>(reinterpret_cast<std::uintptr_t>(host_));
  ShowPreviewPane(*Desktop(), module, number);

  PaneFound found{host_, nullptr};
  ASSERT_TRUE(PumpUntil([&] {
    found.Pane = nullptr;
    EnumChildWindows(host_, LookAtChild, reinterpret_cast<LPARAM>(&found));
    return found.Pane != nullptr && IsWindowVisible(found.Pane) != 0;
  })) << "no visible child window titled Preview Window in the host; "
      << Describe(host_);
  RECT pane{};
  GetWindowRect(found.Pane, &pane);
  MapWindowPoints(HWND_DESKTOP, host_, reinterpret_cast<POINT*>(&pane), 2);
  EXPECT_EQ(pane.left, 0);
  EXPECT_EQ(pane.top, 0);
  EXPECT_EQ(pane.right, host.Width);
  EXPECT_EQ(pane.bottom, host.Height);

  const auto picture = platform::DecodeJpeg(resources::PreviewJpeg());
  ASSERT_TRUE(picture);
  int wrong = 0;
  std::uint32_t firstWrong = 0;
  int firstX = -1;
  int firstY = -1;
  std::vector<std::uint32_t> shown;
  const bool same = PumpUntil([&] {
    shown = ClientPixels(found.Pane, host.Width, host.Height);
    if (shown.empty()) return false;
    wrong = 0;
    for (int y = 0; y < host.Height; ++y) {
      for (int x = 0; x < host.Width; ++x) {
        const bool inPicture = x < picture->Width && y < picture->Height;
        const std::uint32_t expected =
            inPicture ? picture->Pixels[static_cast<std::size_t>(y) * picture->Width + x] : kWhite;
        const std::uint32_t got = shown[static_cast<std::size_t>(y) * host.Width + x];
        if (got != expected && wrong++ == 0) {
          firstWrong = got;
          firstX = x;
          firstY = y;
        }
      }
    }
    return wrong == 0;
  });
  EXPECT_TRUE(same) << wrong << " of " << host.Width * host.Height
                    << " pixels differ; the first at (" << firstX << ", " << firstY << ") is 0x"
                    << std::hex << firstWrong;
}

INSTANTIATE_TEST_SUITE_P(Hosts, PaneInProcess,
                         ::testing::Values(HostCase{"ThePicturesOwnSize", 152, 112},
                                           HostCase{"LargerThanThePicture", 200, 150}),
                         [](const ::testing::TestParamInfo<HostCase>& test) {
                           return std::string(test.param.Name);
                         });

}  // namespace
}  // namespace lumivane

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  const int result = RUN_ALL_TESTS();
  std::fflush(stdout);
  std::fflush(stderr);
  std::_Exit(result);
}
