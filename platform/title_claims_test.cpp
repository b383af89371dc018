/*
 * Tests claims with real lock files in a temporary directory that is made and removed around each
 * test. The cases follow a claim through its scope, through moves and into a forked child, then
 * check the file names and the refusals. Claims are observed through TitleClaimed, as another copy
 * of the program would see them.
 */
#include "platform/title_claims.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace lumivane::platform {
namespace {

constexpr const char* kTitle = "Lumivane_Main";
constexpr const char* kDialog = "\xE3\x83\xAB\xE3\x83\x9F";

class TitleClaims : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X's in place, so this must be a writable array.
    char pattern[] = "/tmp/lumivane-claims-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    directory = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(directory); }
  std::string directory;
};

TEST_F(TitleClaims, AClaimIsSeenWhileItLivesAndGoneAfter) {
  EXPECT_FALSE(TitleClaimed(directory, "wayland-1", kTitle));
  {
    const TitleClaim claim = TitleClaim::Make(directory, "wayland-1", kTitle);
    EXPECT_TRUE(claim.Held());
    EXPECT_TRUE(TitleClaimed(directory, "wayland-1", kTitle));
    // Per title and per compositor.
    EXPECT_FALSE(TitleClaimed(directory, "wayland-1", kDialog));
    EXPECT_FALSE(TitleClaimed(directory, "wayland-2", kTitle));
  }
  EXPECT_FALSE(TitleClaimed(directory, "wayland-1", kTitle));
}

TEST_F(TitleClaims, TwoWindowsOfOneTitleBothHoldIt) {
  TitleClaim first = TitleClaim::Make(directory, "wayland-1", kTitle);
  TitleClaim second = TitleClaim::Make(directory, "wayland-1", kTitle);
  EXPECT_TRUE(first.Held());
  EXPECT_TRUE(second.Held());
  // Assigning an empty claim closes the first descriptor; the second one's shared lock still holds
  // the title.
  first = TitleClaim();
  EXPECT_TRUE(TitleClaimed(directory, "wayland-1", kTitle));
  TitleClaim moved = std::move(second);
  EXPECT_TRUE(TitleClaimed(directory, "wayland-1", kTitle));
  moved = TitleClaim();
  EXPECT_FALSE(TitleClaimed(directory, "wayland-1", kTitle));
}

TEST_F(TitleClaims, AnotherProcessSeesTheClaimUntilItEnds) {
  // The two pipes order the processes: the child reports on ready once it has tried to claim, then
  // waits on finish. Without them the parent could ask too early or too late.
  int ready[2];
  int finish[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(finish), 0);
  // The claim is made after the fork, in the child alone. A descriptor inherited by the parent
  // would keep the lock alive after the child ended.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const TitleClaim claim = TitleClaim::Make(directory, "wayland-1", kTitle);
    const char held = claim.Held() ? 'y' : 'n';
    char ignored = 0;
    if (write(ready[1], &held, 1) != 1 || read(finish[0], &ignored, 1) != 1) _exit(1);
    // Ends without giving the claim back: the system drops it.
    _exit(0);
  }
  char held = 0;
  ASSERT_EQ(read(ready[0], &held, 1), 1);
  EXPECT_EQ(held, 'y');
  EXPECT_TRUE(TitleClaimed(directory, "wayland-1", kTitle));
  ASSERT_EQ(write(finish[1], "x", 1), 1);
  int status = 0;
  // Once the child has been waited for, its descriptors are closed, so the next question cannot
  // race with its exit.
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_FALSE(TitleClaimed(directory, "wayland-1", kTitle));
  for (const int fd : {ready[0], ready[1], finish[0], finish[1]}) close(fd);
}

TEST_F(TitleClaims, NamesAreFilesOfTheDirectoryWhateverTheDisplaySays) {
  // "Ab" is the bytes 0x41 and 0x62, hence 4162.
  EXPECT_EQ(ClaimPath("/run/user/5", "wayland-1", "Ab"),
            "/run/user/5/lumivane-wayland-1-4162.lock");
  // A display given as a path, or one that would climb out, is spelt in hex.
  EXPECT_EQ(ClaimPath("/r", "../x", "A"), "/r/lumivane-2e2e2f78-41.lock");
  EXPECT_EQ(ClaimPath("/r", "..", "A"), "/r/lumivane-2e2e-41.lock");
  // An empty display is not plain and its hex is empty too, which leaves the two dashes side by
  // side.
  EXPECT_EQ(ClaimPath("/r", "", ""), "/r/lumivane--.lock");
}

TEST_F(TitleClaims, NoDirectoryOrALinkPlantedThereHoldsNoClaim) {
  EXPECT_FALSE(TitleClaim::Make("", "wayland-1", kTitle).Held());
  EXPECT_FALSE(TitleClaimed("", "wayland-1", kTitle));
  const std::string target = directory + "/elsewhere";
  // The link's target does not exist, so following it with O_CREAT would create the file; the last
  // check shows that this did not happen.
  std::filesystem::create_symlink(target, ClaimPath(directory, "wayland-1", kTitle));
  EXPECT_FALSE(TitleClaim::Make(directory, "wayland-1", kTitle).Held());
  EXPECT_FALSE(std::filesystem::exists(target));
}

}  // namespace
}  // namespace lumivane::platform
