/*
 * Makes a new door directory from contents built into the program. One list of names and contents
 * drives both the search for existing files and the writing, so a file added to the list is
 * covered by both. The search is finished before the directory is made, and files written before a
 * failure are deleted again.
 */
#include "wall/door_directory.h"

#include <vector>

#include "platform/files/dos_file.h"
#include "platform/host/program_end.h"
#include "wall/wall_file.h"

// Made from data/Scrawlmk.ctl and demo/ansi.dat at build time.
extern const std::string_view initControlFile;
extern const std::string_view initScreenFile;

namespace {
struct DoorFile {
  const char* name;
  std::string content;
};

std::vector<DoorFile> doorFiles() {
  std::string emptyWall;
  // The wall starts as bare line ends, one CR LF for each wall line: 13 lines make 26 bytes.
  for (int i = 0; i < wallLines; ++i) emptyWall += "\r\n";
  return {{"Scrawlmk.ctl", std::string(initControlFile)},
          {"ansi.dat", std::string(initScreenFile)},
          {wallFileName, emptyWall},
          {wallLogName, ""}};
}

std::string joined(std::string_view dir, std::string_view name) {
  std::string path(dir);
  // "door" and "door/" both give "door/ansi.dat"; an empty dir gives the bare name, relative to
  // the current directory.
  if (!path.empty() && path.back() != '/') path += '/';
  return path + std::string(name);
}

// created tells whether the file is ours, to take back on a failure.
uint16_t writeNew(const std::string& path, const std::string& content, bool& created) {
  DosFile f;
  uint16_t err = f.createNew(path);
  // Noted before the write, so a file that was created but failed in write or sync is still known
  // to be ours.
  created = err == dosOk;
  if (err == dosOk) err = f.write(content);
  if (err == dosOk) err = f.sync();
  // The file is closed even after a failed write, but the earlier error is the one returned; a
  // close error counts only when all else went well.
  const uint16_t closed = f.isOpen() ? f.close() : dosOk;
  return err != dosOk ? err : closed;
}
}  // namespace

int initDoorDirectory(std::string_view dir, std::string& message) {
  const std::vector<DoorFile> files = doorFiles();
  std::string present;
  for (const DoorFile& file : files) {
    const std::string path = joined(dir, file.name);
    // The loop goes on after a hit so that the message can name all the files found.
    if (dosEntryKind(path) == DosEntryKind::missing) continue;
    present += (present.empty() ? "" : ", ") + dosHostPath(path);
  }
  if (!present.empty()) {
    message = "a door directory is already there (" + present + "); nothing was changed";
    return initRefused;
  }
  if (const uint16_t err = dosMakeDirectory(dir); err != dosOk) {
    message = std::string(platformDosErrorText(err)) + " (" + std::string(dir) + ")";
    return err;
  }
  std::vector<std::string> written;
  for (const DoorFile& file : files) {
    const std::string path = joined(dir, file.name);
    bool created = false;
    if (const uint16_t err = writeNew(path, file.content, created); err != dosOk) {
      // The failing file is not in written yet, so it is deleted separately. If createNew itself
      // failed, created is false and whatever has that name is left alone.
      if (created) dosDelete(path);
      for (const std::string& done : written) dosDelete(done);
      message = std::string(platformDosErrorText(err)) + " (" + path + "); nothing was left behind";
      return err;
    }
    written.push_back(path);
  }
  message = "made a door directory in " + std::string(dir) +
            ": Scrawlmk.ctl (set BBSTYPE, BBSNAME and the sysop's names), ansi.dat, scrawlmk.dat, scrawlmk.log";
  return 0;
}
