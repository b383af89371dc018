// One row of a dab's box painted a group of columns at a time, where SSE2 is
// there: for each group the squared profile distances, the zone of each
// column (beyond the reach, outer ramp, solid band, inner ramp, hole), the
// coverage and the pixel update, without a pass over the row per zone.
//
// A column's zone comes from the same bound tests, in the same order, as the
// runs of the portable loops (dab_coverage.h): along a row d2 falls and then
// rises, so the columns that pass a test form one run, and testing each
// column gives that run.  A column's coverage is RampValue's or the peak,
// whichever way it is worked out.
//
// Everything is written once over a lane type (vector_lanes.h): two vectors
// of columns make a group, eight columns at 128 bits and sixteen at 256.
// Every function here is a template on the lanes, so that each width's code
// is made only in the file built for it: dab_painter.cpp for 128 bits,
// group_paint_wide.cpp for 256.
#pragma once

#if defined(__SSE2__)

#include <cstdint>
#include <cstring>

#include "engine/brush_state.h"
#include "engine/dab_coverage.h"
#include "engine/vector_lanes.h"

namespace lumivane::group_paint {

using dab_coverage::DabGeometry;

// Mixes a vector of pixels at p (blue, green, red, reserved bytes each) with
// their coverages u[]: v' = nearest(v + (t - v) * u / 255), in the integer
// form of MixChannel (pixel_mix.h).  The target's bytes are `target` (for a
// colour: the brush colour in every pixel) or, when kInvert, each byte's
// complement.  The reserved byte keeps its value: its coverage is 0.
template <class L, bool kInvert>
inline void MixPixels(std::uint8_t* p, const std::int32_t* u, typename L::Ints target) noexcept {
  using I = typename L::Ints;
  const I zero = L::Zero();
  const I pixels = L::Load(p);
  const I u32 = L::Load(u);
  // Each pixel's coverage in its blue, green and red bytes, 0 in the reserved one.
  const I coverage = L::Or(L::Or(u32, L::template Left32<8>(u32)), L::template Left32<16>(u32));
  const I full = L::Set16(255);
  const I half = L::Set16(127);
  const I magic = L::Set16(static_cast<std::int16_t>(0x8081));
  const auto mix = [&](I v, I t, I c) {
    const I y = L::Add16(L::Add16(L::MulLo16(v, L::Sub16(full, c)), L::MulLo16(t, c)), half);
    return L::template Right16<7>(L::MulHiU16(y, magic));
  };
  const I vLow = L::Low8(pixels, zero);
  const I vHigh = L::High8(pixels, zero);
  const I tLow = kInvert ? L::Sub16(full, vLow) : L::Low8(target, zero);
  const I tHigh = kInvert ? L::Sub16(full, vHigh) : L::High8(target, zero);
  L::Store(p, L::PackUs16(mix(vLow, tLow, L::Low8(coverage, zero)),
                          mix(vHigh, tHigh, L::High8(coverage, zero))));
}

// Hue turns of two vectors of pixels, in 16-bit lanes: RotateHueBytes
// (hue_rotation.h), branch-free.  u16 holds the coverages packed as the
// channels are (Packs32 of the two vectors' 32-bit coverages).  The reserved
// byte keeps its value.
template <class L>
inline void TurnPixels(typename L::Ints& low, typename L::Ints& high,
                       typename L::Ints u16) noexcept {
  using I = typename L::Ints;
  const I byteMask = L::Set32(0xFF);
  const I b = L::Packs32(L::And(low, byteMask), L::And(high, byteMask));
  const I g = L::Packs32(L::And(L::template Right32<8>(low), byteMask),
                         L::And(L::template Right32<8>(high), byteMask));
  const I r = L::Packs32(L::And(L::template Right32<16>(low), byteMask),
                         L::And(L::template Right32<16>(high), byteMask));
  const auto select = [](I mask, I a, I other) {
    return L::Or(L::And(mask, a), L::AndNot(mask, other));
  };
  const I largest = L::Max16(r, L::Max16(g, b));
  const I smallest = L::Min16(r, L::Min16(g, b));
  // n = nearest(spread * u / 255) = ((spread * u + 127) * 0x8081) >> 23
  const I product = L::Add16(L::MulLo16(L::Sub16(largest, smallest), u16), L::Set16(127));
  const I n =
      L::template Right16<7>(L::MulHiU16(product, L::Set16(static_cast<std::int16_t>(0x8081))));
  // The six sixths of RotateHue, with its comparisons and their ties.
  const I rBelowB = L::Greater16(b, r);
  const I rBelowG = L::Greater16(g, r);
  const I gBelowB = L::Greater16(b, g);
  const I rAboveG = L::Greater16(r, g);
  const I bBelowG = L::Greater16(g, b);
  const I sixthA = L::And(L::And(rBelowB, rBelowG), gBelowB);        // fall g, r
  const I sixthB = L::AndNot(gBelowB, L::And(rBelowB, rBelowG));     // rise b, g
  const I sixthC = L::AndNot(rBelowG, rBelowB);                      // rise r, b
  const I sixthD = L::AndNot(rBelowB, L::And(rAboveG, bBelowG));     // rise g, r
  const I sixthE = L::AndNot(rBelowB, L::AndNot(bBelowG, rAboveG));  // fall b, g
  const I movesG = L::Or(sixthA, sixthD);                            // g moves, r is its neighbour
  const I movesB = L::Or(sixthB, sixthE);                            // b moves, g is its neighbour
  const I all = L::Set16(-1);
  const I movesR = L::AndNot(L::Or(movesG, movesB), all);
  const I falls = L::AndNot(L::Or(L::Or(sixthB, sixthC), sixthD), all);
  const I moving = select(movesG, g, select(movesB, b, r));
  const I neighbour = select(movesG, r, select(movesB, g, b));
  const I gap = L::Sub16(neighbour, moving);
  const I distance = L::Max16(gap, L::Sub16(L::Zero(), gap));
  const I travel = L::Min16(n, distance);
  const I overshoot = L::Sub16(n, travel);
  const auto signedBy = [&](I v) { return L::Sub16(L::Xor(v, falls), falls); };
  const I moved = L::Add16(moving, signedBy(travel));
  const I pushed = L::Sub16(neighbour, signedBy(overshoot));
  const I nb = select(movesB, moved, select(movesR, pushed, b));
  const I ng = select(movesG, moved, select(movesB, pushed, g));
  const I nr = select(movesR, moved, select(movesG, pushed, r));
  const I zero = L::Zero();
  const I reserved = L::Set32(static_cast<std::int32_t>(0xFF000000u));
  const auto repack = [&](I pixels, I b32, I g32, I r32) {
    return L::Or(L::And(pixels, reserved),
                 L::Or(L::Or(b32, L::template Left32<8>(g32)), L::template Left32<16>(r32)));
  };
  low = repack(low, L::Low16(nb, zero), L::Low16(ng, zero), L::Low16(nr, zero));
  high = repack(high, L::High16(nb, zero), L::High16(ng, zero), L::High16(nr, zero));
}

// A dab's bounds and ramp values, each in every lane.
template <class L>
struct GroupBounds {
  typename L::Floats ReachSquared, OuterSquared, BandSquared, HoleSquared, FlatSquared;
  typename L::Floats Reach, InnerStart, Peak, RampLimit;
  typename L::Ints PeakWhole;
  explicit GroupBounds(const DabGeometry& g) noexcept
      : ReachSquared(L::SetF(g.reachSquared)),
        OuterSquared(L::SetF(g.outerSquared)),
        BandSquared(L::SetF(g.bandSquared)),
        HoleSquared(L::SetF(g.holeSquared)),
        FlatSquared(L::SetF(g.flatSquared)),
        Reach(L::SetF(g.reach)),
        InnerStart(L::SetF(g.innerStart)),
        Peak(L::SetF(static_cast<float>(g.peak))),
        RampLimit(L::SetF(g.rampLimit)),
        PeakWhole(L::Set32(static_cast<std::int32_t>(g.peak))) {}
};

// Coverage of a vector of columns into u[], from their dx * dx and the row's
// dy * dy (held as a Single).  Returns the bits of the columns inside the
// reach (bit k for column k); the others get coverage 0, as do the columns
// whose bit in `alive` is clear.
//
// On the ramps the square root and the difference are taken in Singles:
// sqrtps and subps, each correctly rounded, put the clamped value at most
// 2^-22 * (reach + |q|) * 1.01 from the Double one (reach bounds every root
// inside the reach).  Where the Single value lies further than that from a
// half, both round to the same whole number (the clamp, to whole-number
// bounds, moves neither across a half); the other ramp columns are worked out
// in Doubles by rampValue(inner, d2, g), which is RampValue.  rampLimit is
// 0.5 less four times that bound, or 0 when the bound is too wide for the
// Single form to help: then every ramp column is worked out in Doubles.
template <class L, bool kRing, class RampValueFunction>
inline int GroupCoverage(const double* dxSquared, typename L::Doubles dySquared,
                         const GroupBounds<L>& b, const DabGeometry& g, std::int32_t* u, int alive,
                         RampValueFunction rampValue) noexcept {
  using F = typename L::Floats;
  constexpr int kWholeVector = (1 << L::kPixels) - 1;
  const F d2 = L::Distances(dxSquared, dySquared);
  if constexpr (!kRing) {
    // A vector of a disc's solid middle: the peak, with no ramp to work out.
    if (alive == kWholeVector && L::Mask(L::LessEqual(d2, b.FlatSquared)) == kWholeVector) {
      L::Store(u, b.PeakWhole);
      return kWholeVector;
    }
  }
  F inReach = L::NotGreaterEqual(d2, b.ReachSquared);
  if (alive != kWholeVector) inReach = L::AndF(inReach, L::AsFloats(L::FromBits(alive)));
  const int reach = L::Mask(inReach);
  if (reach == 0) {
    L::Store(u, L::Zero());
    return 0;
  }
  const F root = L::Sqrt(d2);
  const F outerRamp = L::SubF(b.Reach, root);
  F outerZone = inReach;
  F innerZone = L::ZeroF();
  F flatZone = L::ZeroF();
  F v = outerRamp;
  if constexpr (kRing) {
    const F inBand = L::AndF(inReach, L::NotGreater(d2, b.OuterSquared));
    const F inInner = L::AndF(inBand, L::NotGreaterEqual(d2, b.BandSquared));
    const F inHole = L::AndF(inInner, L::NotGreater(d2, b.HoleSquared));
    outerZone = L::AndNotF(inBand, inReach);
    flatZone = L::AndNotF(inInner, inBand);
    innerZone = L::AndNotF(inHole, inInner);
    const F innerRamp = L::SubF(root, b.InnerStart);
    v = L::OrF(L::AndF(outerZone, outerRamp), L::AndF(innerZone, innerRamp));
  }
  const F ramps = L::OrF(outerZone, innerZone);
  const F capped = L::MinF(L::MaxF(v, L::ZeroF()), b.Peak);
  const typename L::Ints whole = L::Round(capped);
  const F off = L::AndF(L::SubF(capped, L::ToFloats(whole)), L::AsFloats(L::Set32(0x7FFFFFFF)));
  typename L::Ints coverage = L::And(whole, L::AsInts(ramps));
  if constexpr (kRing) coverage = L::Or(coverage, L::And(b.PeakWhole, L::AsInts(flatZone)));
  L::Store(u, coverage);
  const int doubtful = L::Mask(L::NotLess(off, b.RampLimit)) & L::Mask(ramps);
  if (doubtful != 0) {
    float distances[L::kPixels];
    L::StoreF(distances, d2);
    const int inner = L::Mask(innerZone);
    for (int k = 0; k < L::kPixels; ++k) {
      if ((doubtful >> k & 1) != 0) u[k] = rampValue((inner >> k & 1) != 0, distances[k], g);
    }
  }
  return reach;
}

// Updates the two vectors of pixels at p with their coverages u[]; a pixel
// with coverage 0 keeps its value.  reach has a bit for each pixel inside the
// reach; a vector without one is left alone.
template <class L, std::int32_t kKind>
inline void UpdateGroup(std::uint8_t* p, const std::int32_t* u, typename L::Ints target,
                        int reach) noexcept {
  constexpr int kBytes = 4 * L::kPixels;
  constexpr int kOneVector = (1 << L::kPixels) - 1;
  if constexpr (kKind == kKindHue) {
    typename L::Ints low = L::Load(p);
    typename L::Ints high = L::Load(p + kBytes);
    TurnPixels<L>(low, high, L::Packs32(L::Load(u), L::Load(u + L::kPixels)));
    L::Store(p, low);
    L::Store(p + kBytes, high);
  } else {
    if ((reach & kOneVector) != 0) MixPixels<L, kKind == kKindInvert>(p, u, target);
    if ((reach >> L::kPixels) != 0) {
      MixPixels<L, kKind == kKindInvert>(p + kBytes, u + L::kPixels, target);
    }
  }
}

// Writes the pixels of a group whose bit is set in `written` through to
// their background.  A vector with some of them set is blended with the
// background it covers, which lies inside the box.
template <class L>
inline void WriteThrough(const std::uint8_t* pixels, std::uint32_t* backup, int written) noexcept {
  constexpr int kWholeVector = (1 << L::kPixels) - 1;
  for (int half = 0; half < 2; ++half) {
    const int bits = written >> (half * L::kPixels) & kWholeVector;
    if (bits == 0) continue;
    std::uint32_t* const to = backup + half * L::kPixels;
    const typename L::Ints updated = L::Load(pixels + std::size_t{4} * half * L::kPixels);
    L::Store(to,
             bits == kWholeVector ? updated : L::Select(L::FromBits(bits), updated, L::Load(to)));
  }
}

// Paints columns 0 .. count - 1 of one row of a strip.  dxSquared holds the
// strip's dx * dx and, from count on, at least a group's infinite values.
// Permanent dabs write each updated pixel through to the background: every
// pixel inside the reach, or for a ring only those with coverage above 0.
//
// The bounds are a copy of the caller's, and the target colour a value: the
// pixel stores may alias anything, and values kept in registers need no
// reload after each of them.
template <class L, std::int32_t kKind, bool kRing, bool kLogSpans, class RampValueFunction>
inline void PaintRow(const double* dxSquared, std::int32_t count, float dySquared,
                     const GroupBounds<L> bounds, const DabGeometry& g, std::uint32_t targetColour,
                     std::uint8_t* rowBytes, std::uint32_t* rowBackup,
                     RampValueFunction rampValue) noexcept {
  constexpr int kGroup = 2 * L::kPixels;
  constexpr int kWholeGroup = (1 << kGroup) - 1;
  constexpr int kWholeVector = (1 << L::kPixels) - 1;
  constexpr std::size_t kGroupBytes = std::size_t{4} * kGroup;
  const typename L::Doubles dy2 = L::SetD(static_cast<double>(dySquared));
  const typename L::Ints target = L::Set32(static_cast<std::int32_t>(targetColour));
  // A box at least a group wide is worked in groups that lie inside it: the
  // last group, which would reach past the box, ends at its last column
  // instead, and leaves out the columns that the group before it painted.
  // A narrower box is worked on a copy of its columns.
  const bool inBox = count >= kGroup;
  for (std::int32_t c = 0; c < count; c += kGroup) {
    std::int32_t at = c;
    int alive = kWholeGroup;
    if (inBox && count - c < kGroup) {
      at = count - kGroup;
      alive &= ~((1 << (c - at)) - 1);
    }
    std::int32_t u[kGroup];
    const int reach = GroupCoverage<L, kRing>(dxSquared + at, dy2, bounds, g, u,
                                              alive & kWholeVector, rampValue) |
                      GroupCoverage<L, kRing>(dxSquared + at + L::kPixels, dy2, bounds, g,
                                              u + L::kPixels, alive >> L::kPixels, rampValue)
                          << L::kPixels;
    if (reach == 0) continue;
    int written = reach;
    if constexpr (kRing) {
      const typename L::Ints zero = L::Zero();
      written = L::Mask(L::AsFloats(L::Greater32(L::Load(u), zero))) |
                L::Mask(L::AsFloats(L::Greater32(L::Load(u + L::kPixels), zero))) << L::kPixels;
      if (written == 0) continue;
    }
    std::uint8_t* const p = rowBytes + std::size_t{4} * static_cast<std::size_t>(at);
    if (inBox) {
      UpdateGroup<L, kKind>(p, u, target, reach);
      if constexpr (!kLogSpans) {
        if (written == kWholeGroup) {
          std::memcpy(rowBackup + at, p, kGroupBytes);
        } else {
          WriteThrough<L>(p, rowBackup + at, written);
        }
      }
      continue;
    }
    // Columns from count on lie outside the box, beyond the reach.
    std::uint8_t copy[kGroupBytes];
    const auto insideBytes = std::size_t{4} * static_cast<std::size_t>(count);
    std::memcpy(copy, p, insideBytes);
    UpdateGroup<L, kKind>(copy, u, target, reach);
    std::memcpy(p, copy, insideBytes);
    if constexpr (!kLogSpans) {
      for (int k = 0; k < kGroup; ++k) {
        if ((written >> k & 1) != 0) {
          std::memcpy(rowBackup + k, copy + std::size_t{4} * static_cast<std::size_t>(k), 4);
        }
      }
    }
  }
}

}  // namespace lumivane::group_paint

#endif
