// What the end-to-end tests know of the programs from outside, as a user or
// a host sees them: the titles of their windows, the virtual screen they run
// on, how long a program gets to act, and the saver's painted pixels.  The
// titles are written here as the tests' own, not taken from the program, so
// that a changed title fails the tests.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace lumivane::e2e {

#ifdef LUMIVANE_PROGRAM
// The Linux program of this build, for the tests that run it.
inline constexpr const char* kProgram = LUMIVANE_PROGRAM;
#endif

// The saver's and the settings dialog's titles (UTF-8).
inline constexpr const char* kSaverTitle = "Lumivane_Main";
inline constexpr const char* kSettingsTitle = "ルミヴェインの設定";

// The virtual screen the tests start, in pixels.
inline constexpr int kScreenWidth = 640;
inline constexpr int kScreenHeight = 480;

inline constexpr std::uint32_t kWhite = 0xFFFFFF;

// How long a program gets to act on input before the test takes what it
// sees then as what the program did with it (for input it should ignore:
// its still running as having ignored it).  The Linux program's, and the
// Windows program's under Wine, which wakes later.
inline constexpr std::chrono::milliseconds kSettle{500};
inline constexpr std::chrono::milliseconds kWineSettle{1'000};

// How long a wait under Wine lasts at most: Wine starts more slowly than the
// Linux program, its server, its desktop process and the program's own DLLs
// first.
inline constexpr std::chrono::milliseconds kWinePatience{30'000};

// Pixels of a width x height screenshot that are not white, outside the
// top-left corner where the saver's black picture box sits; none of a
// screenshot that has fewer pixels (one that could not be taken).
[[nodiscard]] inline int PaintedPixels(const std::vector<std::uint32_t>& pixels, int width,
                                       int height) {
  if (width <= 0 || height <= 0 ||
      pixels.size() < static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) {
    return 0;
  }
  int count = 0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      if ((x >= 64 || y >= 64) && pixels[static_cast<std::size_t>(y) * width + x] != kWhite) {
        ++count;
      }
    }
  }
  return count;
}

}  // namespace lumivane::e2e
