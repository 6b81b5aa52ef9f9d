// Command-line switches and the control-file suffix.
#include <string>
#include <vector>

#include "config/command_line.h"
#include "config_test_support.h"
#include "platform/host/arguments.h"

namespace {
class CommandLineTest : public ConfigTest {
 protected:
  CommandLineOptions parse(const std::vector<std::string>& args) {
    store = ControlStore{};
    platformSetArguments(args);
    ControlFields f = store.fields();
    return parseCommandLine(f);
  }
  ControlStore store;
};

TEST_F(CommandLineTest, SwitchesSetTheirFields) {
  EXPECT_FALSE(parse({"/B38400"}).localSwitch);
  EXPECT_EQ(store.lockedBaud, 38400);
  parse({"/B$2580"});
  EXPECT_EQ(store.lockedBaud, 9600);
  parse({"/C2"});
  EXPECT_EQ(store.comPort, 2);
  parse({"/c258"});
  EXPECT_EQ(store.comPort, 2);  // low 8 bits
  parse({"/Cx"});
  EXPECT_EQ(store.comPort, 0);
  parse({"/n3"});  // upper-cased before the letter is looked at
  EXPECT_EQ(store.nodeNumber, 3);
  parse({"/N300"});
  EXPECT_EQ(store.nodeNumber, 44);
  parse({"/R"});
  EXPECT_EQ(store.localRipRequest, 4);
  parse({"/V"});
  EXPECT_EQ(store.localDisplayOff, 1);
  parse({"/w"});
  EXPECT_EQ(store.dosNetworkMode, 1);
  EXPECT_TRUE(parse({"/l"}).localSwitch);
  EXPECT_TRUE(parse({"/Lanything"}).localSwitch);  // text after a plain switch is ignored
}

TEST_F(CommandLineTest, SeveralSwitchesTogether) {
  const CommandLineOptions o = parse({"/N2", "/C1", "/B19200", "/PC:\\BBS", "/M3", "/V"});
  EXPECT_EQ(store.nodeNumber, 2);
  EXPECT_EQ(store.comPort, 1);
  EXPECT_EQ(store.lockedBaud, 19200);
  EXPECT_EQ(store.dropFilePath, "C:\\BBS\\");
  EXPECT_EQ(o.ctlSuffix, "3");
  EXPECT_EQ(store.localDisplayOff, 1);
}

TEST_F(CommandLineTest, PathSwitch) {
  parse({"/P"});
  EXPECT_EQ(store.dropFilePath, "\\");  // the root of the current drive
  parse({"/PC:\\BBS"});
  EXPECT_EQ(store.dropFilePath, "C:\\BBS\\");
  parse({"/pc:\\bbs\\node1\\"});
  EXPECT_EQ(store.dropFilePath, "C:\\BBS\\NODE1\\");
  parse({"/p/home/bbs/node1"});
  EXPECT_EQ(store.dropFilePath, "/HOME/BBS/NODE1\\");
  // A blank splits the value off into an argument of its own.
  parse({"/P", "C:\\BBS"});
  EXPECT_EQ(store.dropFilePath, "\\");
}

TEST_F(CommandLineTest, PathStartsEmptyOnEveryParse) {
  store.dropFilePath = "OLD\\";
  platformSetArguments(std::vector<std::string>{"/N1"});
  ControlFields f = store.fields();
  parseCommandLine(f);
  EXPECT_EQ(store.dropFilePath, "");
}

TEST_F(CommandLineTest, SuffixKeepsTwoCharacters) {
  EXPECT_EQ(parse({"/MXYZ"}).ctlSuffix, "XY");
  EXPECT_EQ(parse({"/mab"}).ctlSuffix, "AB");
  EXPECT_EQ(parse({"/M"}).ctlSuffix, "");
}

TEST_F(CommandLineTest, NonSwitchesAndUnknownLettersArePassedOver) {
  const CommandLineOptions o = parse({"-L", "L", "/", "3", "/Z9", "/E", "/Efoo", "//N5"});
  EXPECT_FALSE(o.localSwitch);
  EXPECT_EQ(o.ctlSuffix, "");
  EXPECT_EQ(store.nodeNumber, 1);
  EXPECT_EQ(store.dropFilePath, "");
  EXPECT_EQ(store.comPort, 0);
  EXPECT_EQ(store.lockedBaud, 0);
}

TEST_F(CommandLineTest, LaterSwitchWins) {
  parse({"/C1", "/C3"});
  EXPECT_EQ(store.comPort, 3);
}

struct SuffixCase {
  std::string name;
  std::string suffix;
  std::string expected;
};

TEST(ApplyCtlSuffix, InsertsBetweenBaseNameAndExtension) {
  const SuffixCase cases[] = {
      {"Scrawlmk.ctl", "1", "Scrawlmk1.ctl"},
      {"Scrawlmk.ctl", "XY", "ScrawlmkXY.ctl"},
      {"Scrawlmk.ctl", "", "Scrawlmk.ctl"},
      {"C:\\DOORS\\SCRAWL.CTL", "2", "C:\\DOORS\\SCRAWL2.CTL"},
      {"A:B.C", "2", "A:B2.C"},
      {"NOEXT", "1", "NOEXT1"},
      {"DIR.D\\NAME", "1", "DIR.D\\NAME1"},     // a full stop in the directory is no extension
      {"LONGBASENAME.CTL", "1", "LONGBASE1.CTL"},  // the DOS base name holds 8 characters
      {"NAME.CTLX", "1", "NAME1.CTL"},             // and the extension 3 after its full stop
      {"A.B.C", "1", "A.B1.C"},                    // the extension starts at the last full stop
  };
  for (const SuffixCase& c : cases) EXPECT_EQ(applyCtlSuffix(c.name, c.suffix), c.expected) << c.name;
}
}  // namespace
