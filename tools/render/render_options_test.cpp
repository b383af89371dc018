/*
 * Drives the command-line parser with literal argument lists and checks which alternative of the
 * returned variant comes back, and what it holds. Two tests loop over tables, one of accepted
 * lines with the options expected, one of refused lines with a piece of the expected message. Two
 * shorter ones cover the requests for help and version, which succeed without an output path. No
 * test touches a file or renders anything, and they share no state, so rows and tests can be added
 * in any order.
 */
#include "tools/render/render_options.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace lumivane::render {
namespace {

// Takes the vector by value so that a braced list can be written at the call. The views point at
// string literals here, which outlive the call.
ParsedCommandLine Parse(std::vector<std::string_view> arguments) {
  return ParseCommandLine(arguments);
}

TEST(RenderOptions, ReadsEveryOptionInAnyOrderAndSpelling) {
  struct Case {
    std::vector<std::string_view> Arguments;
    std::int32_t Width, Height;
    double Seed;
    std::int64_t Batches;
    int Quality;
    FileFormat Format;
    std::string Output;
  };
  // Options a row leaves out are expected at their defaults: 1920x1080, seed 0, 101 batches,
  // quality 90, so changing a default means changing these rows. The third row differs from the
  // defaults in each compared field. 16384x2048 is exactly 2^25 pixels, the largest area allowed.
  const std::vector<Case> cases = {
      {{"out.png"}, 1920, 1080, 0.0, 101, 90, FileFormat::Png, "out.png"},
      {{"--size", "152x112", "--seed", "7", "--batches", "101", "--quality", "90", "out.jpg"},
       152,
       112,
       7.0,
       101,
       90,
       FileFormat::Jpeg,
       "out.jpg"},
      {{"a/b.JPEG", "--size=3X2", "--seed=4321.25", "--batches=1", "--quality=1"},
       3,
       2,
       4321.25,
       1,
       1,
       FileFormat::Jpeg,
       "a/b.JPEG"},
      {{"--seed", "-3", "--", "-odd name.PNG"},
       1920,
       1080,
       -3.0,
       101,
       90,
       FileFormat::Png,
       "-odd name.PNG"},
      {{"--size", "16384x2048", "x.png"}, 16384, 2048, 0.0, 101, 90, FileFormat::Png, "x.png"},
      // "Any number", as the help says: exponents, long fractions, a plus.
      {{"--seed", "1e6", "x.png"}, 1920, 1080, 1e6, 101, 90, FileFormat::Png, "x.png"},
      {{"--seed", "2.5E-3", "x.png"}, 1920, 1080, 2.5e-3, 101, 90, FileFormat::Png, "x.png"},
      {{"--seed", "+7", "x.png"}, 1920, 1080, 7.0, 101, 90, FileFormat::Png, "x.png"},
      {{"--seed", "4321.2500000000000000000000000000000001", "x.png"},
       1920,
       1080,
       4321.25,
       101,
       90,
       FileFormat::Png,
       "x.png"},
      {{"--batches", "1000000", "--quiet", "x.png"},
       1920,
       1080,
       0.0,
       1000000,
       90,
       FileFormat::Png,
       "x.png"},
  };
  for (const Case& c : cases) {
    const auto parsed = Parse(c.Arguments);
    // get_if points into parsed, which therefore has to be a named variable. It gives null for
    // another alternative, and the ASSERT then leaves the test before the pointer is used.
    const auto* options = std::get_if<RenderOptions>(&parsed);
    ASSERT_NE(options, nullptr) << c.Output;
    EXPECT_EQ(options->Request.Width, c.Width) << c.Output;
    EXPECT_EQ(options->Request.Height, c.Height) << c.Output;
    // Exact comparison of doubles: 4321.25 has an exact binary form, and 2.5E-3 must round to the
    // same double as the literal.
    EXPECT_EQ(options->Request.Seed, c.Seed) << c.Output;
    EXPECT_EQ(options->Request.Batches, c.Batches) << c.Output;
    EXPECT_EQ(options->Quality, c.Quality) << c.Output;
    EXPECT_EQ(options->Format, c.Format) << c.Output;
    EXPECT_EQ(options->Output, c.Output);
  }
}

TEST(RenderOptions, BadCommandLinesSayWhatIsWrong) {
  struct Case {
    std::vector<std::string_view> Arguments;
    std::string_view MessagePart;
  };
  // 8193x4097 has sides within the limit but 33566721 pixels, against 33554432 allowed. Quality 90
  // with a PNG is refused though it equals the default, so the parser must know that the option
  // was given, not just its value.
  const std::vector<Case> cases = {
      {{}, "no output file"},
      {{"--size", "152x112"}, "no output file"},
      {{"a.png", "b.png"}, "one output file only"},
      {{"out"}, "cannot tell the format"},
      {{"out.gif"}, "cannot tell the format"},
      {{".png"}, "cannot tell the format"},
      {{"dir.png/out"}, "cannot tell the format"},
      {{"--size", "0x112", "o.png"}, "out of range"},
      {{"--size", "152x-1", "o.png"}, "out of range"},
      {{"--size", "16385x1", "o.png"}, "out of range"},
      {{"--size", "8193x4097", "o.png"}, "out of range"},  // above 2^25 pixels
      {{"--size", "99999999999999999999x1", "o.png"}, "out of range"},
      {{"--size", "152", "o.png"}, "WIDTHxHEIGHT"},
      {{"--size", "152x", "o.png"}, "WIDTHxHEIGHT"},
      {{"--size", "1.5x2", "o.png"}, "WIDTHxHEIGHT"},
      {{"--size", " 15x2", "o.png"}, "WIDTHxHEIGHT"},
      {{"--size", "+15x2", "o.png"}, "WIDTHxHEIGHT"},
      {{"--seed", "seven", "o.png"}, "--seed wants a number"},
      {{"--seed", "nan", "o.png"}, "--seed wants a number"},
      {{"--seed", "1e999", "o.png"}, "--seed wants a number"},
      {{"--seed", "", "o.png"}, "--seed wants a number"},
      {{"--batches", "0", "o.png"}, "out of range"},
      {{"--batches", "1000001", "o.png"}, "out of range"},
      {{"--batches", "2.5", "o.png"}, "whole number"},
      {{"--quality", "0", "o.jpg"}, "out of range"},
      {{"--quality", "101", "o.jpg"}, "out of range"},
      {{"--quality", "90", "o.png"}, "--quality is for JPEG"},
      {{"--size"}, "--size wants a value"},
      {{"--colour", "red", "o.png"}, "unknown option --colour"},
      {{"-x", "o.png"}, "unknown option -x"},
  };
  for (const Case& c : cases) {
    const auto parsed = Parse(c.Arguments);
    const auto* error = std::get_if<UsageError>(&parsed);
    ASSERT_NE(error, nullptr) << c.MessagePart;
    // Only a part is matched, so the rest of the wording may change freely.
    EXPECT_NE(error->Message.find(c.MessagePart), std::string::npos)
        << error->Message << " / " << c.MessagePart;
  }
}

// The last list holds out.gif, which alone is a usage error, as the table above shows.
TEST(RenderOptions, HelpWinsOverEverythingElse) {
  for (const std::vector<std::string_view>& arguments :
       std::vector<std::vector<std::string_view>>{{"--help"}, {"-h"}, {"out.gif", "--help"}}) {
    EXPECT_TRUE(std::holds_alternative<ShowHelp>(Parse(arguments)));
  }
}

TEST(RenderOptions, VersionNeedsNoOutputFile) {
  EXPECT_TRUE(std::holds_alternative<ShowVersion>(Parse({"--version"})));
  EXPECT_TRUE(std::holds_alternative<ShowVersion>(Parse({"--size", "8x6", "--version"})));
  // Compares the whole line, newline included, so a new version number has to be entered here too.
  EXPECT_EQ(VersionText(), "lumivane-render 1.0.0\n");
}

}  // namespace
}  // namespace lumivane::render
