/*
 * Runs initDoorDirectory in a scratch directory and checks the files it makes, the settings its
 * control file gives and the cases it must refuse. The control file is read back by the door's own
 * reader into the global door session, which the fixture's settingsOf first resets and then
 * flattens into one string, so that two control files compare with a single equality. Tests also
 * look at door directly after such a call, so it holds the settings of the file read last.
 */
#include "wall/door_directory.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "config/control_file.h"
#include "door/startup.h"
#include "platform/host/arguments.h"
#include "platform/setup/sysop_report.h"
#include "support/door_fixture.h"

namespace fs = std::filesystem;

namespace {
class DoorDirectoryTest : public DoorTest {
 protected:
  // Starts with no arguments, since a switch such as /B overrules the control file and would
  // change what settingsOf returns.
  void SetUp() override {
    DoorTest::SetUp();
    platformSetArguments(std::vector<std::string>{});
  }
  // The template's ERRORLOG line, once in force, must not outlive the test.
  void TearDown() override {
    platformSetErrorLog({});
    DoorTest::TearDown();
  }
  // A set, because the directory is walked in no fixed order. It names a dangling link too, which
  // fs::exists would call missing.
  std::set<std::string> listing(const fs::path& d) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(d)) names.insert(e.path().filename().string());
    return names;
  }
  // The settings a control file gives, from the values start-up sets first.
  static std::string settingsOf(const std::string& ctlName) {
    // The reset and the start-up values come before the reading, so a key the control file leaves
    // out shows its default and nothing remains from an earlier call.
    doorResetSession();
    door.statusFore = 7;
    door.statusBack = 1;
    door.portBase = {0x3F8, 0x2F8, 0x3E8, 0x2E8};
    door.portIrq = {4, 3, 4, 3};
    ControlFields f = doorControlFields();
    readControlFile(ctlName, f);
    std::string s = std::to_string(door.bbsType) + "|" + door.sysopFirstName.str() + "|" + door.sysopLastName.str() +
                    "|" + door.bbsName.str() + "|" + door.pauseCode.str();
    for (int v : {int(door.statusLineOn), int(door.useFossil), int(door.fossilPreset), int(door.lockedBaud),
                  int(door.statusFore), int(door.statusBack), int(door.maxTime), int(door.colorMonitor),
                  int(door.color1Flag), int(door.comPort), int(door.callerCharset), int(door.inactivityMinutes)}) {
      s += "|" + std::to_string(v);
    }
    for (int i = 0; i < 4; ++i) s += "|" + std::to_string(door.portBase[i]) + "/" + std::to_string(door.portIrq[i]);
    // The exports come last as their number varies; with none the string ends after the four port
    // pairs.
    for (const ExportLine& e : door.exports) s += "|" + e.format + " " + e.path;
    return s;
  }
};
}  // namespace

TEST_F(DoorDirectoryTest, MakesTheFourFilesBesideWhatIsThere) {
  dir.write("door/scrawlmark", "the program");
  std::string message;
  ASSERT_EQ(initDoorDirectory("door", message), 0) << message;
  EXPECT_EQ(listing(dir.path() / "door"),
            (std::set<std::string>{"scrawlmark", "Scrawlmk.ctl", "ansi.dat", "scrawlmk.dat", "scrawlmk.log"}));
  EXPECT_EQ(dir.read("door/scrawlmark"), "the program");
  // Thirteen empty lines, 26 bytes: a wall with nothing on it yet.
  EXPECT_EQ(dir.read("door/scrawlmk.dat"), dosLines({"", "", "", "", "", "", "", "", "", "", "", "", ""}));
  EXPECT_EQ(dir.read("door/scrawlmk.log"), "");
  const std::string screen = dir.read("door/ansi.dat");
  EXPECT_EQ(screen.substr(0, 1), "1");
  EXPECT_NE(screen.find("\r\n2"), std::string::npos);
  EXPECT_NE(screen.find("\r\n3"), std::string::npos);
  // A directory that does not exist yet is made, parents included.
  ASSERT_EQ(initDoorDirectory("new/node/door", message), 0) << message;
  EXPECT_TRUE(dir.exists("new/node/door/scrawlmk.log"));
}

TEST_F(DoorDirectoryTest, TheControlFileSetsTheDefaultsAndItsCommentedKeysWork) {
  std::string message;
  ASSERT_EQ(initDoorDirectory(".", message), 0) << message;
  const std::string ctl = dir.read("Scrawlmk.ctl");
  // DOS line ends throughout, as the door reads them.
  EXPECT_EQ(ctl.find('\n'), ctl.find("\r\n") + 1);
  EXPECT_EQ(std::count(ctl.begin(), ctl.end(), '\n'), std::count(ctl.begin(), ctl.end(), '\r'));
  const std::string fromInit = settingsOf("Scrawlmk.ctl");
  dir.write("empty.ctl", "");
  // An empty control file leaves the start-up values alone, so equality means that the keys in
  // force in the new file change none of the settings compared.
  EXPECT_EQ(fromInit, settingsOf("empty.ctl"));
  // Nothing in force overrules the command line: a locked speed given as
  // /B stays.
  platformSetArguments(std::vector<std::string>{"/B19200", "/C2"});
  // Called for what it leaves in door; the string itself is not needed.
  settingsOf("Scrawlmk.ctl");
  EXPECT_EQ(door.lockedBaud, 19200);
  EXPECT_EQ(door.comPort, 2);
  platformSetArguments(std::vector<std::string>{});

  // Each key that stands commented out is written as it would be used.
  std::string uncommented;
  std::size_t at = 0;
  while (at < ctl.size()) {
    // The end lies past the CR LF, so a line is copied with its ending and the next round starts
    // on the following line. The search counts on each line, the last too, ending in CR LF.
    const std::size_t end = ctl.find("\r\n", at) + 2;
    std::string line = ctl.substr(at, end - at);
    // Only a semicolon with a capital letter right behind it hides a key: ";ERRORLOG x" becomes
    // "ERRORLOG x", while "; words" stays a comment.
    if (line.size() > 2 && line[0] == ';' && line[1] >= 'A' && line[1] <= 'Z') line.erase(0, 1);
    uncommented += line;
    at = end;
  }
  // Every key the door knows is there, in force or ready to use.
  for (std::string_view key : controlFileKeys()) {
    // The key must begin a line and be followed by a space or the line's end, so a longer key that
    // merely starts with the same letters does not count.
    EXPECT_TRUE(uncommented.find("\r\n" + std::string(key) + " ") != std::string::npos ||
                uncommented.find("\r\n" + std::string(key) + "\r\n") != std::string::npos)
        << key;
  }
  dir.write("all.ctl", uncommented);
  const std::string all = settingsOf("all.ctl");
  EXPECT_EQ(door.useFossil, 1);
  EXPECT_TRUE(door.fossilPreset);
  EXPECT_EQ(door.colorMonitor, 0);
  EXPECT_EQ(door.color1Flag, 1);
  EXPECT_EQ(door.comPort, 1);
  EXPECT_EQ(door.callerCharset, callerCharsetAuto);
  EXPECT_EQ(door.keepLetters, 1);
  ASSERT_EQ(door.exports.size(), 2u) << all;
  EXPECT_EQ(door.exports[0].format, "HTML");
  EXPECT_EQ(door.exports[0].path, "/var/www/html/wall.html");
}

TEST_F(DoorDirectoryTest, RefusesWhenAnyOfTheDoorsFilesIsThereInAnyCase) {
  struct Case {
    const char* what;
    void (*place)(const fs::path& d);
  };
  const Case cases[] = {
      {"an old wall in capitals", [](const fs::path& d) { std::ofstream(d / "SCRAWLMK.DAT") << "x"; }},
      {"a log", [](const fs::path& d) { std::ofstream(d / "scrawlmk.log") << "entry"; }},
      {"a control file in lower case", [](const fs::path& d) { std::ofstream(d / "scrawlmk.ctl") << "BBSTYPE QUICK"; }},
      {"a screen file that is a dangling link", [](const fs::path& d) { fs::create_symlink(d / "gone", d / "ansi.dat"); }},
      {"a directory in the screen file's place", [](const fs::path& d) { fs::create_directory(d / "ANSI.DAT"); }},
  };
  for (const Case& c : cases) {
    const fs::path d = dir.path() / "door";
    // Each case starts from a directory with only the program in it, so the one file that place
    // adds must be the cause of the refusal.
    fs::remove_all(d);
    fs::create_directory(d);
    std::ofstream(d / "scrawlmark") << "the program";
    c.place(d);
    const std::set<std::string> before = listing(d);
    std::string message;
    EXPECT_EQ(initDoorDirectory("door", message), initRefused) << c.what;
    EXPECT_EQ(listing(d), before) << c.what;
    EXPECT_NE(message.find("nothing was changed"), std::string::npos) << c.what << ": " << message;
  }
}
