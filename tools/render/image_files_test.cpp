/*
 * Checks the image encoders and the atomic file writer directly, then runs the built program as a
 * child process and checks its exit status, messages and files. The tests take their reference
 * picture from SaverStill and decode what was encoded to compare pixels with it. Tests that write
 * files work in a ScratchDirectory of their own, whose Names listing shows whether anything was
 * left behind. The file-size limit tests lower the limit in a child process, since the limit would
 * otherwise bind the test process too.
 */
#include "tools/render/image_files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <png.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "platform/jpeg_decoder.h"

namespace lumivane::render {
namespace {

namespace fs = std::filesystem;

// A fresh directory of the test's own, removed afterwards.
class ScratchDirectory {
 public:
  // mkdtemp overwrites the X characters in place, so path_ is taken from pattern only after the
  // call. A failure aborts because a constructor cannot use the ASSERT macros, which return from
  // the function.
  ScratchDirectory() {
    std::string pattern = (fs::temp_directory_path() / "lumivane-render-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    path_ = pattern;
  }
  ~ScratchDirectory() { fs::remove_all(path_); }
  // A copy would remove the same directory a second time, and perhaps while the other object still
  // used it.
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;
  [[nodiscard]] std::string File(const std::string& name) const { return (path_ / name).string(); }
  // The iterator skips only "." and "..", so a hidden temporary file left by a write shows up here
  // too. Its order is unspecified, hence the sort before tests compare whole lists.
  [[nodiscard]] std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(path_)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  fs::path path_;
};

// A file that cannot be opened reads as empty, so an empty result does not prove that the file
// exists.
std::vector<std::uint8_t> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::optional<Still> DecodePng(const std::vector<std::uint8_t>& file) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_memory(&image, file.data(), file.size()) == 0) return std::nullopt;
  // The first read call fills in the size and the file's own format. Asking for RGB must come
  // before PNG_IMAGE_SIZE, which works from the format: a 57x31 picture then needs 57 * 31 * 3 =
  // 5301 bytes.
  image.format = PNG_FORMAT_RGB;
  std::vector<std::uint8_t> rgb(PNG_IMAGE_SIZE(image));
  // A row stride of 0 means tightly packed rows, top row first, which the loop below relies on.
  if (png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr) == 0) return std::nullopt;
  Still still{static_cast<std::int32_t>(image.width), static_cast<std::int32_t>(image.height), {}};
  // Three bytes become one 0xRRGGBB value, the layout of Still::Pixels: 0x12, 0x34, 0x56 gives
  // 0x123456.
  for (std::size_t i = 0; i + 2 < rgb.size(); i += 3) {
    still.Pixels.push_back(std::uint32_t{rgb[i]} << 16U | std::uint32_t{rgb[i + 1]} << 8U |
                           rgb[i + 2]);
  }
  return still;
}

// A saver still of a size whose rows differ, so that a flip or a shift
// shows.
const Still& SaverStill() {
  // Rendered once, on first use, and shared by the tests. Size, seed and batches must stay equal
  // to the arguments in TheSameRequestWritesTheSameBytes, which compares the program's picture
  // with this one. Neither side is a multiple of 16, so a 4:2:0 JPEG also has partly filled blocks
  // at the right and bottom edges.
  static const Still still = *RenderStill({57, 31, 3.0, 6});
  return still;
}

TEST(ImageFiles, PngKeepsEveryPixelTopRowFirst) {
  const auto file = EncodePng(SaverStill());
  ASSERT_TRUE(file.has_value());
  const auto decoded = DecodePng(*file);
  ASSERT_TRUE(decoded.has_value());
  EXPECT_EQ(decoded->Width, 57);
  EXPECT_EQ(decoded->Height, 31);
  EXPECT_EQ(decoded->Pixels, SaverStill().Pixels);
}

TEST(ImageFiles, JpegComesBackCloseAtHighQualityAndSmallerAtLow) {
  const auto best = EncodeJpeg(SaverStill(), 100);
  const auto low = EncodeJpeg(SaverStill(), 20);
  ASSERT_TRUE(best && low);
  EXPECT_LT(low->size(), best->size());
  const auto decoded = platform::DecodeJpeg(*best);
  ASSERT_TRUE(decoded.has_value());
  // The sizes must match before the loop below indexes both pixel arrays with one index, so these
  // checks are fatal.
  ASSERT_EQ(decoded->Width, 57);
  ASSERT_EQ(decoded->Height, 31);
  // Mean error per channel: a flipped or shifted picture is far off.
  double error = 0.0;
  for (std::size_t i = 0; i < decoded->Pixels.size(); ++i) {
    // Each shift picks one channel. The values become int before the subtraction, since an
    // unsigned 3 - 5 would wrap to a huge number.
    for (unsigned shift : {0U, 8U, 16U}) {
      error += std::abs(static_cast<int>(decoded->Pixels[i] >> shift & 0xFFU) -
                        static_cast<int>(SaverStill().Pixels[i] >> shift & 0xFFU));
    }
  }
  // The sum covers 57 * 31 * 3 = 5301 channel values, so it must stay below 10602.
  EXPECT_LT(error / (3.0 * static_cast<double>(decoded->Pixels.size())), 2.0);
  EXPECT_FALSE(EncodeJpeg(SaverStill(), 0).has_value());
  EXPECT_FALSE(EncodeJpeg(SaverStill(), 101).has_value());
}

TEST(ImageFiles, AFailedWriteLeavesWhatWasThereAndNoStrayFile) {
  ScratchDirectory scratch;
  const std::vector<std::uint8_t> bytes = {1, 2, 3};
  // A target that is a directory: the rename fails at the very end.
  fs::create_directory(scratch.File("taken.png"));
  // A file cannot be renamed over a directory, so this reaches the cleanup that follows a
  // completely written temporary file.
  EXPECT_NE(WriteFileAtomically(scratch.File("taken.png"), bytes), "");
  EXPECT_TRUE(fs::is_directory(scratch.File("taken.png")));
  EXPECT_EQ(scratch.Names(), std::vector<std::string>{"taken.png"});
  // A directory that does not exist.
  const std::string missing = scratch.File("no/such/dir/x.png");
  const std::string message = WriteFileAtomically(missing, bytes);
  EXPECT_NE(message.find("cannot write " + missing), std::string::npos) << message;
  EXPECT_EQ(WriteFileAtomically(scratch.File("ends-in-slash/"), bytes).empty(), false);
}

TEST(ImageFiles, AWriteReplacesTheFileWholeWithNewFilePermissions) {
  ScratchDirectory scratch;
  const std::string path = scratch.File("still.png");
  // The long file goes first: writing two bytes into it in place without truncating would leave
  // 998 old bytes behind, which the comparison below would show.
  ASSERT_EQ(WriteFileAtomically(path, std::vector<std::uint8_t>(1000, 7)), "");
  ASSERT_EQ(WriteFileAtomically(path, std::vector<std::uint8_t>{4, 5}), "");
  EXPECT_EQ(ReadAll(path), (std::vector<std::uint8_t>{4, 5}));
  EXPECT_EQ(scratch.Names(), std::vector<std::string>{"still.png"});
  // The mask can be read only by setting it, so it is put back at once. With a mask of 022 the
  // expected mode is 0644.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777U, 0666U & ~mask);
}

// The program itself, as a user runs it.
struct ProgramRun {
  // Stays -1 when the fork fails or a signal ends the child, so such a run matches no expected
  // exit status.
  int Status = -1;
  std::string Output;  // standard output
  std::string Errors;  // standard error
};

ProgramRun RunProgram(const ScratchDirectory& scratch, const std::vector<std::string>& arguments) {
  const std::string out = scratch.File("stdout.txt");
  const std::string err = scratch.File("stderr.txt");
  std::vector<std::string> argv = {LUMIVANE_RENDER_BINARY};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  std::vector<char*> pointers;
  // The pointers refer into the strings of argv, so they are collected only once argv has its
  // final size. execv needs the null pointer at the end.
  for (auto& a : argv) pointers.push_back(a.data());
  pointers.push_back(nullptr);
  const pid_t child = ::fork();
  // The child leaves only through execv or _exit, so it never returns into the test, where it
  // would remove the parent's scratch directory. Status 127 means that the redirection or the
  // start of the program failed.
  if (child == 0) {
    const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (o < 0 || e < 0 || ::dup2(o, 1) < 0 || ::dup2(e, 2) < 0) ::_exit(127);
    ::execv(pointers[0], pointers.data());
    ::_exit(127);
  }
  ProgramRun run;
  int status = 0;
  // Waiting first also makes sure the child has finished writing before its output files are read.
  if (child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status)) {
    run.Status = WEXITSTATUS(status);
  }
  const auto text = [](const std::string& path) {
    const auto bytes = ReadAll(path);
    return std::string(bytes.begin(), bytes.end());
  };
  run.Output = text(out);
  run.Errors = text(err);
  // The captured output lives in the scratch directory, so it is removed before the caller lists
  // what the program itself left there.
  fs::remove(out);
  fs::remove(err);
  return run;
}

TEST(RenderProgram, ExitsWithAClearMessageOnEveryBadRequest) {
  ScratchDirectory scratch;
  struct Case {
    std::vector<std::string> Arguments;
    int Status;
    std::string ErrorPart;
  };
  // Status 2 marks requests refused while parsing; the last case parses and renders, then fails on
  // writing, hence 1. "0x5" splits at the x into width 0 and height 5, so it is a well-formed size
  // that is out of range.
  const std::vector<Case> cases = {
      {{"--size", "0x5", scratch.File("a.png")}, 2, "lumivane-render: --size 0x5 is out of range"},
      {{"--size", "wide", scratch.File("a.png")}, 2, "WIDTHxHEIGHT"},
      {{"--size", "8x6", scratch.File("a.gif")}, 2, "cannot tell the format"},
      {{"--batches", "x", scratch.File("a.png")}, 2, "whole number"},
      {{}, 2, "no output file"},
      {{"--size", "8x6", scratch.File("missing/a.png")},
       1,
       "cannot write " + scratch.File("missing/a.png") + ": No such file or directory"},
  };
  for (const Case& c : cases) {
    const ProgramRun run = RunProgram(scratch, c.Arguments);
    EXPECT_EQ(run.Status, c.Status) << c.ErrorPart;
    EXPECT_NE(run.Errors.find(c.ErrorPart), std::string::npos) << run.Errors;
  }
  EXPECT_TRUE(scratch.Names().empty());
  const ProgramRun help = RunProgram(scratch, {"--help"});
  EXPECT_EQ(help.Status, 0);
  // Searching backwards from position 0 can match only at the very start, so this tests for a
  // prefix.
  EXPECT_EQ(help.Output.rfind("Usage: lumivane-render", 0), 0U);
}

TEST(RenderProgram, TheSameRequestWritesTheSameBytes) {
  ScratchDirectory scratch;
  const std::vector<std::string> still = {"--size", "57x31", "--seed", "3", "--batches", "6"};
  for (const std::string name : {"a.jpg", "b.jpg", "c.png", "d.png"}) {
    std::vector<std::string> arguments = still;
    // Given only for the JPEG names, as the program refuses --quality with a PNG output.
    if (name.ends_with(".jpg")) arguments.insert(arguments.end(), {"--quality", "75"});
    arguments.push_back(scratch.File(name));
    const ProgramRun run = RunProgram(scratch, arguments);
    ASSERT_EQ(run.Status, 0) << run.Errors;
    EXPECT_EQ(run.Output, "");
  }
  EXPECT_EQ(ReadAll(scratch.File("a.jpg")), ReadAll(scratch.File("b.jpg")));
  EXPECT_EQ(ReadAll(scratch.File("c.png")), ReadAll(scratch.File("d.png")));
  // What the program wrote is the still itself.
  const auto decoded = DecodePng(ReadAll(scratch.File("c.png")));
  ASSERT_TRUE(decoded.has_value());
  EXPECT_EQ(decoded->Pixels, SaverStill().Pixels);
}

// A child process under a file-size limit of 1000 bytes writes more than
// that over a file that is there: it fails (EFBIG) or is ended (SIGXFSZ),
// and either way the file keeps what it held and nothing else is left.
void ExpectFileSizeLimitLeavesNothing(TemporaryFile how, bool ignoreSignal) {
  ScratchDirectory scratch;
  const std::string path = scratch.File("keep.png");
  // Written by the parent without a limit, so the child starts with a complete file to replace.
  ASSERT_EQ(WriteFileAtomically(path, std::vector<std::uint8_t>{9, 9, 9}), "");
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The 20000 bytes written below are well past this limit. It is set after the fork, so it ends
    // with the child.
    const rlimit limit{1000, 1000};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(3);
    // With the signal ignored, the write call returns EFBIG and WriteFileAtomically has to clean
    // up and report it. Otherwise the signal ends the process in the middle of the write.
    if (ignoreSignal) ::signal(SIGXFSZ, SIG_IGN);
    const std::string failure = WriteFileAtomically(path, std::vector<std::uint8_t>(20000, 1), how);
    ::_exit(failure.empty() ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // Exit status 1 is a reported failure; 0 would mean the write went through, and 3 that the limit
  // could not be set.
  if (ignoreSignal) {
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1) << "the write must fail";
  } else {
    // The process must still die of SIGXFSZ itself, so a handler that removes the temporary file
    // may not turn the signal into a normal exit.
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), SIGXFSZ);
  }
  EXPECT_EQ(ReadAll(path), (std::vector<std::uint8_t>{9, 9, 9}));
  EXPECT_EQ(scratch.Names(), std::vector<std::string>{"keep.png"});
}

// A fatal check inside the helper ends only that call, so the remaining combinations still run.
TEST(ImageFiles, TheFileSizeLimitLeavesTheTargetAndNoOtherFile) {
  ExpectFileSizeLimitLeavesNothing(TemporaryFile::UnnamedWhereOffered, false);
  ExpectFileSizeLimitLeavesNothing(TemporaryFile::UnnamedWhereOffered, true);
  // The named fallback: its file is removed by the handler, or on failure.
  ExpectFileSizeLimitLeavesNothing(TemporaryFile::NamedOnly, false);
  ExpectFileSizeLimitLeavesNothing(TemporaryFile::NamedOnly, true);
}

TEST(ImageFiles, TheNamedFallbackReplacesTheFileWhole) {
  ScratchDirectory scratch;
  const std::string path = scratch.File("still.png");
  ASSERT_EQ(WriteFileAtomically(path, std::vector<std::uint8_t>(1000, 7), TemporaryFile::NamedOnly),
            "");
  ASSERT_EQ(WriteFileAtomically(path, std::vector<std::uint8_t>{4, 5}, TemporaryFile::NamedOnly),
            "");
  EXPECT_EQ(ReadAll(path), (std::vector<std::uint8_t>{4, 5}));
  EXPECT_EQ(scratch.Names(), std::vector<std::string>{"still.png"});
}

TEST(RenderProgram, KilledByTheFileSizeLimitItLeavesTheTargetAsItWas) {
  // prlimit is a separate command that may not be installed; without it the test is skipped rather
  // than failed.
  if (std::system("command -v prlimit >/dev/null 2>&1") != 0) GTEST_SKIP() << "no prlimit";
  ScratchDirectory scratch;
  const std::string path = scratch.File("big.png");
  ASSERT_EQ(WriteFileAtomically(path, std::vector<std::uint8_t>{9, 9, 9}), "");
  // The limit passes through prlimit to the program it starts. The picture has to encode to more
  // than 1000 bytes for the limit to take effect.
  const std::string command = std::string("prlimit --fsize=1000 ") + LUMIVANE_RENDER_BINARY +
                              " --size 300x200 " + path + " >/dev/null 2>&1";
  EXPECT_NE(std::system(command.c_str()), 0);
  EXPECT_EQ(ReadAll(path), (std::vector<std::uint8_t>{9, 9, 9}));
  EXPECT_EQ(scratch.Names(), std::vector<std::string>{"big.png"});
}

}  // namespace
}  // namespace lumivane::render
