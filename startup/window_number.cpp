#include "startup/window_number.h"

#include <charconv>
#include <cstddef>
#include <limits>
#include <string>

#include "engine/numeric.h"

namespace lumivane {

namespace {

// Blanks never end or split a number: they are skipped wherever they stand.
[[nodiscard]] constexpr bool IsSkipped(char c) noexcept {
  return c == ' ' || c == '\t' || c == '\n';
}

// The bytes of text that the reader sees, one at a time, blanks left out.
class NumberCursor {
 public:
  explicit NumberCursor(std::string_view text) noexcept : text_(text) { SkipBlanks(); }

  [[nodiscard]] char Peek() const noexcept { return at_ < text_.size() ? text_[at_] : '\0'; }
  [[nodiscard]] bool AtEnd() const noexcept { return at_ >= text_.size(); }
  void Advance() noexcept {
    ++at_;
    SkipBlanks();
  }

 private:
  void SkipBlanks() noexcept {
    while (at_ < text_.size() && IsSkipped(text_[at_])) ++at_;
  }

  std::string_view text_;
  std::size_t at_ = 0;
};

[[nodiscard]] constexpr bool IsDigit(char c) noexcept { return c >= '0' && c <= '9'; }

[[nodiscard]] constexpr int DigitValue(char c, int base) noexcept {
  int value = 99;
  if (c >= '0' && c <= '9') value = c - '0';
  if (c >= 'a' && c <= 'f') value = c - 'a' + 10;
  if (c >= 'A' && c <= 'F') value = c - 'A' + 10;
  return value < base ? value : -1;
}

// The digits after &H or &O.  Any value above the 32-bit range gives 0, so
// the sum stops growing once it has passed it.
[[nodiscard]] std::int32_t ReadRadixDigits(NumberCursor& cursor, int base) noexcept {
  constexpr std::uint64_t kLimit = std::numeric_limits<std::int32_t>::max();
  std::uint64_t value = 0;
  for (int digit = 0; !cursor.AtEnd() && (digit = DigitValue(cursor.Peek(), base)) >= 0;
       cursor.Advance()) {
    if (value <= kLimit)
      value = value * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(digit);
  }
  return value <= kLimit ? static_cast<std::int32_t>(value) : 0;
}

// The decimal form: [sign] digits [. digits] [E [sign] digits].
[[nodiscard]] std::int32_t ReadDecimal(NumberCursor& cursor) noexcept {
  bool negative = false;
  if (cursor.Peek() == '+' || cursor.Peek() == '-') {
    negative = cursor.Peek() == '-';
    cursor.Advance();
  }
  // The number is rebuilt without blanks as "digits.digits" and an exponent,
  // and converted in one correctly rounded step, as the desktop's own reading
  // of numbers does, independently of the locale.
  std::string mantissa;
  bool anyDigit = false;
  while (!cursor.AtEnd() && IsDigit(cursor.Peek())) {
    if (!(mantissa.empty() && cursor.Peek() == '0')) mantissa.push_back(cursor.Peek());
    anyDigit = true;
    cursor.Advance();
  }
  if (mantissa.empty()) mantissa.push_back('0');
  mantissa.push_back('.');
  if (!cursor.AtEnd() && cursor.Peek() == '.') {
    cursor.Advance();
    while (!cursor.AtEnd() && IsDigit(cursor.Peek())) {
      mantissa.push_back(cursor.Peek());
      anyDigit = true;
      cursor.Advance();
    }
  }
  if (!anyDigit) return 0;
  // An exponent needs at least one digit; "1E" and "1E-" read as 1.
  std::int64_t exponent = 0;
  if (!cursor.AtEnd() && (cursor.Peek() == 'E' || cursor.Peek() == 'e')) {
    cursor.Advance();
    bool exponentNegative = false;
    if (cursor.Peek() == '+' || cursor.Peek() == '-') {
      exponentNegative = cursor.Peek() == '-';
      cursor.Advance();
    }
    // Far beyond any text the desktop can pass; the value is then 0 or out
    // of range whatever the other digits, and the sum cannot overflow.
    constexpr std::int64_t kExponentCap = 1'000'000'000'000'000;
    while (!cursor.AtEnd() && IsDigit(cursor.Peek())) {
      if (exponent < kExponentCap) exponent = exponent * 10 + (cursor.Peek() - '0');
      cursor.Advance();
    }
    if (exponentNegative) exponent = -exponent;
  }
  mantissa.push_back('e');
  mantissa.append(std::to_string(exponent));

  double value = 0.0;
  const auto [end, error] = std::from_chars(mantissa.data(), mantissa.data() + mantissa.size(),
                                            value, std::chars_format::general);
  // Out of range either way: too large to fit, or so small that it rounds
  // to 0.
  if (error != std::errc{} || end != mantissa.data() + mantissa.size()) return 0;
  if (negative) value = -value;
  return NearestInt32Fits(value) ? SaturateNearestInt32(value) : 0;
}

}  // namespace

std::int32_t ParseWindowNumber(std::string_view text) {
  NumberCursor cursor(text);
  if (cursor.Peek() == '&' && !cursor.AtEnd()) {
    cursor.Advance();
    const char prefix = cursor.Peek();
    if (prefix == 'H' || prefix == 'h') {
      cursor.Advance();
      return ReadRadixDigits(cursor, 16);
    }
    if (prefix == 'O' || prefix == 'o') {
      cursor.Advance();
      return ReadRadixDigits(cursor, 8);
    }
    return 0;
  }
  return ReadDecimal(cursor);
}

}  // namespace lumivane
