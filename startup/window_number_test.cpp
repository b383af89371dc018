/*
 * Checks ParseWindowNumber against tables of texts and expected values. Each test gathers one side
 * of the grammar, such as blanks, rounding, exponents or radix prefixes, and hands its table to
 * ExpectAll. The cases share no state, so rows can be added or reordered freely. An expected 0 may
 * mean no number, a value out of range or a true zero, since the parser reports all three alike.
 */
#include "startup/window_number.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace lumivane {
namespace {

// Text is a std::string, not a character pointer, so that a case can hold NUL bytes and keep its
// full length.
struct NumberCase {
  std::string Text;
  std::int32_t Expected;
};

void ExpectAll(const std::vector<NumberCase>& cases) {
  for (const auto& c : cases) {
    EXPECT_EQ(ParseWindowNumber(c.Text), c.Expected) << '"' << c.Text << '"';
  }
}

TEST(ParseWindowNumber, DecimalFormsAndBlanks) {
  ExpectAll({
      {"123", 123},    {" 123", 123}, {"1 2 3", 123},  // blanks inside the number are skipped too
      {"\t1\n2 ", 12}, {"\r12", 0},                    // a carriage return is not a blank
      {"-5", -5},      {"+5", 5},     {"- 5", -5},    {"--5", 0},  {"12abc", 12},
      {"12:3", 12},    {":123", 0},   {"abc", 0},     {"", 0},     {"   ", 0},
      {".", 0},        {"5.", 5},     {"1.2.3", 1},   {"0x10", 0}, {"007", 7},
  });
}

TEST(ParseWindowNumber, RoundsHalvesToEven) {
  ExpectAll({
      {"2.5", 2},
      {"3.5", 4},
      {"-2.5", -2},
      {"-3.5", -4},
      {".5", 0},
      {".51", 1},
      {"1.4999", 1},
      {"-0.4", 0},
  });
}

// The exponent is applied before rounding: 15e-1 is 1.5 and gives 2, and 25E-1 is 2.5 and also
// gives 2.
TEST(ParseWindowNumber, Exponents) {
  ExpectAll({
      {"1e3", 1000},
      {"1E+3", 1000},
      {"1 e 3", 1000},
      {"15e-1", 2},
      {"25E-1", 2},
      {"1e", 1},  // an exponent needs a digit; the number stops before it
      {"1e-", 1},
      {"0.000001e12", 1000000},
      {"1e400", 0},
      {"1e-400", 0},
      {"1e99999999999999999999", 0},
  });
}

// Hexadecimal values do not wrap to negative numbers, so &HFFFFFFFF gives 0, not -1. A leading
// sign selects the decimal form, which finds no digit at the ampersand.
TEST(ParseWindowNumber, HexAndOctal) {
  ExpectAll({
      {"&H10", 16},
      {"&h1f", 31},
      {"& H 1 0", 16},
      {"&O17", 15},
      {"&o8", 0},
      {"&O78", 7},
      {"&H7FFFFFFF", 2147483647},
      {"&H80000000", 0},
      {"&HFFFFFFFF", 0},
      {"&H0000000000000010", 16},
      {"&", 0},
      {"&H", 0},
      {"&Hz", 0},
      {"&X10", 0},
      {"-&H10", 0},
  });
}

// 2147483647.5 is a tie whose even neighbour, 2147483648, no longer fits, hence 0.
TEST(ParseWindowNumber, ValuesThatDoNotFitGiveZero) {
  ExpectAll({
      {"2147483647", 2147483647},
      {"2147483647.4", 2147483647},
      {"2147483647.5", 0},
      {"2147483648", 0},
      {"-2147483648", INT32_MIN},
      {"-2147483648.5", INT32_MIN},  // rounds to the even end of the range
      {"-2147483648.6", 0},
      {"-2147483649", 0},
      {"99999999999999999999999", 0},
  });
}

// The literals are split because an escape would otherwise swallow the digits after it: \0
// followed by 12 in one literal is the single byte \012, a line feed.
TEST(ParseWindowNumber, AnyBytesAreSafe) {
  ExpectAll({
      {std::string("12\0"
                   "3",
                   4),
       12},
      {std::string("\0"
                   "12",
                   3),
       0},
      {"\xff"
       "12",
       0},
      {"12\xff", 12},
      {"\xe3\x83", 0},
      {std::string(10000, '9'), 0},
      {std::string(10000, '0') + "7", 7},
      {"0." + std::string(10000, '0') + "1e10000", 0},  // 0.1: rounds to 0
      {"0." + std::string(9990, '0') + "1e9995", 10000},
      {std::string(10000, ' ') + "42", 42},
      {std::string(10000, '&'), 0},
  });
}

}  // namespace
}  // namespace lumivane
