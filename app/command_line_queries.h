// What a Linux user asks the program before using it: `lumivane --help`
// (or -h) and `lumivane --version`.  They are answered before any desktop is
// opened, so they need no display.  Only these exact arguments are
// questions; every other argument text goes on to start-up and its rules,
// under which an argument it does not know ends the program without a word,
// as a screen saver started by its host must.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace lumivane::app {

// The text to print on standard output, with status 0, when the arguments
// after the program's name are one question; empty otherwise.
[[nodiscard]] std::optional<std::string> AnswerQuery(std::span<const std::string_view> arguments);

}  // namespace lumivane::app
