// --help and --version of the Linux program: which argument lists are
// questions, and the program answering them with no display to open.
#include "app/command_line_queries.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace lumivane::app {
namespace {

// Each case goes through AnswerQuery directly; near misses such as -H, -help or a trailing space
// must give nullopt.
TEST(CommandLineQueries, OnlyTheExactArgumentsAreQuestions) {
  struct Case {
    std::vector<std::string_view> Arguments;
    std::string_view AnswerStart;  // empty: no question, start-up decides
  };
  const std::vector<Case> cases = {
      {.Arguments = {"--help"}, .AnswerStart = "Usage: lumivane "},
      {.Arguments = {"-h"}, .AnswerStart = "Usage: lumivane "},
      {.Arguments = {"--version"}, .AnswerStart = "lumivane 1.0.0\n"},
      {.Arguments = {}},
      {.Arguments = {"/s"}},
      {.Arguments = {"-s"}},
      {.Arguments = {"/h"}},
      {.Arguments = {"-H"}},
      {.Arguments = {"--HELP"}},
      {.Arguments = {"-help"}},
      {.Arguments = {"--help", "/s"}},
      {.Arguments = {"/s", "--version"}},
      {.Arguments = {"--version "}},
      {.Arguments = {"--bogus"}},
  };
  for (const Case& c : cases) {
    const auto answer = AnswerQuery(c.Arguments);
    // An empty list has no first element to name. Longer lists are labelled by their first
    // argument only.
    const std::string shown = c.Arguments.empty() ? "(none)" : std::string(c.Arguments[0]);
    if (c.AnswerStart.empty()) {
      EXPECT_FALSE(answer.has_value()) << shown;
    } else {
      // Must stop the test here, since the next check dereferences the answer.
      ASSERT_TRUE(answer.has_value()) << shown;
      // rfind with position 0 can match only at the start, so this is a prefix test; a mismatch
      // gives npos.
      EXPECT_EQ(answer->rfind(c.AnswerStart, 0), 0U) << shown << ": " << *answer;
    }
  }
}

TEST(CommandLineQueries, TheUsageNamesEveryMode) {
  const auto usage = AnswerQuery(std::vector<std::string_view>{"--help"});
  ASSERT_TRUE(usage.has_value());
  for (const char* part : {"/s", "/c", "/p WINDOW", "&H", "--version", "lumivane-hack"}) {
    EXPECT_NE(usage->find(part), std::string::npos) << part;
  }
  EXPECT_EQ(usage->back(), '\n');
}

// The program run as a user runs it, with neither an X nor a Wayland
// display in its environment.
struct ProgramRun {
  // Stays -1 unless the child exited normally, so a failed pipe or fork, or death by a signal,
  // cannot pass for status 0.
  int Status = -1;
  std::string Output;
  std::string Errors;
};

// Reads to end of file, then closes the descriptor, which it takes over. End of file comes only
// once every write end is closed, so the caller must close its own copies first.
std::string ReadAll(int descriptor) {
  std::string text;
  char buffer[4096];
  // Both end of file (0) and an error (-1) end the loop, and the text read so far is returned.
  for (ssize_t n; (n = ::read(descriptor, buffer, sizeof buffer)) > 0;) {
    text.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(descriptor);
  return text;
}

ProgramRun RunWithoutDisplay(std::vector<std::string> arguments) {
  // execv gets the program's path as argv[0], so it goes in before any pointers are taken.
  arguments.insert(arguments.begin(), LUMIVANE_PROGRAM);
  std::vector<char*> argv;
  // The pointers refer to the strings inside arguments, hence the reference; the vector must not
  // change from here until execv.
  for (auto& a : arguments) argv.push_back(a.data());
  argv.push_back(nullptr);
  int out[2];
  int err[2];
  if (::pipe(out) != 0 || ::pipe(err) != 0) return {};
  const pid_t child = ::fork();
  if (child == 0) {
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    // _exit leaves without running the test process's exit handlers or flushing its copied
    // buffers. Status 127 marks a failure before the program ran.
    if (::dup2(out[1], 1) < 0 || ::dup2(err[1], 2) < 0) ::_exit(127);
    ::close(out[0]);
    ::close(err[0]);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(out[1]);
  ::close(err[1]);
  ProgramRun run;
  // Both answers are far smaller than a pipe holds: no read can block the other.
  run.Output = ReadAll(out[0]);
  run.Errors = ReadAll(err[0]);
  int status = 0;
  // After a failed fork child is -1, which waitpid would take to mean any child, so it is ruled
  // out first.
  if (child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status)) {
    run.Status = WEXITSTATUS(status);
  }
  return run;
}

TEST(LumivaneProgram, AnswersWithoutADisplay) {
  const ProgramRun help = RunWithoutDisplay({"--help"});
  EXPECT_EQ(help.Status, 0);
  // The program's output must equal the in-process answer byte for byte, and standard error must
  // stay empty.
  EXPECT_EQ(help.Output, *AnswerQuery(std::vector<std::string_view>{"--help"}));
  EXPECT_EQ(help.Errors, "");
  const ProgramRun version = RunWithoutDisplay({"--version"});
  EXPECT_EQ(version.Status, 0);
  EXPECT_EQ(version.Output, "lumivane 1.0.0\n");
}

}  // namespace
}  // namespace lumivane::app
