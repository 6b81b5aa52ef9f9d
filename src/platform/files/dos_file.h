#pragma once
// Files under DOS names. A DOS name maps to a host path: a backslash is a
// path separator, a leading drive letter ("C:") is dropped, and when the name
// does not exist exactly, each component is matched case-insensitively (BBS
// software on Linux writes door.sys or DOOR.SYS; the command line upper-cases
// paths). New files are created under the name as given.
//
// Every operation returns a DOS error number (0 for success), so that the
// door can handle the errors it expects and pass the others to
// platformRunError.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// DOS error numbers.
constexpr uint16_t dosOk = 0;
constexpr uint16_t dosFileNotFound = 2;
constexpr uint16_t dosPathNotFound = 3;
constexpr uint16_t dosTooManyOpenFiles = 4;
constexpr uint16_t dosAccessDenied = 5;
constexpr uint16_t dosInvalidHandle = 6;
// Another process holds the lock asked for (tryLockExclusive), and the
// error of a lock that could not be had in time.
constexpr uint16_t dosLockViolation = 33;
// A new file could not be made: something stands under its name.
constexpr uint16_t dosFileExists = 80;
constexpr uint16_t dosReadFault = 100;
constexpr uint16_t dosWriteFault = 101;
constexpr uint16_t dosFileNotOpen = 103;

// Maps a DOS name to the host path to use: the existing file or directory
// when one matches (exactly or case-insensitively, component by component),
// else the name as given with its separators converted.
std::string dosHostPath(std::string_view dosName);

// Maps a host errno value to a DOS error number.
uint16_t dosErrorFromErrno(int err);

uint16_t dosDelete(std::string_view dosName);
// What stands under a name (found as dosHostPath finds it), never following
// a link: a link, a FIFO, a device or a directory is "other".
enum class DosEntryKind : uint8_t { missing, regular, other };
// mode, when given, gets the permission bits of a regular file.
DosEntryKind dosEntryKind(std::string_view dosName, uint32_t* mode = nullptr);
// The same by host path, exactly as given.
DosEntryKind dosHostEntryKind(const std::string& hostPath, uint32_t* mode = nullptr);
// Deletes exactly the file that createNew would make under the name (no
// caseless match of the name itself); a missing file is fine.
uint16_t dosDeleteNew(std::string_view dosName);
// Creates a directory (and its missing parents); one that exists is fine.
uint16_t dosMakeDirectory(std::string_view dosName);
// Renames, replacing an existing file of the new name in one step, and
// makes the new name durable on disk.
uint16_t dosRename(std::string_view fromDosName, std::string_view toDosName);

// The door's directory is shared ground: someone who may write it can put
// links there. A file reached through links is used only when every link on
// the way belongs to the door's user, to root, or to the owner of the
// directory that holds the link (only they could have put it there); the
// host path of the file itself, with no link left in it, comes back in
// hostPath. Otherwise the result is access denied and why says which link
// was refused (or file not found when the file does not exist).
uint16_t dosTrustedHostPath(std::string_view dosName, std::string& hostPath, std::string& why);
// The same for a file that is written there, made when it is missing: its
// directory is found by the same rule, and a missing file itself is fine.
uint16_t dosTrustedNewHostPath(std::string_view dosName, std::string& hostPath, std::string& why);
// Whether two host paths name one file: the same file when both exist, or,
// while one is still missing, the same directory and the same name in any
// case (as the door finds its own files whatever their case).
bool dosHostSameFile(const std::string& a, const std::string& b);
// Where the door looks, for the reports that must name it: the current
// directory, the host path a DOS name stands for made absolute, and that of
// the directory that holds it.
std::string dosCurrentDirectory();
std::string dosAbsoluteHostPath(std::string_view dosName);
std::string dosAbsoluteDirectory(std::string_view dosName);
// Why an open of a DOS name failed with err, naming the place: "no file
// /door/DOOR.SYS", "no directory /door/logs", "/door/x is not a regular
// file ...".
std::string dosOpenProblem(uint16_t err, std::string_view dosName);
// Whether this user may write what stands at a host path, file or
// directory, asked without opening it (a FIFO cannot hold the question):
// "" or why not.
std::string dosWriteProblem(const std::string& hostPath);
// Changes the current directory (the sysop's --dir); "" or why not.
std::string dosChangeDirectory(std::string_view path);
// The directory part of a host path ("" for the current directory), and a
// name in a directory.
std::string dosHostDirectory(const std::string& hostPath);
std::string dosHostJoin(const std::string& directory, std::string_view name);
// Deleting and renaming by host path, exactly as given (no case-insensitive
// look-up): for files whose place is already known, by the rules above (so
// with no link anywhere in the path, as the opens below).
uint16_t dosDeleteHost(const std::string& hostPath);
uint16_t dosRenameHost(const std::string& fromHostPath, const std::string& toHostPath);

// The most a text read takes without a line end before it counts the file
// as ended (see readLine).
constexpr std::size_t dosLongestUnendedLine = std::size_t{1} << 20;

class DosFile {
 public:
  DosFile() = default;
  ~DosFile();
  DosFile(const DosFile&) = delete;
  DosFile& operator=(const DosFile&) = delete;
  DosFile(DosFile&& other) noexcept;
  DosFile& operator=(DosFile&& other) noexcept;

  // Opens an existing file for reading from its start.
  uint16_t openRead(std::string_view dosName);
  // Opens an existing file for writing at its end; a Ctrl-Z that ends the
  // file is replaced by what is written.
  uint16_t openAppend(std::string_view dosName);
  // Opens an existing file for writing at its end, changing nothing yet: a
  // Ctrl-Z that ends it stays (until dropTrailingCtrlZ). Tells whether the
  // file can be written without touching it.
  uint16_t openAppendUnchanged(std::string_view dosName);
  // Looks again for a Ctrl-Z at the end of a file open for appending (after
  // taking a lock, another process may have changed the end).
  uint16_t dropTrailingCtrlZ();
  // Creates the file, or empties it when it exists, for writing.
  uint16_t create(std::string_view dosName);
  // Creates a new file for writing under exactly the name given (its
  // directory found as dosHostPath finds it), failing with access denied
  // when anything, a link included, already stands there: in a directory
  // others can write, nothing can make this open another file.
  uint16_t createNew(std::string_view dosName);

  // The same by host path, exactly as given, for paths such as
  // dosTrustedHostPath makes: never through a link anywhere in the path
  // (one found there is refused with access denied; on a kernel without
  // the means to check every part, the last part is still checked). Every
  // open of this class refuses what is not a regular file (a FIFO, a
  // device, a directory) with access denied, and never waits for one to
  // open.
  uint16_t openReadHost(const std::string& hostPath);
  // For appending, the file left as it is (a Ctrl-Z at its end stays until
  // dropTrailingCtrlZ).
  uint16_t openAppendHost(const std::string& hostPath);
  // For appending only, made when it is missing.
  uint16_t openAppendOrCreateHost(const std::string& hostPath);
  // Creates a new file; fails when the name exists in any form (a stale
  // file, a link), so that nothing but a fresh file is ever written.
  uint16_t createExclusiveHost(const std::string& hostPath);
  // Opens a file that only carries a lock, creating it when missing.
  uint16_t openLockHost(const std::string& hostPath);

  bool isOpen() const { return fd_ >= 0; }
  const std::string& hostPath() const { return path_; }

  // Which bytes end a text line: CR (with a LF right after it) only, or a
  // lone LF as well, for files that may have been saved on Linux.
  enum class LineEnds : uint8_t { dos, dosOrUnix };

  // Text reading by the DOS rules: a line ends at CR (a LF right after it is
  // skipped), and at a lone LF only with LineEnds::dosOrUnix; a Ctrl-Z ends
  // the file; a line longer than 255 characters keeps its first 255 and the
  // rest is skipped; past the end every line reads as empty. A file that
  // gives dosLongestUnendedLine bytes without a line end (CR or LF) ends
  // there: a device or a huge sparse file must not keep the door reading.
  uint16_t readLine(std::string& line, LineEnds ends = LineEnds::dos);
  // Text reading of one byte: got is false at the end of the file or at a
  // Ctrl-Z.
  uint16_t readChar(uint8_t& byte, bool& got) {
    // A screen file is read a byte at a time: the common case, a byte in
    // the buffer that is not the Ctrl-Z that ends a text, is inline.
    if (fd_ >= 0 && !eof_ && rpos_ < rbuf_.size() && rbuf_[rpos_] != '\x1a' &&
        sinceLineEnd_ < dosLongestUnendedLine) {
      const char c = rbuf_[rpos_++];
      sinceLineEnd_ = (c == '\r' || c == '\n') ? 0 : sinceLineEnd_ + 1;
      byte = static_cast<uint8_t>(c);
      got = true;
      return dosOk;
    }
    return readCharSlowly(byte, got);
  }
  // Text reading of a run: the bytes readChar would give one by one, up to
  // and including the next LF (and no further than the read buffer holds),
  // as a view that stays valid until the next read; empty at the end of the
  // file or at a Ctrl-Z.
  uint16_t readTextRun(std::string_view& run);
  // The last count lines of the file, oldest first, as readLine
  // (LineEnds::dos) would give them reading the file from its start to its
  // end (fewer when it has fewer), without reading every line: the file
  // goes by in large blocks, looked at only for the Ctrl-Z that ends it and
  // for a mebibyte without a line end, and the lines are then found from
  // that end back. Afterwards the file reads as ended.
  uint16_t readLastLines(std::size_t count, std::vector<std::string>& lines);
  // True once the end of the file (or a Ctrl-Z) has been reached.
  bool atEof() const { return eof_; }
  // Binary reading: reads up to size bytes; got tells how many came.
  uint16_t readBlock(void* data, std::size_t size, std::size_t& got);

  uint16_t write(std::string_view bytes);
  // Writes the text and CR LF.
  uint16_t writeLine(std::string_view text);
  // Hands buffered output to the host.
  uint16_t flush();
  // Flushes and makes the data durable on disk.
  uint16_t sync();

  // Advisory whole-file locks shared by every process that uses the file.
  // The try takes the lock at once or answers dosLockViolation without
  // waiting, so that the caller's wait can watch other things meanwhile.
  uint16_t tryLockExclusive();
  uint16_t unlock();

  // Permission bits of the open file (0 when unknown), and setting them.
  uint32_t mode() const;
  uint16_t setMode(uint32_t mode);

  // The length of the file on disk (output still buffered not counted), and
  // cutting the file back to a length: how a writer takes back what it
  // appended when it cannot finish.
  uint16_t size(uint64_t& bytes) const;
  uint16_t truncate(uint64_t bytes);

  uint16_t close();

 private:
  uint16_t fillBuffer();
  uint16_t readAt(uint64_t offset, char* data, std::size_t size, std::size_t& got);
  uint16_t textEnd(uint64_t& end, bool& physicalEnd);
  uint16_t readCharSlowly(uint8_t& byte, bool& got);
  uint16_t openWith(std::string_view dosName, int flags);
  uint16_t openPath(const std::string& hostPath, int flags, bool withoutLinks);

  int fd_ = -1;
  std::string path_;
  bool eof_ = false;
  std::string rbuf_;
  std::size_t rpos_ = 0;
  std::size_t sinceLineEnd_ = 0;
  std::string wbuf_;
};

// Ends the program with a run-time error when err is not 0.
void dosCheck(uint16_t err, std::string_view dosName);

// Tests: file faults on demand. The operations that reach the disk are
// counted, each kind on its own; when a fault is armed for a kind, its
// nthCall-th call (counting from 1 after arming) and the times - 1 calls
// after it fail with dosError instead of doing their work. A write fault first writes half of what it was given,
// as a disk that fills up does. Every call is counted, armed or not, so a
// test can learn how many calls of each kind an operation makes.
enum class DosFileOp : uint8_t {
  open,    // openRead, openAppend, create
  read,    // refilling the read buffer
  write,   // handing buffered output to the host
  sync,    // making written data durable
  close,
  rename,
  remove,  // dosDelete
  lock,
};
constexpr int dosFileOpKinds = 8;
void platformInjectFileFault(DosFileOp op, int nthCall, uint16_t dosError, int times = 1);
// Disarms every fault and sets every count back to 0.
void platformClearFileFaults();
int platformFileOpCount(DosFileOp op);
