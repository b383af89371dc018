// The engine under any input: a surface up to 256 x 256, then any sequence
// of stamps (every brush field from arbitrary bytes), fills, restores and
// tampered span-log entries.  Checked: no pixel outside a dab's reach
// changes, the brush is unchanged, a temporary dab logs exactly one entry,
// a restore writes nothing but the background, and one from an untampered
// log gives back the background everywhere but where a restore from a
// tampered one left a dab behind (until the next fill).
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/dab_painter.h"
#include "engine/pixel_surface.h"

namespace {

struct Reader {
  const std::uint8_t* data;
  std::size_t size;
  template <class T>
  T Take() {
    T value{};
    const std::size_t n = size < sizeof(T) ? size : sizeof(T);
    std::memcpy(&value, data, n);
    data += n;
    size -= n;
    return value;
  }
};

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace lumivane;
  Reader in{data, size};
  const std::int32_t width = in.Take<std::uint8_t>() + 1;
  const std::int32_t height = in.Take<std::uint8_t>() + 1;
  std::vector<std::uint32_t> block(static_cast<std::size_t>(width) * height + 64, 0xDEADBEEF);
  PixelSurface surface;
  Check(BindSurface(surface, std::span(block).first(block.size() - 64), width, height));
  FillSurface(surface, 255, 255, 255);
  DabPainter painter;
  // Whether an entry or the count was tampered with since the last restore
  // or fill: that restore may leave temporary dabs behind.
  bool tampered = false;
  // The pixels such a restore left differing from the background, until
  // they match it again: no later restore is held to giving them back.
  // Untampered, the log holds as stamped the box of every other pixel that
  // differs.
  std::vector<bool> leftBehind(static_cast<std::size_t>(surface.PixelCount), false);
  const auto forgetMatching = [&] {
    for (std::int32_t i = 0; i < surface.PixelCount; ++i) {
      if (surface.PixelValues[i] == surface.Backup[i]) leftBehind[i] = false;
    }
  };
  for (int step = 0; step < 64 && in.size > 0; ++step) {
    switch (in.Take<std::uint8_t>() % 4) {
      case 0: {  // a stamp with arbitrary bytes in every brush field
        BrushState& b = painter.Brush;
        b.Size = in.Take<float>();
        b.EdgeFactor = in.Take<float>();
        b.Alpha = in.Take<std::uint8_t>();
        b.Red = in.Take<std::uint8_t>();
        b.Green = in.Take<std::uint8_t>();
        b.Blue = in.Take<std::uint8_t>();
        b.Ring = in.Take<std::int16_t>();
        b.RingFactor = in.Take<float>();
        b.LogSpans = in.Take<std::int16_t>();
        b.Kind = in.Take<std::int32_t>();
        const float x = in.Take<float>();
        const float y = in.Take<float>();
        const BrushState before = b;
        const std::vector<std::uint32_t> pixels(surface.PixelValues.begin(),
                                                surface.PixelValues.end());
        const std::int32_t count = surface.SpanCount;
        painter.StampDab(surface, x, y);
        Check(std::memcmp(&before, &painter.Brush, sizeof before) == 0);
        const bool paints = before.Size > 0.0f;
        if (before.LogSpans != 0 && paints) {
          Check(surface.SpanCount == count + 1);
        } else {
          Check(surface.SpanCount == count);
        }
        // A pixel changes only within the dab's reach: within its size of
        // the centre (the reach never exceeds the radius; a margin of two).
        if (std::isfinite(x) && std::isfinite(y) && std::isfinite(before.Size)) {
          const double reach = before.Size / 2.0 + 2.0;
          for (std::int32_t i = 0; i < surface.PixelCount; ++i) {
            if (pixels[i] == surface.PixelValues[i]) continue;
            const double px = i % width + 0.5;
            const double py = i / width + 0.5;
            Check(std::fabs(px - x) <= reach + 1.0 && std::fabs(py - y) <= reach + 1.0);
          }
        }
        forgetMatching();
        break;
      }
      case 1:
        FillSurface(surface, in.Take<std::uint8_t>(), in.Take<std::uint8_t>(),
                    in.Take<std::uint8_t>());
        tampered = false;
        forgetMatching();
        break;
      case 2: {  // restore: the background, and all of it unless tampered with
        const std::vector<std::uint32_t> pixels(surface.PixelValues.begin(),
                                                surface.PixelValues.end());
        const Background backup = surface.Backup;
        RestoreSpans(surface);
        Check(surface.SpanCount == 0);
        Check(surface.Backup == backup);
        for (std::int32_t i = 0; i < surface.PixelCount; ++i) {
          const std::uint32_t pixel = surface.PixelValues[i];
          Check(pixel == pixels[i] || pixel == backup[i]);
          // Permanent dabs wrote through to Backup, so live equals Backup.
          if (!tampered && !leftBehind[i]) Check(pixel == backup[i]);
          leftBehind[i] = pixel != backup[i];
        }
        tampered = false;
        break;
      }
      case 3: {  // a tampered entry, or a count past the lists
        if (in.Take<std::uint8_t>() % 2 == 0 || surface.SpanStarts.empty()) {
          surface.SpanCount = in.Take<std::int32_t>() & 0xFFFF;
        } else {
          const std::size_t k = in.Take<std::uint16_t>() % surface.SpanStarts.size();
          surface.SpanStarts[k] = in.Take<std::int32_t>();
          surface.SpanEnds[k] = in.Take<std::int32_t>();
          surface.SpanWidths[k] = in.Take<std::int32_t>();
        }
        tampered = true;
        break;
      }
    }
  }
  RestoreSpans(surface);
  for (std::size_t i = block.size() - 64; i < block.size(); ++i) Check(block[i] == 0xDEADBEEF);
  return 0;
}
