// DOOR32.SYS: the caller's data, and the handle that carries the caller
// checked against the comm type.
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "config_test_support.h"
#include "platform/lines/line.h"
#include "platform/pc/pc_hardware.h"
#include "platform/setup/line_config.h"

namespace {
// The BBS type handed to DropStore::read() to choose the DOOR32.SYS reader.
constexpr uint8_t typeDoor32 = 16;

std::vector<std::string> door32(const std::string& commType, const std::string& handle,
                                const std::string& emulation = "1") {
  return {commType, handle, "38400", "Some BBS 1.0", "12", "jane q public", "JQP", "50", "45", emulation, "3"};
}

class Door32SysTest : public DropReaderTest {
 protected:
  // A line left on port 1 would satisfy the non-null check of a later test, so the port is cleared
  // first. The base class cleans up last.
  void TearDown() override {
    platformSetSerialLine(1, nullptr);
    // A handed-over line closes the descriptor it took.
    platformLinesRelease();
    DropReaderTest::TearDown();
  }
};
}  // namespace

// The first word of the name becomes the first name, and the words after it are joined without
// spaces: `jane q public` gives JANE and QPUBLIC.
TEST_F(Door32SysTest, LocalCallerFields) {
  const DropStore s = readLines("DOOR32.SYS", door32("0", "0"), typeDoor32);
  EXPECT_EQ(portAndMode(s), "0 local");
  EXPECT_EQ(userName(s), "JANE|QPUBLIC");
  EXPECT_EQ(speed(s), "38400");
  EXPECT_EQ(security(s), "50");
  EXPECT_EQ(minutes(s), "45");
  EXPECT_EQ(s.nodeNumber, 3);
  EXPECT_EQ(graphics(s), "3");
}

// Emulation 0 and an empty line give mode 1, 3 gives mode 5, and the others here, the unknown 7
// included, give mode 3.
TEST_F(Door32SysTest, EmulationGivesTheGraphicsMode) {
  struct Case { const char* emulation; const char* graphicsMode; };
  const Case cases[] = {{"0", "1"}, {"1", "3"}, {"2", "3"}, {"3", "5"}, {"7", "3"}, {"", "1"}};
  for (const Case& c : cases) {
    const DropStore s = readLines("door32.sys", door32("0", "0", c.emulation), typeDoor32);
    EXPECT_EQ(graphics(s), c.graphicsMode) << c.emulation;
  }
}

TEST_F(Door32SysTest, TelnetHandleOnAnInheritedSocketIsTheCallersLine) {
  int pair[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  const DropStore s = readLines("door32.sys", door32("2", std::to_string(pair[0])), typeDoor32);
  EXPECT_EQ(portAndMode(s), "1 remote");
  ASSERT_NE(platformSerialLine(1), nullptr);
  EXPECT_EQ(platformSerialLine(1)->descriptor(), pair[0]);
  // Only the far end is closed here. The line owns pair[0] and closes it in TearDown; closing it
  // twice could hit a descriptor opened since.
  close(pair[1]);
}

TEST_F(Door32SysTest, SerialHandleZeroIsStandardInputAndOutput) {
  const DropStore s = readLines("door32.sys", door32("1", "0"), typeDoor32);
  EXPECT_EQ(portAndMode(s), "1 remote");
  ASSERT_NE(platformSerialLine(1), nullptr);
  EXPECT_EQ(platformSerialLine(1)->descriptor(), 0);
}

// Each handle fails in its own way: a pipe is open but no socket, 987 is expected not to be open
// at all, and /dev/null will not do as a serial line.
TEST_F(Door32SysTest, HandlesThatDoNotAgreeEndTheDoorWithAMessage) {
  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  const int file = open("/dev/null", O_RDONLY);
  struct Case { std::string commType, handle, message; };
  const std::vector<Case> cases = {
      {"2", std::to_string(pipeFds[0]), "is not a socket"},
      {"2", "987", "is not open"},
      {"1", std::to_string(file), "DOOR32.SYS handle"},
      {"9", "0", "comm type 9 is not 0, 1 or 2"},
  };
  for (const Case& c : cases) {
    EXPECT_EXIT(
        {
          reportAtExit();
          readLines("door32.sys", door32(c.commType, c.handle), typeDoor32);
        },
        ::testing::ExitedWithCode(exitConfigurationError), "ERROR: [^|]*" + quotePattern(c.message))
        << c.commType << "/" << c.handle;
  }
  // The reads ran in child processes, so this process still owns its descriptors and must close
  // them.
  close(pipeFds[0]);
  close(pipeFds[1]);
  close(file);
}

TEST_F(Door32SysTest, MissingFile) {
  EXPECT_EXIT(
      {
        reportAtExit();
        DropStore s;
        s.read(typeDoor32);
      },
      ::testing::ExitedWithCode(exitConfigurationError),
      screenPattern({"Opening \"DOOR32.SYS\".", "ERROR: Cannot load DOOR32.SYS"}, 4, 2000));
}
