// The Windows desktop's services beyond the forms: other windows by title
// and handle, the cursor, the caption zoom, the browser, the registry and
// the screen-saver passwords.
#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/win32/win32_desktop_state.h"
#include "platform/win32/win32_text.h"

// After the Windows headers, which it builds on.
#include <shellapi.h>

namespace lumivane::platform::win32 {

namespace {

using VerifyPassword = BOOL(WINAPI*)(HWND);
using ChangePassword = DWORD(WINAPI*)(LPCSTR, HWND, DWORD, LPVOID);

// A library loaded for one call, freed when the call is done.
class Library {
 public:
  explicit Library(const wchar_t* name) noexcept : module_(LoadLibraryW(name)) {}
  ~Library() {
    if (module_ != nullptr) FreeLibrary(module_);
  }
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;

  // The entry of that name as a function of type Function, or none.
  template <class Function>
  [[nodiscard]] Function Entry(const char* name) const noexcept {
    if (module_ == nullptr) return nullptr;
    const FARPROC entry = GetProcAddress(module_, name);
    // Entries come untyped; the caller names the type the library documents.
    return reinterpret_cast<Function>(reinterpret_cast<void*>(entry));
  }

 private:
  HMODULE module_;
};

class Win32RegistryKey final : public RegistryKey {
 public:
  explicit Win32RegistryKey(HKEY key) noexcept : key_(key) {}
  ~Win32RegistryKey() override { RegCloseKey(key_); }
  Win32RegistryKey(const Win32RegistryKey&) = delete;
  Win32RegistryKey& operator=(const Win32RegistryKey&) = delete;

  // The narrow call: a text value comes one byte a character with its
  // terminating zero, as the program's switches are read ("10" is the three
  // bytes 31 30 00); the value's type is not looked at.
  std::optional<std::size_t> QueryValue(std::string_view name,
                                        std::span<std::uint8_t> buffer) override {
    const std::string narrowName(name);
    // Read into a copy first: a value that does not fit leaves the
    // caller's buffer as it was.
    std::vector<std::uint8_t> data(std::max<std::size_t>(buffer.size(), 1));
    auto size = static_cast<DWORD>(buffer.size());
    DWORD type = 0;
    if (RegQueryValueExA(key_, narrowName.c_str(), nullptr, &type, data.data(), &size) !=
        ERROR_SUCCESS) {
      return std::nullopt;
    }
    if (size > buffer.size()) return std::nullopt;
    if (size > 0) std::memcpy(buffer.data(), data.data(), size);
    return static_cast<std::size_t>(size);
  }

 private:
  HKEY key_;
};

}  // namespace

WindowHandle Win32Desktop::FindWindowByTitle(std::string_view title) {
  const std::wstring wide = Utf8ToWide(title);
  return ToHandle(FindWindowW(nullptr, wide.c_str()));
}

WindowHandle Win32Desktop::ForegroundWindow() { return ToHandle(GetForegroundWindow()); }

std::int32_t Win32Desktop::ShowCursor(bool show) {
  return static_cast<std::int32_t>(::ShowCursor(show ? TRUE : FALSE));
}

std::optional<ScreenRect> Win32Desktop::WindowRect(WindowHandle window) {
  RECT rect{};
  if (window == 0 || GetWindowRect(ToHwnd(window), &rect) == 0) return std::nullopt;
  return ScreenRect{rect.left, rect.top, rect.right, rect.bottom};
}

bool Win32Desktop::MakeChildOf(Window& window, WindowHandle parent) {
  const HWND id = ToHwnd(window.Handle());
  const HWND host = ToHwnd(parent);
  if (w_->Windows.Live(id) == nullptr || parent == 0 || IsWindow(host) == 0) return false;
  const LONG style = GetWindowLongW(id, GWL_STYLE);
  SetWindowLongW(id, GWL_STYLE, static_cast<LONG>(static_cast<DWORD>(style) | WS_CHILD));
  SetParent(id, host);
  return GetParent(id) == host;
}

void Win32Desktop::PostCloseRequest(Window& window) {
  const HWND id = ToHwnd(window.Handle());
  if (w_->Windows.Live(id) != nullptr) PostMessageW(id, WM_CLOSE, 0, 0);
}

std::optional<ScreenPoint> Win32Desktop::CursorPosition() {
  POINT point{};
  if (GetCursorPos(&point) == 0) return std::nullopt;
  return ScreenPoint{point.x, point.y};
}

void Win32Desktop::AnimateCaptionZoom(Window& window, const ZoomRects& rects) {
  const RECT from{rects.From.Left, rects.From.Top, rects.From.Right, rects.From.Bottom};
  const RECT to{rects.To.Left, rects.To.Top, rects.To.Right, rects.To.Bottom};
  DrawAnimatedRects(ToHwnd(window.Handle()), IDANI_CAPTION, &from, &to);
}

// The shell's answer is owned by the program's window; the parameters and
// the folder are empty texts, not missing ones.
bool Win32Desktop::OpenAddress(Window& owner, std::string_view address) {
  const std::wstring wide = Utf8ToWide(address);
  const HINSTANCE result =
      ShellExecuteW(ToHwnd(owner.Handle()), L"open", wide.c_str(), L"", L"", SW_SHOWNORMAL);
  // Results above 32 mean started; the rest are error numbers.
  return reinterpret_cast<std::uintptr_t>(result) > 32U;
}

// Key and value names are the program's own ASCII names, which the narrow
// calls take as they stand.
std::unique_ptr<RegistryKey> Win32Desktop::OpenCurrentUserKey(std::string_view path) {
  const std::string narrow(path);
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, narrow.c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) {
    return nullptr;
  }
  return std::make_unique<Win32RegistryKey>(key);
}

std::optional<std::int32_t> Win32Desktop::ChangeScreenSavePassword(std::string_view provider,
                                                                   WindowHandle owner) {
  const Library library(L"mpr.dll");
  const auto change = library.Entry<ChangePassword>("PwdChangePasswordA");
  if (change == nullptr) return std::nullopt;
  // The provider's name is plain ASCII, which the narrow entry takes as is.
  const std::string name(provider);
  return static_cast<std::int32_t>(change(name.c_str(), ToHwnd(owner), 0, nullptr));
}

std::optional<std::int32_t> Win32Desktop::VerifyScreenSavePassword(WindowHandle owner) {
  const Library library(L"password.cpl");
  const auto verify = library.Entry<VerifyPassword>("VerifyScreenSavePwd");
  if (verify == nullptr) return std::nullopt;
  return static_cast<std::int32_t>(verify(ToHwnd(owner)));
}

}  // namespace lumivane::platform::win32
