#include "app/testing/password_stand_ins.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/testing/stand_in_logs.h"

namespace lumivane::testing {

namespace {

namespace fs = std::filesystem;

std::vector<std::string> Lines(const std::string& path) {
  std::ifstream file(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(file, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// Reads the next word; whether it is the key.  A line is read key by key,
// in the order the stand-in writes them.
bool Expect(std::istringstream& in, const char* key) {
  // The word is used up even when it does not match, so a reader has to stop at the first
  // mismatch, as the && chains below do.
  std::string word;
  return static_cast<bool>(in >> word) && word == key;
}

// The rest of the line after one blank: a title may hold blanks, or be
// empty.
std::string Rest(std::istringstream& in) {
  std::string rest;
  std::getline(in, rest);
  // After the key in "title My Window" the rest is " My Window", and its first blank goes. An
  // empty rest is returned as it is, since substr(1) would throw on it.
  return rest.empty() ? rest : rest.substr(1);
}

VerifyCall ReadVerifyCall(const std::string& line) {
  VerifyCall call;
  call.Line = line;
  std::istringstream in(line);
  if (Expect(in, "owner") && in >> call.Owner && Expect(in, "cursor") && in >> call.Cursor &&
      Expect(in, "answer") && in >> call.Answer && Expect(in, "title")) {
    call.Title = Rest(in);
  }
  return call;
}

ChangeCall ReadChangeCall(const std::string& line) {
  ChangeCall call;
  call.Line = line;
  std::istringstream in(line);
  // The provider is read as a single word, which "(none)" is too; only the title at the end may
  // hold blanks.
  if (Expect(in, "owner") && in >> call.Owner && Expect(in, "third") && in >> call.Third &&
      Expect(in, "fourth") && in >> call.Fourth && Expect(in, "foreground") &&
      in >> call.Foreground && Expect(in, "provider") && in >> call.Provider &&
      Expect(in, "title")) {
    call.Title = Rest(in);
  }
  return call;
}

}  // namespace

PasswordCheckStandIn::PasswordCheckStandIn(const WinePrefix& prefix, const std::string& built,
                                           const std::string& answers)
    : folder_(prefix.SystemFolder()) {
  std::error_code error;
  // The library picks its answer by the number of lines in the log: with 3 old lines left, the
  // first call would get the fourth answer.
  fs::remove(fs::path(folder_) / stand_in::kVerifyCalls, error);
  fs::copy_file(built, fs::path(folder_) / "password.cpl", fs::copy_options::overwrite_existing,
                error);
  if (error) {
    problem_ = "cannot put " + built + " into " + folder_ + ": " + error.message() +
               " (run `make windows` to build the stand-ins)";
    return;
  }
  // With the answers "0 1" the first call gets 0, the second 1, and later ones 1 because the
  // script has run out.
  std::ofstream(fs::path(folder_) / stand_in::kVerifyAnswers) << answers << '\n';
}

PasswordCheckStandIn::~PasswordCheckStandIn() {
  std::error_code error;
  for (const char* name : {"password.cpl", stand_in::kVerifyAnswers, stand_in::kVerifyCalls}) {
    fs::remove(fs::path(folder_) / name, error);
  }
}

std::vector<VerifyCall> PasswordCheckStandIn::Calls() const {
  std::vector<VerifyCall> calls;
  for (const auto& line : Lines(folder_ + "/" + stand_in::kVerifyCalls)) {
    calls.push_back(ReadVerifyCall(line));
  }
  return calls;
}

PasswordChangeStandIn::PasswordChangeStandIn(const std::string& folder, const std::string& program,
                                             const std::string& built)
    : folder_(folder), program_(fs::path(program).filename().string()) {
  std::error_code error;
  // Whatever the folder held is lost, so program and built must not lie in it.
  fs::remove_all(folder_, error);
  fs::create_directories(folder_, error);
  fs::copy_file(program, fs::path(folder_) / program_, error);
  // A second copy that worked would clear the error of a first that failed, so it is made only
  // after a good one.
  if (!error) fs::copy_file(built, fs::path(folder_) / "mpr.dll", error);
  if (error) {
    problem_ = "cannot copy " + program + " and " + built + " into " + folder_ + ": " +
               error.message() + " (run `make windows` to build the stand-ins)";
  }
}

std::string PasswordChangeStandIn::Program() const { return folder_ + "/" + program_; }

std::vector<ChangeCall> PasswordChangeStandIn::Calls() const {
  std::vector<ChangeCall> calls;
  for (const auto& line : Lines(folder_ + "/" + stand_in::kChangeCalls)) {
    calls.push_back(ReadChangeCall(line));
  }
  return calls;
}

}  // namespace lumivane::testing
