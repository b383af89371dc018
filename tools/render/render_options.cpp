/*
 * Turns the command line into checked render options, a request for help or the version, or a
 * message saying what is wrong. ParseCommandLine walks the arguments once, collecting output names
 * and handing options with values to Apply, which converts and range-checks each value before
 * storing it. Checks that involve both the output name and the options wait until the walk is
 * over, because they may come in either order. The help and version texts at the end are returned
 * as strings for the caller to print.
 */
#include "tools/render/render_options.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>

#include "program/program_version.h"

namespace lumivane::render {

namespace {

// A whole decimal number filling the whole text.
template <class Integer>
[[nodiscard]] std::optional<Integer> WholeNumber(std::string_view text) {
  Integer value{};
  if (text.empty() || text.front() == '+') return std::nullopt;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Checked before the range error, because from_chars consumes all the digits even when they
  // overflow: a long run of digits followed by a letter is no number, not a number out of range.
  if (end != text.data() + text.size()) return std::nullopt;
  // Digits beyond the type's range are a number, just far out of range.
  if (error == std::errc::result_out_of_range) {
    // Returning the nearest limit lets the caller's own range check refuse the value, so --quality
    // 99999999999 is reported as out of range, not as something other than a whole number.
    return text.front() == '-' ? std::numeric_limits<Integer>::min()
                               : std::numeric_limits<Integer>::max();
  }
  if (error != std::errc{}) return std::nullopt;
  return value;
}

// A finite decimal number filling the whole text, e.g. 7, -3 or 4321.25.
[[nodiscard]] std::optional<double> RealNumber(std::string_view text) {
  double value = 0.0;
  // A leading plus is a number's sign too; from_chars takes only the minus.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  // Decimal with a fraction of any length and an exponent: 7, 4321.25,
  // 1e6, 2.5E-3.  Rounded to the nearest double.
  const auto [end, error] =
      std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
  // from_chars also accepts "inf" and "nan", which isfinite turns away. A value such as 1e999
  // fails with a range error, and "7s" because the text is not used up.
  if (error != std::errc{} || end != text.data() + text.size() || !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

[[nodiscard]] std::string Lower(std::string_view text) {
  std::string lower(text);
  // std::tolower is undefined for negative values other than EOF, so each char is passed as
  // unsigned char.
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower;
}

// Only the part after the last slash counts, so the dot in "v1.2/still" is not taken for an
// extension. A name whose only dot comes first, such as ".png", has no extension either. Case does
// not matter: "A.JPG" is a JPEG.
[[nodiscard]] std::optional<FileFormat> FormatOf(std::string_view path) {
  const std::size_t slash = path.find_last_of('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const std::size_t dot = name.find_last_of('.');
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  const std::string extension = Lower(name.substr(dot + 1));
  if (extension == "png") return FileFormat::Png;
  if (extension == "jpg" || extension == "jpeg") return FileFormat::Jpeg;
  return std::nullopt;
}

// Applies one option with its value; the message of what was wrong, or
// nothing.
[[nodiscard]] std::optional<std::string> Apply(RenderOptions& options, std::string_view name,
                                               std::string_view value) {
  if (name == "--size") {
    // Splits at the first x, so "1920x1080x2" leaves "1080x2" as the height, which WholeNumber
    // refuses.
    const std::size_t x = value.find_first_of("xX");
    const auto width =
        x == std::string_view::npos ? std::nullopt : WholeNumber<std::int64_t>(value.substr(0, x));
    const auto height =
        x == std::string_view::npos ? std::nullopt : WholeNumber<std::int64_t>(value.substr(x + 1));
    if (!width || !height) {
      return "--size wants WIDTHxHEIGHT in pixels, e.g. 1920x1080, not \"" + std::string(value) +
             "\"";
    }
    // The sides are checked before the product is formed, and || stops at the first failure, so
    // the multiplication sees only sides within kMaxSide and cannot overflow 64 bits. The same
    // check makes the narrowing to 32 bits below lossless.
    if (*width < 1 || *height < 1 || *width > kMaxSide || *height > kMaxSide ||
        *width * *height > kMaxPixels) {
      return "--size " + std::string(value) + " is out of range: each side 1 to " +
             std::to_string(kMaxSide) + " pixels, at most " + std::to_string(kMaxPixels) +
             " pixels in all";
    }
    options.Request.Width = static_cast<std::int32_t>(*width);
    options.Request.Height = static_cast<std::int32_t>(*height);
    return std::nullopt;
  }
  if (name == "--seed") {
    const auto seed = RealNumber(value);
    if (!seed)
      return "--seed wants a number (finite, decimal), e.g. 7, 4321.25 or 1e6, not \"" +
             std::string(value) + "\"";
    options.Request.Seed = *seed;
    return std::nullopt;
  }
  if (name == "--batches") {
    const auto batches = WholeNumber<std::int64_t>(value);
    if (!batches) return "--batches wants a whole number, not \"" + std::string(value) + "\"";
    if (*batches < 1 || *batches > kMaxBatches) {
      return "--batches " + std::string(value) + " is out of range: 1 to " +
             std::to_string(kMaxBatches);
    }
    options.Request.Batches = *batches;
    return std::nullopt;
  }
  if (name == "--quality") {
    const auto quality = WholeNumber<int>(value);
    if (!quality) return "--quality wants a whole number, not \"" + std::string(value) + "\"";
    if (*quality < 1 || *quality > 100) {
      return "--quality " + std::string(value) + " is out of range: 1 to 100";
    }
    options.Quality = *quality;
    // Recorded separately because Quality has a default, so its value alone cannot show whether
    // the user asked for one.
    options.QualityGiven = true;
    return std::nullopt;
  }
  return "unknown option " + std::string(name) + " (see --help)";
}

// Must name the same options as Apply. One missing here is refused as unknown before Apply sees
// it; one missing there is refused by Apply's last line.
[[nodiscard]] bool TakesValue(std::string_view name) {
  return name == "--size" || name == "--seed" || name == "--batches" || name == "--quality";
}

}  // namespace

ParsedCommandLine ParseCommandLine(const std::vector<std::string_view>& arguments) {
  RenderOptions options;
  std::vector<std::string_view> outputs;
  bool optionsEnded = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string_view argument = arguments[i];
    // A lone "-" and an empty argument count as output names, as does everything after "--", so a
    // file called "-a.png" can be named.
    if (optionsEnded || argument.size() < 2 || argument.front() != '-') {
      outputs.push_back(argument);
      continue;
    }
    if (argument == "--") {
      optionsEnded = true;
      continue;
    }
    // Returns at once, so later arguments are not looked at, while an error in an earlier one has
    // already been reported.
    if (argument == "--help" || argument == "-h") return ShowHelp{};
    if (argument == "--version") return ShowVersion{};
    if (argument == "--quiet" || argument == "-q") {
      options.Quiet = true;
      continue;
    }
    const std::size_t equals = argument.find('=');
    // Without an equals sign the position is npos, and substr then yields the whole argument.
    const std::string_view name = argument.substr(0, equals);
    if (!TakesValue(name))
      return UsageError{"unknown option " + std::string(name) + " (see --help)"};
    std::string_view value;
    if (equals != std::string_view::npos) {
      // "--seed=" gives an empty value, which Apply refuses as no number.
      value = argument.substr(equals + 1);
    } else if (i + 1 < arguments.size()) {
      // The next argument is taken whatever it looks like, so "--seed -3" works, and the increment
      // keeps the loop from reading it again as an option.
      value = arguments[++i];
    } else {
      return UsageError{std::string(name) + " wants a value"};
    }
    // A repeated option overwrites the earlier value, so the last one counts.
    if (auto problem = Apply(options, name, value)) return UsageError{*problem};
  }
  if (outputs.empty()) return UsageError{"no output file named (see --help)"};
  if (outputs.size() > 1) {
    return UsageError{"one output file only, not \"" + std::string(outputs[0]) + "\" and \"" +
                      std::string(outputs[1]) + "\""};
  }
  const auto format = FormatOf(outputs[0]);
  if (!format) {
    return UsageError{"cannot tell the format of \"" + std::string(outputs[0]) +
                      "\": name it .png, .jpg or .jpeg"};
  }
  // Checked here and not in the loop, since --quality may come before or after the output name.
  if (*format == FileFormat::Png && options.QualityGiven) {
    return UsageError{"--quality is for JPEG files; PNG files are lossless"};
  }
  options.Output = std::string(outputs[0]);
  options.Format = *format;
  return options;
}

// The limits and defaults are written out as plain text, while Apply's messages for size and
// batches use the constants, so a changed limit has to be changed here as well. The text must
// begin right after the opening parenthesis, as a test looks for "Usage:" at the very start.
std::string UsageText() {
  return R"(Usage: lumivane-render [options] OUTPUT.png|OUTPUT.jpg

Renders a still of the Lumivane screen saver without a display: the saver
itself runs on a simulated screen of the given size and paints its batches
of soft discs and rings, exactly as it would on the screen, and the picture
it shows at the end is written to OUTPUT.  The file's extension picks the
format: .png (lossless) or .jpg / .jpeg.

Options:
  --size WIDTHxHEIGHT  the screen in pixels (default 1920x1080; each side
                       1 to 16384, at most 33554432 pixels in all)
  --seed NUMBER        the time of day, in seconds since midnight, that the
                       saver sees when it seeds its random generator (at start
                       and each time it begins a new picture); any finite
                       decimal number, with sign, fraction of any length and
                       exponent allowed, e.g. -3, 4321.25 or 1e6 (default
                       0).  The same seed, size and
                       batches always give the same file.
  --batches COUNT      how many batches the saver paints, about 34 dabs each
                       (default 101, one full picture; 1 to 1000000).  The
                       first batch comes before the saver seeds its generator
                       and is the same for every seed.  After batch 101 the
                       saver smears and clears its picture: batch 102 starts a
                       new one on white, and so on every 101 batches.
  --quality Q          JPEG quality, 1 to 100 (default 90)
  -q, --quiet          no progress report
  -h, --help           this text
  --version            the version

Long renders report their progress on standard error.  The output appears
only once it is complete; a failed write leaves any earlier file alone.
Exit status: 0 written, 1 rendering or writing failed, 2 bad command line.

Examples:
  lumivane-render --size 2560x1440 --seed 4321.25 wallpaper.png
  lumivane-render --size 152x112 --seed 7 --batches 3 --quality 90 still.jpg
)";
}

// Ends with its own newline, because the caller prints it with fputs, which adds none.
std::string VersionText() { return "lumivane-render " + std::string(kProgramVersion) + "\n"; }

}  // namespace lumivane::render
