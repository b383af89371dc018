// Rendering a still of the saver's output without a display: the saver
// window Lumivane_S runs on the simulated desktop, and its own load, resize
// and timer handling paint the picture.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace lumivane::render {

// The largest still: each side at most kMaxSide pixels and the whole at most
// kMaxPixels (an 8K screen fits).  The saver holds its picture, a copy of
// the background and the desktop's screen image, 12 bytes a pixel.
inline constexpr std::int32_t kMaxSide = 16384;
inline constexpr std::int64_t kMaxPixels = std::int64_t{1} << 25;
inline constexpr std::int64_t kMaxBatches = 1000000;

struct StillRequest {
  std::int32_t Width = 0;   // pixels, 1 .. kMaxSide
  std::int32_t Height = 0;  // pixels, 1 .. kMaxSide
  // The time of day (seconds since midnight) the desktop's clock shows
  // whenever the saver seeds its generator: at load and at every restart.
  double Seed = 0.0;
  // How many batches the saver paints: the one of its first resize, then
  // one per timer tick (1 .. kMaxBatches).
  std::int64_t Batches = 1;
};

// A still, row 0 at the top; each value red * 65536 + green * 256 + blue.
struct Still {
  std::int32_t Width = 0;
  std::int32_t Height = 0;
  std::vector<std::uint32_t> Pixels;
};

// Runs the saver on a desktop whose screen has the requested size and
// returns the picture it shows after the requested number of batches.
//
// The first batch comes before the load seeds the generator, so it is the
// same for every seed, as it is whenever the saver starts.  The saver's
// cycle holds: batch 102 is painted on a fresh white picture after the
// smear of the 101st tick, and so on every 101 batches.
//
// progress, when given, is called after each batch with the number painted
// so far.  Empty when the request is out of range or the desktop cannot
// make the window or its picture.
[[nodiscard]] std::optional<Still> RenderStill(
    const StillRequest& request,
    const std::function<void(std::int64_t batchesPainted)>& progress = {});

// Runs the saver as RenderStill does and shows visit the picture after each
// batch, the first included, until visit returns false or the requested
// number of batches is painted.  False when the request is out of range or
// the desktop cannot make the window or its picture.
bool VisitStills(const StillRequest& request,
                 const std::function<bool(std::int64_t batchesPainted, const Still& still)>& visit);

}  // namespace lumivane::render
