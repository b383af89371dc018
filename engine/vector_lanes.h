// The vector operations of the grouped pixel loops, at two widths: 128 bits
// (SSE2) and 256 bits (AVX2, where the file that includes this is built for
// it).  group_paint.h writes the loops once over a lane type; each width's
// loops are made only in the file built for that width.
//
// A 256-bit operation works on each 128-bit half as the 128-bit one does on
// its vector (the packs and unpacks stay inside a half), so a loop that packs
// and unpacks its pixels alike gets each pixel back in its place at either
// width.
#pragma once

#if defined(__SSE2__)

#include <emmintrin.h>
#if defined(__AVX2__)
#include <immintrin.h>
#endif

#include <cstdint>

namespace lumivane::lanes {

// Puts the SSE2 and AVX2 intrinsics behind one set of static names, so code templated on a lane
// type changes width with its template argument. Neither type holds data; values pass through as
// registers. Colour bytes can go from Load through Low8 and High8 into 16-bit arithmetic and back
// through PackUs16 to Store. Distances go from doubles to floats, whose comparisons yield lane
// masks for AsInts and Select, or for Mask as plain bits. A member used by such shared code has to
// exist in both types with the same meaning.
struct Lanes128 {
  using Ints = __m128i;  // 32-bit or 16-bit lanes, as the operation says
  using Floats = __m128;
  using Doubles = __m128d;
  static constexpr int kPixels = 4;  // 32-bit lanes per vector

  static Ints Load(const void* p) noexcept {
    // The pointer needs no alignment, but all 16 bytes must be readable, so a row's last one to
    // three pixels can't be loaded this way.
    return _mm_loadu_si128(static_cast<const __m128i*>(p));
  }
  static void Store(void* p, Ints v) noexcept { _mm_storeu_si128(static_cast<__m128i*>(p), v); }
  static Ints Zero() noexcept { return _mm_setzero_si128(); }
  static Ints Set32(std::int32_t v) noexcept { return _mm_set1_epi32(v); }
  static Ints Set16(std::int16_t v) noexcept { return _mm_set1_epi16(v); }
  static Ints And(Ints a, Ints b) noexcept { return _mm_and_si128(a, b); }
  static Ints AndNot(Ints a, Ints b) noexcept { return _mm_andnot_si128(a, b); }  // ~a & b
  static Ints Or(Ints a, Ints b) noexcept { return _mm_or_si128(a, b); }
  static Ints Xor(Ints a, Ints b) noexcept { return _mm_xor_si128(a, b); }
  static Ints Add16(Ints a, Ints b) noexcept { return _mm_add_epi16(a, b); }
  static Ints Sub16(Ints a, Ints b) noexcept { return _mm_sub_epi16(a, b); }
  // Keeps the low 16 bits of each product. 255 * 255 = 65025 fits only as an unsigned lane; the
  // signed operations below read it as -511.
  static Ints MulLo16(Ints a, Ints b) noexcept { return _mm_mullo_epi16(a, b); }
  // The high half of the unsigned product, which serves as a division: 65025 times 32897 gives
  // 32640 here, and Right16<7> of that is 255, the quotient by 255.
  static Ints MulHiU16(Ints a, Ints b) noexcept { return _mm_mulhi_epu16(a, b); }
  // Max16, Min16 and Greater16 compare signed lanes, so a value of 32768 or more counts as
  // negative.
  static Ints Max16(Ints a, Ints b) noexcept { return _mm_max_epi16(a, b); }
  static Ints Min16(Ints a, Ints b) noexcept { return _mm_min_epi16(a, b); }
  static Ints Greater16(Ints a, Ints b) noexcept { return _mm_cmpgt_epi16(a, b); }
  static Ints Greater32(Ints a, Ints b) noexcept { return _mm_cmpgt_epi32(a, b); }
  // Lane k all ones where bit k of bits is set, else 0.
  static Ints FromBits(int bits) noexcept {
    const Ints lanes = _mm_setr_epi32(1, 2, 4, 8);
    // Compares with the lane's own bit, not with 0, so that a set bit gives all ones. For bits = 5
    // lanes 0 and 2 are set; bits above the lowest four are ignored.
    return _mm_cmpeq_epi32(_mm_and_si128(_mm_set1_epi32(bits), lanes), lanes);
  }
  // a where the mask's lanes are all ones, b where they are 0.
  static Ints Select(Ints mask, Ints a, Ints b) noexcept {
    return _mm_or_si128(_mm_and_si128(mask, a), _mm_andnot_si128(mask, b));
  }
  // The shift count is a template argument because the intrinsic takes an immediate. Both right
  // shifts are logical: zeros come in at the top, so an unsigned product such as 65025 shifts
  // correctly.
  template <int kBits>
  static Ints Right16(Ints v) noexcept {
    return _mm_srli_epi16(v, kBits);
  }
  template <int kBits>
  static Ints Right32(Ints v) noexcept {
    return _mm_srli_epi32(v, kBits);
  }
  template <int kBits>
  static Ints Left32(Ints v) noexcept {
    return _mm_slli_epi32(v, kBits);
  }
  // Saturates to the signed 16-bit range: a mask lane of -1 stays -1, so masks survive the
  // narrowing, but 40000 becomes 32767.
  static Ints Packs32(Ints a, Ints b) noexcept { return _mm_packs_epi32(a, b); }
  // Reads its lanes as signed and clamps to 0..255: 300 gives 255 and -5 gives 0. A lane holding
  // 65025 would also give 0, so products must be scaled down first.
  static Ints PackUs16(Ints a, Ints b) noexcept { return _mm_packus_epi16(a, b); }
  // The byte from a lands in the low half of each 16-bit lane. With Zero() as b, 200 widens to
  // 200; with the operands swapped it would become 51200.
  static Ints Low8(Ints a, Ints b) noexcept { return _mm_unpacklo_epi8(a, b); }
  static Ints High8(Ints a, Ints b) noexcept { return _mm_unpackhi_epi8(a, b); }
  static Ints Low16(Ints a, Ints b) noexcept { return _mm_unpacklo_epi16(a, b); }
  static Ints High16(Ints a, Ints b) noexcept { return _mm_unpackhi_epi16(a, b); }

  static Floats SetF(float v) noexcept { return _mm_set1_ps(v); }
  static Floats ZeroF() noexcept { return _mm_setzero_ps(); }
  static void StoreF(float* p, Floats v) noexcept { _mm_storeu_ps(p, v); }
  static Floats AndF(Floats a, Floats b) noexcept { return _mm_and_ps(a, b); }
  // Inverts the first operand, as AndNot does, so a comparison mask goes first and keeps b where
  // the comparison failed.
  static Floats AndNotF(Floats a, Floats b) noexcept { return _mm_andnot_ps(a, b); }
  static Floats OrF(Floats a, Floats b) noexcept { return _mm_or_ps(a, b); }
  static Floats SubF(Floats a, Floats b) noexcept { return _mm_sub_ps(a, b); }
  // The order of operands matters for NaN: MinF and MaxF return b when either operand is NaN, so a
  // NaN in a is replaced by b while one in b passes through.
  static Floats MinF(Floats a, Floats b) noexcept { return _mm_min_ps(a, b); }
  static Floats MaxF(Floats a, Floats b) noexcept { return _mm_max_ps(a, b); }
  static Floats Sqrt(Floats v) noexcept { return _mm_sqrt_ps(v); }
  // The three Not comparisons are true when an operand is NaN, so NotGreaterEqual is not the same
  // as less-than. LessEqual is false for NaN.
  static Floats NotGreaterEqual(Floats a, Floats b) noexcept { return _mm_cmpnge_ps(a, b); }
  static Floats NotGreater(Floats a, Floats b) noexcept { return _mm_cmpngt_ps(a, b); }
  static Floats NotLess(Floats a, Floats b) noexcept { return _mm_cmpnlt_ps(a, b); }
  static Floats LessEqual(Floats a, Floats b) noexcept { return _mm_cmple_ps(a, b); }
  // Nearest whole number, halves to even (the default rounding mode).
  static Ints Round(Floats v) noexcept { return _mm_cvtps_epi32(v); }
  static Floats ToFloats(Ints v) noexcept { return _mm_cvtepi32_ps(v); }
  // Reinterprets the bits and converts nothing: 1.0f becomes 0x3F800000, where Round would give 1.
  // This carries a float comparison's mask over to the integer operations.
  static Ints AsInts(Floats v) noexcept { return _mm_castps_si128(v); }
  static Floats AsFloats(Ints v) noexcept { return _mm_castsi128_ps(v); }
  // Collects the sign bit of each lane, lane 0 in bit 0; 15 means that a comparison held in all
  // four.
  static int Mask(Floats v) noexcept { return _mm_movemask_ps(v); }

  static Doubles SetD(double v) noexcept { return _mm_set1_pd(v); }
  // Single(dxSquared[k] + dySquared) for the vector's lanes.
  static Floats Distances(const double* dxSquared, Doubles dySquared) noexcept {
    // Adds in double and rounds once to float; a sum of floats would round more often and could
    // differ in the last bit. Each conversion fills two floats and the move joins them, so four
    // doubles are read. The results are still squared: 9 + 16 gives 25, and Sqrt then 5.
    return _mm_movelh_ps(_mm_cvtpd_ps(_mm_add_pd(_mm_loadu_pd(dxSquared), dySquared)),
                         _mm_cvtpd_ps(_mm_add_pd(_mm_loadu_pd(dxSquared + 2), dySquared)));
  }
};

#if defined(__AVX2__)
struct Lanes256 {
  using Ints = __m256i;
  using Floats = __m256;
  using Doubles = __m256d;
  // Also the count of bits that FromBits reads and Mask returns, so a full mask is 255 here, not
  // 15.
  static constexpr int kPixels = 8;

  static Ints Load(const void* p) noexcept {
    return _mm256_loadu_si256(static_cast<const __m256i*>(p));
  }
  static void Store(void* p, Ints v) noexcept { _mm256_storeu_si256(static_cast<__m256i*>(p), v); }
  static Ints Zero() noexcept { return _mm256_setzero_si256(); }
  static Ints Set32(std::int32_t v) noexcept { return _mm256_set1_epi32(v); }
  static Ints Set16(std::int16_t v) noexcept { return _mm256_set1_epi16(v); }
  static Ints And(Ints a, Ints b) noexcept { return _mm256_and_si256(a, b); }
  static Ints AndNot(Ints a, Ints b) noexcept { return _mm256_andnot_si256(a, b); }
  static Ints Or(Ints a, Ints b) noexcept { return _mm256_or_si256(a, b); }
  static Ints Xor(Ints a, Ints b) noexcept { return _mm256_xor_si256(a, b); }
  static Ints Add16(Ints a, Ints b) noexcept { return _mm256_add_epi16(a, b); }
  static Ints Sub16(Ints a, Ints b) noexcept { return _mm256_sub_epi16(a, b); }
  static Ints MulLo16(Ints a, Ints b) noexcept { return _mm256_mullo_epi16(a, b); }
  static Ints MulHiU16(Ints a, Ints b) noexcept { return _mm256_mulhi_epu16(a, b); }
  static Ints Max16(Ints a, Ints b) noexcept { return _mm256_max_epi16(a, b); }
  static Ints Min16(Ints a, Ints b) noexcept { return _mm256_min_epi16(a, b); }
  static Ints Greater16(Ints a, Ints b) noexcept { return _mm256_cmpgt_epi16(a, b); }
  static Ints Greater32(Ints a, Ints b) noexcept { return _mm256_cmpgt_epi32(a, b); }
  static Ints FromBits(int bits) noexcept {
    const Ints lanes = _mm256_setr_epi32(1, 2, 4, 8, 16, 32, 64, 128);
    return _mm256_cmpeq_epi32(_mm256_and_si256(_mm256_set1_epi32(bits), lanes), lanes);
  }
  // Picks whole bytes by the top bit of each mask byte, where the 128-bit form picks single bits.
  // The two agree only for masks whose bytes are all ones or all zeros.
  static Ints Select(Ints mask, Ints a, Ints b) noexcept { return _mm256_blendv_epi8(b, a, mask); }
  template <int kBits>
  static Ints Right16(Ints v) noexcept {
    return _mm256_srli_epi16(v, kBits);
  }
  template <int kBits>
  static Ints Right32(Ints v) noexcept {
    return _mm256_srli_epi32(v, kBits);
  }
  template <int kBits>
  static Ints Left32(Ints v) noexcept {
    return _mm256_slli_epi32(v, kBits);
  }
  // The lanes come out as a0-3, b0-3, a4-7, b4-7, not in pixel order. Low16 of the result with
  // itself takes the first four of each half and so gives back a's eight masks in order.
  static Ints Packs32(Ints a, Ints b) noexcept { return _mm256_packs_epi32(a, b); }
  static Ints PackUs16(Ints a, Ints b) noexcept { return _mm256_packus_epi16(a, b); }
  // Takes the bytes of pixels 0, 1, 4 and 5, and High8 those of 2, 3, 6 and 7; PackUs16 of the two
  // puts them back as 0 to 7.
  static Ints Low8(Ints a, Ints b) noexcept { return _mm256_unpacklo_epi8(a, b); }
  static Ints High8(Ints a, Ints b) noexcept { return _mm256_unpackhi_epi8(a, b); }
  static Ints Low16(Ints a, Ints b) noexcept { return _mm256_unpacklo_epi16(a, b); }
  static Ints High16(Ints a, Ints b) noexcept { return _mm256_unpackhi_epi16(a, b); }

  static Floats SetF(float v) noexcept { return _mm256_set1_ps(v); }
  static Floats ZeroF() noexcept { return _mm256_setzero_ps(); }
  static void StoreF(float* p, Floats v) noexcept { _mm256_storeu_ps(p, v); }
  static Floats AndF(Floats a, Floats b) noexcept { return _mm256_and_ps(a, b); }
  static Floats AndNotF(Floats a, Floats b) noexcept { return _mm256_andnot_ps(a, b); }
  static Floats OrF(Floats a, Floats b) noexcept { return _mm256_or_ps(a, b); }
  static Floats SubF(Floats a, Floats b) noexcept { return _mm256_sub_ps(a, b); }
  static Floats MinF(Floats a, Floats b) noexcept { return _mm256_min_ps(a, b); }
  static Floats MaxF(Floats a, Floats b) noexcept { return _mm256_max_ps(a, b); }
  static Floats Sqrt(Floats v) noexcept { return _mm256_sqrt_ps(v); }
  static Floats NotGreaterEqual(Floats a, Floats b) noexcept {
    // The U in the predicate makes NaN lanes true, matching the SSE2 form; an ordered less-than
    // would treat NaN differently at the two widths.
    return _mm256_cmp_ps(a, b, _CMP_NGE_UQ);
  }
  static Floats NotGreater(Floats a, Floats b) noexcept { return _mm256_cmp_ps(a, b, _CMP_NGT_UQ); }
  static Floats NotLess(Floats a, Floats b) noexcept { return _mm256_cmp_ps(a, b, _CMP_NLT_UQ); }
  static Floats LessEqual(Floats a, Floats b) noexcept { return _mm256_cmp_ps(a, b, _CMP_LE_OQ); }
  // Halves go to even in the default mode, 2.5 to 2 and 3.5 to 4. NaN and values outside int32
  // give -2147483648.
  static Ints Round(Floats v) noexcept { return _mm256_cvtps_epi32(v); }
  static Floats ToFloats(Ints v) noexcept { return _mm256_cvtepi32_ps(v); }
  static Ints AsInts(Floats v) noexcept { return _mm256_castps_si256(v); }
  static Floats AsFloats(Ints v) noexcept { return _mm256_castsi256_ps(v); }
  static int Mask(Floats v) noexcept { return _mm256_movemask_ps(v); }

  static Doubles SetD(double v) noexcept { return _mm256_set1_pd(v); }
  static Floats Distances(const double* dxSquared, Doubles dySquared) noexcept {
    const __m128 low = _mm256_cvtpd_ps(_mm256_add_pd(_mm256_loadu_pd(dxSquared), dySquared));
    const __m128 high = _mm256_cvtpd_ps(_mm256_add_pd(_mm256_loadu_pd(dxSquared + 4), dySquared));
    // The cast leaves the upper half undefined until this insert fills it with pixels 4 to 7.
    return _mm256_insertf128_ps(_mm256_castps128_ps256(low), high, 1);
  }
};
#endif

}  // namespace lumivane::lanes

#endif
