// The window numbers that follow /p and /a on the command line.
#pragma once

#include <cstdint>
#include <string_view>

namespace lumivane {

// Reads the number at the start of text as a 32-bit window number.
//
// Spaces, tabs and line feeds are skipped wherever they stand, also inside
// the number.  Then comes either an optional sign with decimal digits, an
// optional point and fraction and an optional exponent (E, an optional sign,
// digits), or &H with hexadecimal or &O with octal digits (letters in either
// case).  Reading stops at the first byte that cannot continue the number;
// text without a number gives 0.  The value is rounded to the nearest
// integer, halves to even; a value outside the 32-bit signed range gives 0.
//
// Any bytes are accepted: NULs, bytes above 127 and text of any length.
[[nodiscard]] std::int32_t ParseWindowNumber(std::string_view text);

}  // namespace lumivane
