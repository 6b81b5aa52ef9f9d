// The control file: the input is the file's bytes.
//
// A control file ends the door on purpose at a line whose key takes one of
// a few words and has another (the error message, then exit code 0); the
// door reads nothing after it. So before the file is handed to
// readControlFile, its lines are read with the door's own line reader and
// word helpers, and when one of them would end the door the file is cut
// before it: the door then reads everything it would have read. A new key
// that ends the door on a bad word must be added to haltingKeys, or this
// target reports its first such input as a finding.
#include <algorithm>
#include <vector>

#include "door/startup.h"
#include "fuzz_support.h"

namespace {
struct HaltingKey {
  std::string_view key;
  std::vector<std::string_view> words;  // the values that do not end the door
};

const HaltingKey haltingKeys[] = {
    {"BBSTYPE", {"LOCAL", "QUICK", "PCB12", "WWIV", "PCB15", "RBBS", "PHOENIX", "CALLINFO", "PCB14", "WC30",
                 "DOORSYS", "SPITFIRE", "2AM", "TRIBBS"}},
    {"STATUS", {"ON", "OFF"}},
    {"CHARSET", {"CP437", "UTF8", "UTF-8", "AUTO"}},
};

bool endsTheDoor(const std::string& line) {
  if (countWords(line) == 0) return false;
  const std::string key = getWord(line, 1);
  for (const HaltingKey& h : haltingKeys) {
    if (h.key == key) return std::find(h.words.begin(), h.words.end(), getWord(line, 2)) == h.words.end();
  }
  return false;
}

// The lines before the first one that would end the door, as a DOS text
// file, when there is such a line; the input itself otherwise.
std::string readableControlFile(std::string_view input) {
  fuzzWriteFile("Scrawlmk.ctl", input);
  DosFile f;
  if (f.openRead("Scrawlmk.ctl") != dosOk) std::abort();
  std::string kept;
  while (!f.atEof()) {
    std::string line;
    if (f.readLine(line, DosFile::LineEnds::dosOrUnix) != dosOk) std::abort();
    if (endsTheDoor(line)) return kept;
    kept += line + "\r\n";
  }
  return std::string(input);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzPrepare();
  fuzzWriteFile("Scrawlmk.ctl", readableControlFile(fuzzBytes(data, size)));
  ControlFields fields = doorControlFields();
  readControlFile("Scrawlmk.ctl", fields);
  FUZZ_CHECK(door.statusLineOn <= 1);
  FUZZ_CHECK(door.bbsType >= 1 && door.bbsType <= 14 && door.bbsType != 2);
  FUZZ_CHECK(door.useFossil <= 1 && door.colorMonitor <= 1 && door.color1Flag <= 1);
  FUZZ_CHECK(door.callerCharset <= callerCharsetAuto && door.keepLetters <= 1);
  FUZZ_CHECK(!door.fossilPreset || door.useFossil == 1);
  return 0;
}
