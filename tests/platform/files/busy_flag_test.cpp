/*
 * Checks who may take a busy flag, a file that holds its owner's process id and is locked while
 * held. The tests set up a flag left by a live, ended or unnamed owner, call take, and compare the
 * result, the file's contents and the reason given in why. Real child processes supply ended ids
 * and a rival holder, because both the lock and the id depend on the state of processes.
 */
#include "platform/files/busy_flag.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>

#include <fcntl.h>

#include <filesystem>

#include "support/scratch_dir.h"

namespace {
// The id of a process that has ended (and been reaped): nobody has it now.
pid_t endedProcess() {
  // The child leaves through _exit so that it runs none of the exit handlers copied from the test
  // program. Until waitpid reaps it, its id would still count as existing.
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  return child;
}

std::string flagPath(const ScratchDir& dir) { return (dir.path() / "0000000a.bsy").string(); }
}  // namespace

TEST(BusyFlagTest, TakenHoldsOurIdAndIsGoneOnRelease) {
  ScratchDir dir;
  std::string why;
  {
    BusyFlag flag;
    ASSERT_EQ(flag.take(flagPath(dir), why), BusyFlag::Take::taken) << why;
    EXPECT_EQ(dir.read("0000000a.bsy"), std::to_string(::getpid()) + "\n");
    EXPECT_TRUE(flag.held());
    // Another taker, even in this process, finds it busy: the lock is held.
    BusyFlag second;
    // The id in the file is our own for both objects, so it is the lock that must make the second
    // take fail.
    EXPECT_EQ(second.take(flagPath(dir), why), BusyFlag::Take::busy);
    EXPECT_NE(why.find("held by process " + std::to_string(::getpid())), std::string::npos) << why;
    EXPECT_EQ(dir.read("0000000a.bsy"), std::to_string(::getpid()) + "\n") << "a busy take changes nothing";
  }
  EXPECT_FALSE(dir.exists("0000000a.bsy")) << "the destructor lets it go";
  std::vector<std::string> left;
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) left.push_back(e.path().filename());
  // The text after << is evaluated only when the check fails, so front() is not called on an empty
  // vector.
  EXPECT_TRUE(left.empty()) << "no temporary name left: " << left.front();
}

TEST(BusyFlagTest, WhoseFlagItIs) {
  // One flag file as found before the take: its text, its age, and the result expected. The parent
  // process is used as the running owner because it is alive and holds no lock, so its id alone
  // must keep the flag busy.
  struct Case {
    const char* name;
    std::string text;
    int ageSeconds;
    BusyFlag::Take take;
  };
  const Case cases[] = {
      {"a running process's, without a lock (a mailer's)", std::to_string(::getppid()) + "\n", 0,
       BusyFlag::Take::busy},
      {"an ended process's", std::to_string(endedProcess()) + "\n", 0, BusyFlag::Take::taken},
      {"an ended process's, written without a line end", std::to_string(endedProcess()), 0, BusyFlag::Take::taken},
      {"no process named, just made", "", 0, BusyFlag::Take::busy},
      {"no process named, long ago", "", 2 * static_cast<int>(BusyFlag::staleUnreadableSeconds),
       BusyFlag::Take::taken},
      {"garbage, long ago", "x?\n", 2 * static_cast<int>(BusyFlag::staleUnreadableSeconds), BusyFlag::Take::taken},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    dir.write("0000000a.bsy", c.text);
    if (c.ageSeconds) {
      // The file's times are set back to twice the limit for an unreadable flag, so the case needs
      // no waiting. Cases of age 0 keep the time they were written.
      const time_t then = ::time(nullptr) - c.ageSeconds;
      const utimbuf times{then, then};
      ASSERT_EQ(::utime(flagPath(dir).c_str(), &times), 0);
    }
    BusyFlag flag;
    std::string why;
    EXPECT_EQ(flag.take(flagPath(dir), why), c.take) << why;
    if (c.take == BusyFlag::Take::taken) {
      EXPECT_EQ(dir.read("0000000a.bsy"), std::to_string(::getpid()) + "\n");
    } else {
      // A busy result must leave the text byte for byte, including the empty file that may belong
      // to a process about to write its id.
      EXPECT_EQ(dir.read("0000000a.bsy"), c.text) << "someone else's flag stays";
      EXPECT_FALSE(why.empty());
    }
  }
}

TEST(BusyFlagTest, AFlagHeldByAnotherProcessIsBusyUntilItEnds) {
  ScratchDir dir;
  int ready[2];
  // The pipe sets the order: the child writes one byte after its take, and the parent's read
  // blocks until then. Without it the parent could take the flag first.
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    // The flag is made after the fork, so the lock belongs to the child alone and goes when the
    // child dies.
    BusyFlag flag;
    std::string why;
    const char c = flag.take(flagPath(dir), why) == BusyFlag::Take::taken ? 'y' : 'n';
    (void)::write(ready[1], &c, 1);
    ::pause();
    ::_exit(0);
  }
  char c = 0;
  ASSERT_EQ(::read(ready[0], &c, 1), 1);
  ASSERT_EQ(c, 'y');
  BusyFlag flag;
  std::string why;
  EXPECT_EQ(flag.take(flagPath(dir), why), BusyFlag::Take::busy);
  // Killed, it leaves its flag behind: stale now, its lock gone with it.
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  // SIGKILL cannot be caught, so the child's destructor never ran and the file is still there. The
  // child is reaped before the next take, as an unreaped id would still look alive.
  EXPECT_TRUE(dir.exists("0000000a.bsy"));
  EXPECT_EQ(flag.take(flagPath(dir), why), BusyFlag::Take::taken) << why;
  ::close(ready[0]);
  ::close(ready[1]);
}

TEST(BusyFlagTest, WhatIsNotAFlagIsNeitherTakenNorRemoved) {
  ScratchDir dir;
  std::filesystem::create_directory(dir.path() / "0000000a.bsy");
  BusyFlag flag;
  std::string why;
  EXPECT_EQ(flag.take(flagPath(dir), why), BusyFlag::Take::failed);
  EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "0000000a.bsy"));
  // A link under the flag's name is not followed (to a file a stale id
  // would have us remove).
  dir.write("victim", std::to_string(endedProcess()) + "\n");
  // The victim holds an ended process's id, so a take that followed the link would see a stale
  // flag and could remove the wrong file.
  std::filesystem::create_symlink(dir.path() / "victim", dir.path() / "link.bsy");
  EXPECT_EQ(flag.take((dir.path() / "link.bsy").string(), why), BusyFlag::Take::failed);
  EXPECT_TRUE(dir.exists("victim"));
  // The directory is missing, so no flag can be made: that is failed, not busy.
  EXPECT_EQ(flag.take((dir.path() / "missing/x.bsy").string(), why), BusyFlag::Take::failed);
  EXPECT_FALSE(why.empty());
}
