// Sine and cosine that give the same bits on every build.
//
// The C libraries' sin and cos differ between platforms by a unit in the
// last place on some arguments, and one such unit can move a rounding: the
// settings dialog's gradient row or a preview dab would then differ between
// the Linux and the Windows program.  These are made of IEEE additions,
// multiplications and one rounding to an integer only, each correctly
// rounded by every SSE2 machine, so they give the same result everywhere;
// they are within two units in the last place of the true values for
// |x| below 2^20.  NaN and infinities give NaN.
#pragma once

namespace lumivane {

[[nodiscard]] double Sine(double x) noexcept;
[[nodiscard]] double Cosine(double x) noexcept;

}  // namespace lumivane
