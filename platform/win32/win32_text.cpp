/*
 * Converts text between UTF-8 and UTF-16 and cuts the program's own token off a command line. Each
 * conversion calls the system twice: a call without a buffer gives the length, and a second one
 * fills a string of just that size. Empty input, a size beyond int and a failed first call all
 * give an empty string.
 */
#include "platform/win32/win32_text.h"

#include <limits>

#include "platform/win32/win32_api.h"

namespace lumivane::platform::win32 {

namespace {

[[nodiscard]] bool IsBlank(wchar_t c) noexcept { return c == L' ' || c == L'\t'; }

// Longer texts than an int can count do not occur; they convert as empty.
[[nodiscard]] bool Countable(std::size_t size) noexcept {
  return size <= static_cast<std::size_t>(std::numeric_limits<int>::max());
}

}  // namespace

std::wstring Utf8ToWide(std::string_view text) {
  if (text.empty() || !Countable(text.size())) return {};
  const int size = static_cast<int>(text.size());
  const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
  if (length <= 0) return {};
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), length);
  return wide;
}

std::string WideToUtf8(std::wstring_view text) {
  if (text.empty() || !Countable(text.size())) return {};
  const int size = static_cast<int>(text.size());
  const int length =
      WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
  if (length <= 0) return {};
  std::string narrow(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), size, narrow.data(), length, nullptr, nullptr);
  return narrow;
}

std::wstring_view ArgumentsAfterProgram(std::wstring_view commandLine) noexcept {
  std::size_t at = 0;
  if (!commandLine.empty() && commandLine.front() == L'"') {
    const std::size_t closing = commandLine.find(L'"', 1);
    // The search starts after the opening quote. For "a b"/c the closing quote is at 4, so at
    // becomes 5 and /c is left.
    at = closing == std::wstring_view::npos ? commandLine.size() : closing + 1;
  } else {
    while (at < commandLine.size() && !IsBlank(commandLine[at])) ++at;
  }
  while (at < commandLine.size() && IsBlank(commandLine[at])) ++at;
  // at never passes the size, so substr cannot throw, as noexcept requires.
  return commandLine.substr(at);
}

}  // namespace lumivane::platform::win32
