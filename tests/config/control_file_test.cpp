// The control file, read from real files, with the command line in front of
// it and the local switch after it.
#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "config_test_support.h"
#include "platform/host/arguments.h"
#include "platform/terminal/screen.h"

namespace {
// Fixture for the control file tests: googletest builds a new one for each test, so `store` starts
// from its start-up values. A test writes real files, may set command line arguments, calls
// `store.read()` and then compares fields. Cases that must end the door run in the child process
// of EXPECT_EXIT, so what they change in `store` never reaches the parent.
class ControlFileTest : public ConfigTest {
 protected:
  ControlStore store;
};

TEST_F(ControlFileTest, FileWithoutKeywordLinesLeavesTheDefaults) {
  // Values that the defaults must replace, and start-up values that only
  // the keys may change.
  store.maxTime = 5;
  // Each value set here differs from the one expected below, so a field that read() left alone
  // would fail its check.
  store.bbsName = "old";
  store.bbsType = 9;
  store.useFossil = 1;
  store.lockedBaud = 300;
  store.dropFilePath = "X\\";
  // The last line hides a real key behind a space and a semicolon: were it obeyed, bbsType would
  // be 10 and not the default 1.
  writeDosLines("Scrawlmk.ctl", {"; a comment", "", "   ", "A; comment too", " ;BBSTYPE PCB14"});
  store.read();

  EXPECT_EQ(store.maxTime, 999);
  EXPECT_EQ(store.colorMonitor, 1);
  EXPECT_EQ(store.sysopFirstName, "ORLAN");
  EXPECT_EQ(store.sysopLastName, "VESKER");
  EXPECT_EQ(store.bbsName, "The Lamplight Den BBS");
  EXPECT_EQ(store.pauseCode, "@PAUSE@");
  EXPECT_EQ(store.bbsType, 1);
  EXPECT_EQ(store.statusLineOn, 1);
  EXPECT_EQ(store.color1Flag, 0);
  EXPECT_EQ(store.dosNetworkMode, 0);
  EXPECT_EQ(store.localDisplayOff, 0);
  EXPECT_EQ(store.useFossil, 0);
  EXPECT_EQ(store.lockedBaud, 0);
  EXPECT_EQ(store.dropFilePath, "");
  // Not the control file's to default.
  EXPECT_EQ(store.statusFore, 7);
  EXPECT_EQ(store.statusBack, 1);
  EXPECT_EQ(store.nodeNumber, 1);
  EXPECT_EQ(store.portBase[1], 0x2F8);
  EXPECT_FALSE(store.fossilPreset);
  // Lines that hold no key are no error, so nothing is shown and no bell sounds.
  EXPECT_TRUE(screenLines().empty());
  EXPECT_EQ(platformScreen().bells(), 0);
}

// One control file and the number it must give. `field` returns a long long so that a row can pack
// two fields into one value: `PORT2 2F8 3` is checked as 760 * 100 + 3 = 76003, address and IRQ
// together.
struct KeyCase {
  std::vector<std::string> lines;
  std::function<long long(const ControlStore&)> field;
  long long expected;
};

// A plain function instead of a lambda, because many rows of the table below look at this field.
long long bbsType(const ControlStore& s) { return s.bbsType; }

// Number keys do not reject bad input, they reduce it. Text that is no number gives 0, as `38400x`
// does, and a number too large keeps its low bits: STATFORE 300 becomes 300 - 256 = 44, MAXTIME
// 70000 becomes 4464, and PORT1 103F8 260 becomes 3F8 and 4. LOCKBAUD takes a `$` prefix for
// hexadecimal; the PORT address is hexadecimal without a prefix, and `$3F8` or `0x3E8` there gives
// 0.
TEST_F(ControlFileTest, NumberAndSwitchKeys) {
  // The two FOSSIL rows pack useFossil as the tens and fossilPreset as the units, so 10 is the
  // plain key and 11 the `xfossil` form that sets both. The row with a 300 character BBSNAME shows
  // that an overlong line does not spoil the COMPORT line after it.
  const KeyCase cases[] = {
      {{"bbstype quick"}, bbsType, 3},
      {{"BBSTYPE LOCAL", "COMPORT 4"}, [](const ControlStore& s) { return s.comPort; }, 4},
      {{"BBSTYPE PCB12"}, bbsType, 4},
      {{"BBSTYPE WWIV"}, bbsType, 5},
      {{"BBSTYPE PCB15"}, bbsType, 6},
      {{"BBSTYPE RBBS"}, bbsType, 7},
      {{"BBSTYPE PHOENIX"}, bbsType, 8},
      {{"BBSTYPE CallInfo"}, bbsType, 9},
      {{"BBSTYPE PCB14"}, bbsType, 10},
      {{"BBSTYPE WC30"}, bbsType, 11},
      {{"BBSTYPE DOORSYS"}, bbsType, 11},
      {{"BBSTYPE SPITFIRE"}, bbsType, 12},
      {{"BBSTYPE 2AM"}, bbsType, 13},
      {{"BBSTYPE TRIBBS extra words"}, bbsType, 14},
      {{"BBSTYPE\tQUICK"}, bbsType, 1},  // one unknown word, ignored
      {{"  ;X QUICK"}, bbsType, 1},
      {{"BBSTYPE QUICK", "BBSTYPE WWIV"}, bbsType, 5},  // the later line wins
      {{"STATUS off"}, [](const ControlStore& s) { return s.statusLineOn; }, 0},
      {{"STATUS OFF", "STATUS ON"}, [](const ControlStore& s) { return s.statusLineOn; }, 1},
      {{"FOSSIL"}, [](const ControlStore& s) { return s.useFossil * 10 + s.fossilPreset; }, 10},
      {{"xfossil"}, [](const ControlStore& s) { return s.useFossil * 10 + s.fossilPreset; }, 11},
      {{"LOCKBAUD 38400"}, [](const ControlStore& s) { return s.lockedBaud; }, 38400},
      {{"LOCKBAUD $9600"}, [](const ControlStore& s) { return s.lockedBaud; }, 0x9600},
      {{"LOCKBAUD 38400x"}, [](const ControlStore& s) { return s.lockedBaud; }, 0},
      {{"PORT2 2F8 3"}, [](const ControlStore& s) { return s.portBase[1] * 100 + s.portIrq[1]; }, 0x2F8 * 100 + 3},
      {{"port2 2f8"}, [](const ControlStore& s) { return s.portBase[1] * 100 + s.portIrq[1]; }, 0x2F8 * 100},
      {{"PORT4 2E8 5"}, [](const ControlStore& s) { return s.portBase[3] * 100 + s.portIrq[3]; }, 0x2E8 * 100 + 5},
      {{"PORT1 $3F8 4"}, [](const ControlStore& s) { return s.portBase[0]; }, 0},
      {{"PORT3 0x3E8 4"}, [](const ControlStore& s) { return s.portBase[2] * 100 + s.portIrq[2]; }, 4},
      {{"PORT1 103F8 260"}, [](const ControlStore& s) { return s.portBase[0] * 1000 + s.portIrq[0]; }, 0x3F8 * 1000 + 4},
      {{"STATFORE 300"}, [](const ControlStore& s) { return s.statusFore; }, 44},
      {{"STATBACK 4"}, [](const ControlStore& s) { return s.statusBack; }, 4},
      {{"STATBACK four"}, [](const ControlStore& s) { return s.statusBack; }, 0},
      {{"MAXTIME 60"}, [](const ControlStore& s) { return s.maxTime; }, 60},
      {{"MAXTIME 70000"}, [](const ControlStore& s) { return s.maxTime; }, 70000 % 65536},
      {{"MONO"}, [](const ControlStore& s) { return s.colorMonitor; }, 0},
      {{"MONO", "COLOR"}, [](const ControlStore& s) { return s.colorMonitor; }, 1},
      {{"COLOR1"}, [](const ControlStore& s) { return s.color1Flag; }, 1},
      {{"COMPORT 2"}, [](const ControlStore& s) { return s.comPort; }, 2},
      {{"COMPORT 1", "COMPORT 3"}, [](const ControlStore& s) { return s.comPort; }, 3},
      {{"COMPORT 2\x1a", "COMPORT 3"}, [](const ControlStore& s) { return s.comPort; }, 2},  // Ctrl-Z ends the file
      {{"BBSNAME " + std::string(300, 'x'), "COMPORT 2"}, [](const ControlStore& s) { return s.comPort; }, 2},
      {{"CHARSET utf8"}, [](const ControlStore& s) { return s.callerCharset; }, callerCharsetUtf8},
      {{"CHARSET UTF-8"}, [](const ControlStore& s) { return s.callerCharset; }, callerCharsetUtf8},
      {{"CHARSET Auto"}, [](const ControlStore& s) { return s.callerCharset; }, callerCharsetAuto},
      {{"CHARSET AUTO", "CHARSET CP437"}, [](const ControlStore& s) { return s.callerCharset; }, callerCharsetCp437},
      {{"LETTERS"}, [](const ControlStore& s) { return s.keepLetters; }, 1},
      {{"COMPORT 2"}, [](const ControlStore& s) { return s.keepLetters; }, 0},
  };
  for (const KeyCase& c : cases) {
    // A fresh store for each row. read() does not default every field, the status colours for
    // instance, so a STATFORE from one row would still be there in the next.
    store = ControlStore{};
    writeDosLines("Scrawlmk.ctl", c.lines);
    store.read();
    EXPECT_EQ(c.field(store), c.expected) << c.lines.front();
  }
}

// One control line and the text it must give. `field` returns a std::string, so the fixed-length
// fields and the echo strings are compared in the same way.
struct TextCase {
  std::string line;
  std::function<std::string(const ControlStore&)> field;
  std::string expected;
};

// The fixed-length fields cut silently: 30 characters for the sysop's first name, 70 for the BBS
// name, 80 for the pause code. The inbound path of 15 + 120 = 135 characters comes back whole. A
// key without a value empties the field, so a bare `BBSNAME` gives "" and not the default name.
TEST_F(ControlFileTest, TextKeysTakeTheRestOfTheLineAsWritten) {
  const TextCase cases[] = {
      {"BBSNAME   My   Board  ", [](const ControlStore& s) { return s.bbsName.str(); }, "My   Board"},
      {"bbsname the Board", [](const ControlStore& s) { return s.bbsName.str(); }, "the Board"},
      {"SYSOPFIRST " + std::string(40, 'n'), [](const ControlStore& s) { return s.sysopFirstName.str(); },
       std::string(30, 'n')},
      {"SYSOPLAST van Dyke", [](const ControlStore& s) { return s.sysopLastName.str(); }, "van Dyke"},
      {"BBSNAME " + std::string(90, 'b'), [](const ControlStore& s) { return s.bbsName.str(); }, std::string(70, 'b')},
      {"PAUSECODE " + std::string(100, 'p'), [](const ControlStore& s) { return s.pauseCode.str(); },
       std::string(80, 'p')},
      {"PAUSECODE <Press a key>", [](const ControlStore& s) { return s.pauseCode.str(); }, "<Press a key>"},
      {"BBSNAME", [](const ControlStore& s) { return s.bbsName.str(); }, ""},
      // The echo keys: the tag and the addresses are words, the password,
      // the paths and the origin keep their case and their length.
      {"echoarea wall_Echo", [](const ControlStore& s) { return s.echo.area; }, "WALL_ECHO"},
      {"ECHOADDRESS 21:1/100.1 extra", [](const ControlStore& s) { return s.echo.address; }, "21:1/100.1"},
      {"ECHOPASSWORD  SeCret ", [](const ControlStore& s) { return s.echo.password; }, "SeCret"},
      {"ECHOINBOUND /var/spool/Ftn/" + std::string(120, 'i'), [](const ControlStore& s) { return s.echo.inbound; },
       "/var/spool/Ftn/" + std::string(120, 'i')},
      {"ECHOORIGIN The Den, Harbour Town", [](const ControlStore& s) { return s.echo.origin; },
       "The Den, Harbour Town"},
      {"ECHOLIMIT 5", [](const ControlStore& s) { return s.echo.limit; }, "5"},
      {"BBSNAME x", [](const ControlStore& s) { return s.echo.area + s.echo.limit + s.echo.uplink; }, ""},
  };
  for (const TextCase& c : cases) {
    // The last row expects empty echo fields, so it must not start with what the echo rows before
    // it stored.
    store = ControlStore{};
    writeDosLines("Scrawlmk.ctl", {c.line});
    store.read();
    EXPECT_EQ(c.field(store), c.expected) << c.line;
  }
}

// No Scrawlmk.ctl is written, so read() has to go on to the second name. The clock still at 0
// shows that this costs no wait, unlike the end through configError.
TEST_F(ControlFileTest, FallsBackToLintelCtlWithoutAMessage) {
  writeDosLines("lintel.ctl", {"BBSTYPE RBBS"});
  store.read();
  EXPECT_EQ(store.bbsType, 7);
  EXPECT_TRUE(screenLines().empty());
  EXPECT_EQ(clock.monotonicMs(), 0u);
}

// With both files present the two values tell them apart: 5 comes from Scrawlmk.ctl, 7 would mean
// that lintel.ctl was read or had overwritten it.
TEST_F(ControlFileTest, TheNamedFileWinsOverLintelCtl) {
  writeDosLines("lintel.ctl", {"BBSTYPE RBBS"});
  writeDosLines("Scrawlmk.ctl", {"BBSTYPE WWIV"});
  store.read();
  EXPECT_EQ(store.bbsType, 5);
}

// The name asked for is `Scrawlmk.ctl`. On a case-sensitive file system a plain open would miss
// the upper-case file, and with no lintel.ctl here the door would end.
TEST_F(ControlFileTest, NameIsFoundWhateverItsCaseOnDisk) {
  writeDosLines("SCRAWLMK.CTL", {"BBSTYPE WWIV"});
  store.read();
  EXPECT_EQ(store.bbsType, 5);
}

// The order inside read() is defaults, command line, control file, local switch. Defaults have to
// come first: lockedBaud is defaulted to 0, and applied any later that would wipe out the 9600 of
// /B. The local switch has to come last, or BBSTYPE PCB14 would leave bbsType at 10.
TEST_F(ControlFileTest, CommandLineComesBeforeTheFileAndLocalSwitchAfterIt) {
  platformSetArguments(std::vector<std::string>{"/C1", "/B9600", "/L", "/N4", "/pnode4"});
  writeDosLines("Scrawlmk.ctl", {"COMPORT 2", "BBSTYPE PCB14"});
  store.read();
  EXPECT_EQ(store.comPort, 2);        // the file overrides /C
  EXPECT_EQ(store.lockedBaud, 9600);  // no LOCKBAUD in the file
  EXPECT_EQ(store.bbsType, 1);        // /L overrides BBSTYPE
  EXPECT_EQ(store.nodeNumber, 4);
  // The path given with /p is put in upper case and gets a closing backslash, so a file name can
  // be added to it directly.
  EXPECT_EQ(store.dropFilePath, "NODE4\\");
}

// The counterpart of the test before it: /B only holds while the file has no LOCKBAUD line.
TEST_F(ControlFileTest, LockbaudInTheFileOverridesB) {
  platformSetArguments(std::vector<std::string>{"/B9600"});
  writeDosLines("Scrawlmk.ctl", {"LOCKBAUD 19200"});
  store.read();
  EXPECT_EQ(store.lockedBaud, 19200);
}

// The text after /M goes between the base name and the extension, so /m1 asks for Scrawlmk1.ctl.
// Both files exist, and 7 rather than 5 shows which one was read.
TEST_F(ControlFileTest, SuffixSwitchSelectsAnotherControlFile) {
  platformSetArguments(std::vector<std::string>{"/m1"});
  writeDosLines("Scrawlmk.ctl", {"BBSTYPE WWIV"});
  writeDosLines("Scrawlmk1.ctl", {"BBSTYPE RBBS"});
  store.read();
  EXPECT_EQ(store.bbsType, 7);
}

// Standard error names the directory, for a door started in the wrong one.
TEST_F(ControlFileTest, MissingControlFileEndsWithCode104) {
  // read() does not return here, so reportAtExit() must be called first for the screen to be
  // reported when the process ends. The expected text is therefore standard error's own message
  // followed by that screen report.
  EXPECT_EXIT(
      {
        reportAtExit();
        store.read();
      },
      ::testing::ExitedWithCode(104),
      scratchPattern("Configuration file, Scrawlmk.ctl, is missing!: looked in @DIR@ for Scrawlmk.ctl and "
                     "lintel.ctl\n") +
          screenPattern({"ERROR: Configuration file, Scrawlmk.ctl, is missing!"}, 4, 2000));
}

TEST_F(ControlFileTest, MissingFileMessageNamesTheSuffixedName) {
  platformSetArguments(std::vector<std::string>{"/M2"});
  // The plain control file is there on purpose: a suffix that finds no file must not fall back to
  // it, or the door would run with another setup than the one asked for.
  writeDosLines("Scrawlmk.ctl", {"BBSTYPE WWIV"});
  EXPECT_EXIT(
      {
        reportAtExit();
        store.read();
      },
      ::testing::ExitedWithCode(104),
      screenPattern({"ERROR: Configuration file, Scrawlmk2.ctl, is missing!"}, 4, 2000));
}

TEST_F(ControlFileTest, UnixLineEndsEndLinesToo) {
  // As a Linux editor saves it: LF line ends, no Ctrl-Z; a CR LF line among
  // them is still one line.
  writeFile("Scrawlmk.ctl", "; edited on Linux\nBBSTYPE QUICK\nBBSNAME  My Board \n\nSTATUS OFF\r\nCOMPORT 2\n");
  store.read();
  EXPECT_EQ(store.bbsType, 3);
  EXPECT_EQ(store.bbsName, "My Board");
  EXPECT_EQ(store.statusLineOn, 0);
  EXPECT_EQ(store.comPort, 2);
}

// The local screen keeps its one line; standard error names the key, the
// value as written, the line and the file, and the end is exit code 78.
TEST_F(ControlFileTest, BadValueEndsAtThatLineNamingKeyValueLineAndFile) {
  // `named` is only the start of the message; the pattern lets the rest of that line be anything.
  // The key is reported in upper case however it was typed, the value as written and only its
  // first word, so `uft8 ; typo` is named as `uft8`. A missing value is told as `(no value)`.
  const struct {
    std::string line;
    std::string named;
  } cases[] = {
      {"BBSTYPE DoorSyss", "BBSTYPE DoorSyss in line 2 of @DIR@/Scrawlmk.ctl (BBSTYPE takes LOCAL, QUICK, PCB12, WWIV, PCB15, RBBS, PHOENIX, CALLINFO, PCB14, "
                               "WC30, DOORSYS, SPITFIRE, 2AM, TRIBBS or DOOR32)"},
      {"BBSTYPE", "BBSTYPE (no value) in line 2 of"},
      {"STATUS YES", "STATUS YES in line 2 of @DIR@/Scrawlmk.ctl (STATUS takes ON or OFF)"},
      {"status", "STATUS (no value) in line 2"},
      {"charset uft8 ; typo", "CHARSET uft8 in line 2 of @DIR@/Scrawlmk.ctl (CHARSET takes CP437, UTF8 or AUTO)"},
  };
  for (const auto& c : cases) {
    // The same with LF line ends: the bad line is still the second.
    for (const bool dosLines : {false, true}) {
      if (dosLines) {
        writeDosLines("Scrawlmk.ctl", {"BBSNAME First", c.line, "BBSNAME Second"});
      } else {
        writeFile("Scrawlmk.ctl", "BBSNAME First\n" + c.line + "\nBBSNAME Second\n");
      }
      // The report at exit reads the store in the child. `bbsName=First` proves two things: the
      // line above the bad one was applied, and the line below it was not.
      EXPECT_EXIT(
          {
            reportAtExit([this] { return "bbsName=" + store.bbsName.str(); });
            store.read();
          },
          ::testing::ExitedWithCode(exitConfigurationError),
          "Invalid parameter: " + scratchPattern(c.named) + ".*\n" +
              screenPattern({"ERROR: Invalid parameter"}, 4, 2000) + " bbsName=First\n")
          << c.line;
    }
  }
}

// A key the door does not know is told once, with its line, and passed
// over; the keys around it still count, and so does one after it that is
// bad.
TEST_F(ControlFileTest, UnknownKeyIsReportedWithItsLineAndIgnored) {
  writeDosLines("Scrawlmk.ctl", {"; setup", "MAXTIEM 5", "MAXTIME 7", "BBSTYPE BOGUS"});
  EXPECT_EXIT(
      {
        reportAtExit([this] { return "maxTime=" + std::to_string(store.maxTime); });
        store.read();
      },
      ::testing::ExitedWithCode(exitConfigurationError),
      "^" + scratchPattern("scrawlmark: MAXTIEM in line 2 of @DIR@/Scrawlmk.ctl is not a key the door knows; the line "
                           "is ignored\nscrawlmark: Invalid parameter: BBSTYPE BOGUS in line 4 of @DIR@/Scrawlmk.ctl ") +
          ".*\n.* maxTime=7\n$");
  writeDosLines("Scrawlmk.ctl", {"MAXTIEM 5", "MAXTIME 7"});
  // This file has no bad value, so read() returns and can run in the test process. Capture starts
  // just before it, and the comparison is exact: one report, nothing else.
  testing::internal::CaptureStderr();
  store.read();
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "scrawlmark: MAXTIEM in line 1 of " + (scratch / "Scrawlmk.ctl").string() +
                " is not a key the door knows; the line is ignored\n");
  EXPECT_EQ(store.maxTime, 7);
  EXPECT_TRUE(screenLines().empty());
}

// judgeControlLine() returns nothing for a line that is in order, comments included, and a
// description for one that is not. It touches no store. The tab row is the same line that leaves
// bbsType at 1 in the table of number keys: only spaces part words, so the tab belongs to the key
// and the key is unknown.
TEST_F(ControlFileTest, LinesAreJudgedWithoutBeingApplied) {
  const struct {
    std::string line;
    bool problem;
    bool unknownKey;
    std::string key, value;
  } cases[] = {
      {"BBSTYPE doorsys", false, false, "", ""},
      {"  bbstype   Bogus  extra", true, false, "BBSTYPE", "Bogus"},
      {"STATUS off", false, false, "", ""},
      {"CHARSET utf-8", false, false, "", ""},
      {"CHARSET", true, false, "CHARSET", ""},
      {"MaxTiem 5", true, true, "MAXTIEM", ""},
      {"BBSTYPE\tQUICK", true, true, "BBSTYPE\tQUICK", ""},
      {"; MAXTIEM 5", false, false, "", ""},
      {"MAXTIME nonsense", false, false, "", ""},  // a bad number is 0, as always
  };
  for (const auto& c : cases) {
    const std::optional<ControlLineProblem> p = judgeControlLine(c.line);
    // ASSERT and not EXPECT, because the lines below dereference the optional.
    ASSERT_EQ(p.has_value(), c.problem) << c.line;
    if (!p) continue;
    EXPECT_EQ(p->unknownKey, c.unknownKey) << c.line;
    EXPECT_EQ(p->key, c.key) << c.line;
    EXPECT_EQ(p->value, c.value) << c.line;
    // The list of accepted values is filled exactly when the key is known. For an unknown key
    // there is nothing to list, and its value stays empty even if one was written, as in `MaxTiem
    // 5`.
    EXPECT_EQ(p->expected.empty(), c.unknownKey) << c.line;
  }
}

// The error log is taken before any other line is judged: the report of a
// line above the ERRORLOG line reaches it. Without one in the control file
// SCRAWLMARK_ERRORLOG names it.
TEST_F(ControlFileTest, TheErrorLogIsKnownBeforeAnyLineIsJudged) {
  // Reads a whole log. A file that does not exist gives an empty string, which is what the check
  // on env.log relies on when nothing has been written there.
  const auto logged = [this](const char* name) {
    std::ifstream log(scratch / name);
    return std::string((std::istreambuf_iterator<char>(log)), {});
  };
  // Both logs are named for the first read, so the checks show which one wins: the report must be
  // in door.log and env.log must stay empty.
  setenv("SCRAWLMARK_ERRORLOG", (scratch / "env.log").c_str(), 1);
  writeDosLines("Scrawlmk.ctl", {"MAXTIEM 5", "ERRORLOG door.log"});
  store.read();
  EXPECT_NE(logged("door.log").find("scrawlmark: MAXTIEM in line 1 of"), std::string::npos) << logged("door.log");
  EXPECT_EQ(logged("env.log"), "");
  // No ERRORLOG line this time, so the report has to go to the file from the environment. `COLOUR`
  // serves as the unknown key; the key the door knows is COLOR.
  writeDosLines("Scrawlmk.ctl", {"COLOUR"});
  store.read();
  // The environment belongs to the whole process, so the variable must be gone before later tests
  // run.
  unsetenv("SCRAWLMARK_ERRORLOG");
  EXPECT_NE(logged("env.log").find("scrawlmark: COLOUR in line 1 of"), std::string::npos) << logged("env.log");
}

// The code 9 is unlike the codes the other tests expect, so it shows that configError() ends with
// the code it was given. The cursor is read by the exit report, after all output has been made.
TEST_F(ControlFileTest, ConfigErrorShowsTheMessageBetweenBeepsWaitsAndEndsWithItsCode) {
  // The two last beeps come after the line end: the cursor waits on the next row.
  EXPECT_EXIT(
      {
        reportAtExit([] {
          return "cursor " + std::to_string(platformScreen().cursorRow()) + "," +
                 std::to_string(platformScreen().cursorColumn());
        });
        configError("Something is wrong", {}, 9);
      },
      ::testing::ExitedWithCode(9), screenPattern({"ERROR: Something is wrong"}, 4, 2000) + " cursor 2,1\n");
}
}  // namespace

// The path here has 9 + 90 + 15 = 114 characters. `EXPORT json` has no path and adds nothing,
// which is why four EXPORT lines give three exports.
TEST_F(ControlFileTest, EachExportLineAddsOneExportWithItsPathAsWritten) {
  const std::string longPath = "/srv/www/" + std::string(90, 'p') + "/Wall Page.html";
  // An entry left from before must be dropped: if read() only appended, the size would be 4 and
  // index 0 would be OLD.
  store.exports = {{"OLD", "from an earlier read"}};
  writeDosLines("Scrawlmk.ctl", {"EXPORT html /var/www/Wall.html", "export   Ansi   My Walls/wall.ans  ",
                                 "EXPORT json", "EXPORT text " + longPath, "BBSNAME Later Key"});
  store.read();
  // Stops the test if the count is wrong, as the checks below index the vector.
  ASSERT_EQ(store.exports.size(), 3u);
  EXPECT_EQ(store.exports[0].format, "HTML");
  EXPECT_EQ(store.exports[0].path, "/var/www/Wall.html");
  // Spaces inside the path stay, those around it go, the case stays.
  EXPECT_EQ(store.exports[1].format, "ANSI");
  EXPECT_EQ(store.exports[1].path, "My Walls/wall.ans");
  // A path is not cut to a word's 80 characters.
  EXPECT_EQ(store.exports[2].path, longPath);
  EXPECT_EQ(store.bbsName, "Later Key");
}

TEST_F(ControlFileTest, TheSysopsCommandsReadTheNameAndExportsWithoutStoppingAtABadValue) {
  Text<70> name;
  std::vector<ExportLine> exports;
  EXPECT_FALSE(readSysopSettings("Scrawlmk.ctl", name, exports));
  EXPECT_EQ(name, "The Lamplight Den BBS");
  writeDosLines("lintel.ctl", {"BBSTYPE NOSUCH", "BBSNAME Harbour Light", "EXPORT html wall.html"});
  EXPECT_TRUE(readSysopSettings("Scrawlmk.ctl", name, exports));
  EXPECT_EQ(name, "Harbour Light");
  ASSERT_EQ(exports.size(), 1u);
  EXPECT_EQ(exports[0].path, "wall.html");
}

namespace {
TEST_F(ControlFileTest, DemoControlFileNamesEveryKeyAndKeepsTheDemosOwnSettings) {
  // Opened in binary mode so that the CR at each line end is kept; the search below looks for it
  // after a key that has no value.
  std::ifstream in(std::string(SCRAWLMARK_DEMO_DIR) + "/Scrawlmk.ctl", std::ios::binary);
  const std::string demo((std::istreambuf_iterator<char>(in)), {});
  // A wrong directory would give an empty string, and this stops the test before it reports every
  // key as missing.
  ASSERT_FALSE(demo.empty());
  for (std::string_view key : controlFileKeys()) {
    // Each key stands at the start of a line, in force or commented out.
    const std::string line = "\n" + std::string(key);
    // npos is the largest size_t, so the smaller of two results is a real position if either
    // search succeeded. The space or CR after the key is needed because one key can begin another:
    // without it `COLOR1` would pass for `COLOR`.
    const std::size_t at = std::min(demo.find(line + " "), demo.find(line + "\r"));
    // A commented-out key counts only with the semicolon directly in front of it and at the start
    // of the line.
    const std::size_t commented = std::min(demo.find("\n;" + std::string(key) + " "),
                                           demo.find("\n;" + std::string(key) + "\r"));
    EXPECT_TRUE(at != std::string::npos || commented != std::string::npos) << key << " is not in the demo";
  }
  // What stands in force is the demo's own session: local, a status line,
  // an hour, code page 437, no FOSSIL, no limit on a quiet caller.
  writeFile("Scrawlmk.ctl", demo);
  // The demo's bytes were copied unchanged to the scratch directory, so this read also shows that
  // the shipped file has no value that ends the door.
  store.read();
  EXPECT_EQ(store.bbsType, 1);
  EXPECT_EQ(store.statusLineOn, 1);
  EXPECT_EQ(store.maxTime, 60);
  EXPECT_EQ(store.callerCharset, callerCharsetCp437);
  EXPECT_EQ(store.useFossil, 0);
  EXPECT_EQ(store.inactivityMinutes, 0);
  EXPECT_EQ(store.keepLetters, 0);
  EXPECT_EQ(store.colorMonitor, 1);
}
}  // namespace
