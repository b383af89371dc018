// Text at the edges of the Windows desktop: the program's strings are
// UTF-8, the wide calls take UTF-16, and the argument text is what the
// command line holds after the program's own token.
#pragma once

#include <string>
#include <string_view>

namespace lumivane::platform::win32 {

// UTF-8 to UTF-16 and back; a sequence that does not convert gives the
// replacement character, never an error.
[[nodiscard]] std::wstring Utf8ToWide(std::string_view text);
[[nodiscard]] std::string WideToUtf8(std::wstring_view text);

// The command line after the program's own token and the blanks (spaces and
// tabs) that follow it.  The token runs to the closing quote when it opens
// with one (no escapes: a path holds no quotes), else to the first blank;
// the rest is left exactly as it stands.
[[nodiscard]] std::wstring_view ArgumentsAfterProgram(std::wstring_view commandLine) noexcept;

}  // namespace lumivane::platform::win32
