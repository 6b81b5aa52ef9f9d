#include "platform/files/dos_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <vector>

#include "platform/files/host_files.h"
#include "platform/host/program_end.h"

namespace {
constexpr char ctrlZ = 26;

// CR, LF and Ctrl-Z: the bytes a text run looks at; every other byte just
// goes on.
constexpr bool endsOrBreaksLine(char c) {
  constexpr uint32_t marks = (1u << '\r') | (1u << '\n') | (1u << ctrlZ);
  const auto b = static_cast<unsigned char>(c);
  return b < 32 && ((marks >> b) & 1u) != 0;
}
constexpr std::size_t maxLine = 255;
constexpr std::size_t bufferSize = 4096;

bool exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

// The entry of dir whose name equals name case-insensitively, if any.
bool findCaseless(const std::string& dir, const std::string& name, std::string& found) {
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return false;
  bool ok = false;
  while (dirent* e = ::readdir(d)) {
    if (::strcasecmp(e->d_name, name.c_str()) == 0) {
      found = e->d_name;
      ok = true;
      if (name == e->d_name) break;
    }
  }
  ::closedir(d);
  return ok;
}

struct FaultSlot {
  int armedCall = 0;  // 0: no fault armed
  uint16_t error = 0;
  int calls = 0;
  int times = 1;
};
std::array<FaultSlot, dosFileOpKinds> faultSlots{};

// Counts one call of op; true, with the error to return, when it is the
// call a test armed a fault for.
bool faultHere(DosFileOp op, uint16_t& error) {
  FaultSlot& slot = faultSlots[static_cast<std::size_t>(op)];
  ++slot.calls;
  if (slot.armedCall == 0 || slot.calls < slot.armedCall || slot.calls >= slot.armedCall + slot.times) return false;
  error = slot.error;
  return true;
}

// Opens a host path in which no link may stand anywhere: the paths that
// dosTrustedHostPath makes hold none, so a link found on the way now was
// put there since, and is refused (ELOOP) wherever it stands.
int openWithoutLinks(int dirFd, const std::string& path, int flags, mode_t mode) {
  open_how how{};
  how.flags = static_cast<uint64_t>(flags | O_CLOEXEC);
  how.mode = (flags & O_CREAT) ? mode : 0;
  how.resolve = RESOLVE_NO_SYMLINKS;
  const long fd = ::syscall(SYS_openat2, dirFd, path.c_str(), &how, sizeof how);
  if (fd >= 0 || (errno != ENOSYS && errno != EPERM)) return static_cast<int>(fd);
  // A kernel (or a sandbox) without openat2: the last part is still guarded.
  return ::openat(dirFd, path.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, mode);
}

// The directory of a host path, opened as openWithoutLinks opens (the
// current directory needs no opening), and the name in it: for the calls
// that take a directory and a name, so that no link can come between.
struct HostEntry {
  explicit HostEntry(const std::string& hostPath) {
    const std::size_t slash = hostPath.rfind('/');
    if (slash == std::string::npos) {
      name = hostPath;
      return;
    }
    name = hostPath.substr(slash + 1);
    dirFd = openWithoutLinks(AT_FDCWD, slash == 0 ? "/" : hostPath.substr(0, slash), O_PATH | O_DIRECTORY, 0);
    if (dirFd < 0) error = errno;
  }
  ~HostEntry() {
    if (dirFd >= 0) ::close(dirFd);
  }
  HostEntry(const HostEntry&) = delete;
  HostEntry& operator=(const HostEntry&) = delete;

  int dirFd = AT_FDCWD;
  int error = 0;
  std::string name;
};

// Makes a rename durable: the directory that holds the new name is flushed
// too, so that a power cut after the rename cannot bring the old file back.
// The rename itself has happened, so a failure here is not reported as its
// failure.
void syncDirectoryOf(const std::string& path) { dosSyncDirectoryHost(dosHostDirectory(path)); }

// DOS separators and drive letters become a host path.
std::string convertName(std::string_view dosName) {
  std::string s(dosName);
  if (s.size() >= 2 && s[1] == ':' && ((s[0] >= 'A' && s[0] <= 'Z') || (s[0] >= 'a' && s[0] <= 'z'))) {
    s.erase(0, 2);
  }
  for (char& c : s) {
    if (c == '\\') c = '/';
  }
  return s;
}
}  // namespace

std::string dosHostPath(std::string_view dosName) {
  const std::string path = convertName(dosName);
  if (path.empty() || exists(path)) return path;
  // Walk the components, matching each one case-insensitively where the
  // exact name is missing. The first component that cannot be found ends
  // the walk; the rest is kept as given.
  std::string result = path[0] == '/' ? "/" : "";
  std::size_t pos = path[0] == '/' ? 1 : 0;
  while (pos <= path.size()) {
    std::size_t next = path.find('/', pos);
    if (next == std::string::npos) next = path.size();
    std::string comp = path.substr(pos, next - pos);
    if (!comp.empty()) {
      std::string candidate = result + comp;
      std::string found;
      if (!exists(candidate) && comp != "." && comp != ".." && findCaseless(result, comp, found)) {
        candidate = result + found;
      } else if (!exists(candidate)) {
        result = candidate + path.substr(next);
        return result;
      }
      result = candidate;
    }
    if (next < path.size()) result += '/';
    pos = next + 1;
  }
  return result;
}

// The path of a file to be made under the name: only its directory is
// looked up, so the caseless match cannot turn the name into an existing
// file of another case.
static std::string newFilePath(std::string_view dosName) {
  const std::string name = convertName(dosName);
  const std::size_t slash = name.rfind('/');
  if (slash == std::string::npos) return name;
  std::string dir = dosHostPath(name.substr(0, slash + 1));
  if (dir.empty() || dir.back() != '/') dir += '/';
  return dir + name.substr(slash + 1);
}

uint16_t dosErrorFromErrno(int err) {
  switch (err) {
    case 0: return dosOk;
    case ENOENT: return dosFileNotFound;
    case EEXIST: return dosFileExists;
    case ENOTDIR: return dosPathNotFound;
    case EMFILE: case ENFILE: return dosTooManyOpenFiles;
    // ELOOP: a link where none may be; ENXIO: a FIFO nobody reads.
    case EACCES: case EPERM: case EISDIR: case EROFS: case ETXTBSY: case ELOOP: case ENXIO: return dosAccessDenied;
    case EBADF: return dosInvalidHandle;
    case ENOSPC: case EDQUOT: case EFBIG: return dosWriteFault;
    default: return dosReadFault;
  }
}

void platformInjectFileFault(DosFileOp op, int nthCall, uint16_t dosError, int times) {
  faultSlots[static_cast<std::size_t>(op)] = FaultSlot{nthCall, dosError, 0, times};
}

void platformClearFileFaults() { faultSlots.fill(FaultSlot{}); }

int platformFileOpCount(DosFileOp op) { return faultSlots[static_cast<std::size_t>(op)].calls; }

uint16_t dosDelete(std::string_view dosName) {
  if (uint16_t err = 0; faultHere(DosFileOp::remove, err)) return err;
  return ::unlink(dosHostPath(dosName).c_str()) == 0 ? dosOk : dosErrorFromErrno(errno);
}

uint16_t dosDeleteHost(const std::string& hostPath) {
  if (uint16_t err = 0; faultHere(DosFileOp::remove, err)) return err;
  const HostEntry entry(hostPath);
  if (entry.error != 0) return dosErrorFromErrno(entry.error);
  return ::unlinkat(entry.dirFd, entry.name.c_str(), 0) == 0 ? dosOk : dosErrorFromErrno(errno);
}

uint16_t dosRename(std::string_view fromDosName, std::string_view toDosName) {
  if (uint16_t err = 0; faultHere(DosFileOp::rename, err)) return err;
  const std::string to = dosHostPath(toDosName);
  if (::rename(dosHostPath(fromDosName).c_str(), to.c_str()) != 0) return dosErrorFromErrno(errno);
  syncDirectoryOf(to);
  return dosOk;
}

uint16_t dosRenameHost(const std::string& from, const std::string& to) {
  if (uint16_t err = 0; faultHere(DosFileOp::rename, err)) return err;
  const HostEntry source(from);
  const HostEntry target(to);
  if (source.error != 0 || target.error != 0) return dosErrorFromErrno(source.error != 0 ? source.error : target.error);
  if (::renameat(source.dirFd, source.name.c_str(), target.dirFd, target.name.c_str()) != 0) {
    return dosErrorFromErrno(errno);
  }
  syncDirectoryOf(to);
  return dosOk;
}

DosEntryKind dosEntryKind(std::string_view dosName, uint32_t* mode) {
  return dosHostEntryKind(dosHostPath(dosName), mode);
}

DosEntryKind dosHostEntryKind(const std::string& path, uint32_t* mode) {
  struct stat st {};
  if (path.empty() || ::lstat(path.c_str(), &st) != 0) return DosEntryKind::missing;
  if (!S_ISREG(st.st_mode)) return DosEntryKind::other;
  if (mode) *mode = st.st_mode & 07777;
  return DosEntryKind::regular;
}

uint16_t dosDeleteNew(std::string_view dosName) {
  if (uint16_t err = 0; faultHere(DosFileOp::remove, err)) return err;
  const std::string path = newFilePath(dosName);
  if (::unlink(path.c_str()) == 0 || errno == ENOENT) return dosOk;
  return dosErrorFromErrno(errno);
}

uint16_t dosMakeDirectory(std::string_view dosName) {
  const std::string path = dosHostPath(dosName);
  if (path.empty()) return dosPathNotFound;
  for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    const std::string part = path.substr(0, slash);
    if (::mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) return dosErrorFromErrno(errno);
    if (slash == std::string::npos) break;
  }
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return dosErrorFromErrno(errno);
  return S_ISDIR(st.st_mode) ? dosOk : dosPathNotFound;
}

std::string dosCurrentDirectory() {
  std::string dir(4096, '\0');
  if (::getcwd(dir.data(), dir.size()) == nullptr) return ".";
  dir.resize(std::char_traits<char>::length(dir.c_str()));
  return dir;
}

std::string dosAbsoluteHostPath(std::string_view dosName) {
  const std::string path = dosHostPath(dosName);
  if (!path.empty() && path[0] == '/') return path;
  return dosHostJoin(dosCurrentDirectory(), path);
}

std::string dosAbsoluteDirectory(std::string_view dosName) {
  const std::string dir = dosHostDirectory(dosAbsoluteHostPath(dosName));
  return dir.empty() ? "/" : dir;
}

std::string dosOpenProblem(uint16_t err, std::string_view dosName) {
  const std::string path = dosAbsoluteHostPath(dosName);
  if (err == dosFileNotFound || err == dosPathNotFound) {
    // The host says "not found" for both: the directory tells them apart.
    const std::string dir = dosAbsoluteDirectory(dosName);
    struct stat st {};
    if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return "no directory " + dir + " (for " + path + ")";
    return "no file " + path;
  }
  if (err == dosAccessDenied) {
    if (dosEntryKind(dosName) == DosEntryKind::other) {
      return path + " is not a regular file (a link, FIFO, device or directory stands there)";
    }
    return path + " cannot be read by this user (uid " + std::to_string(::geteuid()) + ")";
  }
  return std::string(platformDosErrorText(err)) + " (" + path + ")";
}

std::string dosWriteProblem(const std::string& hostPath) {
  if (::faccessat(AT_FDCWD, hostPath.c_str(), W_OK, AT_EACCESS) == 0) return "";
  const int err = errno;
  if (err == ENOENT) return hostPath + " does not exist";
  if (err == EROFS) return hostPath + " is on a read-only file system";
  if (err == EACCES || err == EPERM) {
    return hostPath + " cannot be written by this user (uid " + std::to_string(::geteuid()) + ")";
  }
  return hostPath + ": " + std::strerror(err);
}

std::string dosChangeDirectory(std::string_view path) {
  const std::string host = dosHostPath(path);
  if (!host.empty() && ::chdir(host.c_str()) == 0) return "";
  const int err = errno;
  if (host.empty() || err == ENOENT) return "no directory " + dosAbsoluteHostPath(path);
  if (err == ENOTDIR) return dosAbsoluteHostPath(path) + " is not a directory";
  return dosAbsoluteHostPath(path) + ": " + std::strerror(err);
}

std::string dosHostDirectory(const std::string& hostPath) {
  const std::size_t slash = hostPath.rfind('/');
  if (slash == std::string::npos) return "";
  return slash == 0 ? "/" : hostPath.substr(0, slash);
}

std::string dosHostJoin(const std::string& directory, std::string_view name) {
  if (directory.empty()) return std::string(name);
  return directory.back() == '/' ? directory + std::string(name) : directory + "/" + std::string(name);
}

namespace {
constexpr int mostLinksFollowed = 40;

// The components of a path, in order, without empty ones and ".".
void pushComponents(std::string_view path, std::vector<std::string>& pending) {
  std::vector<std::string> parts;
  std::size_t pos = 0;
  while (pos <= path.size()) {
    std::size_t next = path.find('/', pos);
    if (next == std::string_view::npos) next = path.size();
    const std::string_view part = path.substr(pos, next - pos);
    if (!part.empty() && part != ".") parts.emplace_back(part);
    pos = next + 1;
  }
  // pending is used from its back.
  pending.insert(pending.end(), parts.rbegin(), parts.rend());
}

// One step up from a path that holds no link.
std::string parentOf(const std::string& resolved) {
  if (resolved.empty()) return "..";
  if (resolved == "/") return "/";
  const std::size_t slash = resolved.rfind('/');
  const std::string last = slash == std::string::npos ? resolved : resolved.substr(slash + 1);
  if (last == "..") return resolved + "/..";
  if (slash == std::string::npos) return "";
  return slash == 0 ? "/" : resolved.substr(0, slash);
}
}  // namespace

namespace {
// The walk of dosTrustedHostPath; with newFile, the last part of the path
// may be missing (a file to be made there).
uint16_t trustedPath(std::string_view dosName, std::string& hostPath, std::string& why, bool newFile) {
  why.clear();
  const std::string start = dosHostPath(dosName);
  if (start.empty()) return dosFileNotFound;
  std::vector<std::string> pending;
  pushComponents(start, pending);
  std::string resolved = start[0] == '/' ? "/" : "";
  int links = 0;
  while (!pending.empty()) {
    const std::string part = pending.back();
    pending.pop_back();
    if (part == "..") {
      // resolved holds no link, so its parent is what the kernel finds too.
      resolved = parentOf(resolved);
      continue;
    }
    const std::string next = dosHostJoin(resolved, part);
    struct stat st {};
    if (::lstat(next.c_str(), &st) != 0) {
      if (errno != ENOENT || !newFile || !pending.empty()) return dosErrorFromErrno(errno);
      resolved = next;
      break;
    }
    if (!S_ISLNK(st.st_mode)) {
      resolved = next;
      continue;
    }
    struct stat dir {};
    const std::string holder = resolved.empty() ? "." : resolved;
    const bool trusted = st.st_uid == ::geteuid() || st.st_uid == 0 ||
                         (::stat(holder.c_str(), &dir) == 0 && dir.st_uid == st.st_uid);
    if (!trusted) {
      why = std::string(dosName) + ": the link " + next + " belongs to user " + std::to_string(st.st_uid) +
            ", who is neither the door's user nor the owner of its directory";
      return dosAccessDenied;
    }
    if (++links > mostLinksFollowed) {
      why = std::string(dosName) + ": too many links";
      return dosAccessDenied;
    }
    std::string target(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 4096) + 1, '\0');
    const ssize_t n = ::readlink(next.c_str(), target.data(), target.size());
    if (n < 0) return dosErrorFromErrno(errno);
    target.resize(static_cast<std::size_t>(n));
    // (assign, not "=": g++ 12 at -O3 warns falsely about an overlap there)
    if (!target.empty() && target[0] == '/') resolved.assign(1, '/');
    pushComponents(target, pending);
  }
  hostPath = resolved.empty() ? "." : resolved;
  return dosOk;
}
}  // namespace

uint16_t dosTrustedHostPath(std::string_view dosName, std::string& hostPath, std::string& why) {
  return trustedPath(dosName, hostPath, why, false);
}

uint16_t dosTrustedNewHostPath(std::string_view dosName, std::string& hostPath, std::string& why) {
  return trustedPath(dosName, hostPath, why, true);
}

bool dosHostSameFile(const std::string& a, const std::string& b) {
  struct stat sa {}, sb {};
  const bool aThere = ::stat(a.c_str(), &sa) == 0;
  const bool bThere = ::stat(b.c_str(), &sb) == 0;
  if (aThere && bThere) return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
  // A file not made yet is the other one when it would stand in the same
  // directory under the same name, in any case (the door finds its files
  // whatever their case).
  const std::string dirA = dosHostDirectory(a), dirB = dosHostDirectory(b);
  struct stat da {}, db {};
  if (::stat(dirA.empty() ? "." : dirA.c_str(), &da) != 0 || ::stat(dirB.empty() ? "." : dirB.c_str(), &db) != 0) {
    return false;
  }
  const std::size_t slashA = a.rfind('/'), slashB = b.rfind('/');
  const std::string nameA = slashA == std::string::npos ? a : a.substr(slashA + 1);
  const std::string nameB = slashB == std::string::npos ? b : b.substr(slashB + 1);
  return da.st_dev == db.st_dev && da.st_ino == db.st_ino && ::strcasecmp(nameA.c_str(), nameB.c_str()) == 0;
}

DosFile::~DosFile() {
  if (fd_ >= 0) close();
}

DosFile::DosFile(DosFile&& other) noexcept { *this = std::move(other); }

DosFile& DosFile::operator=(DosFile&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) close();
    fd_ = other.fd_;
    path_ = std::move(other.path_);
    eof_ = other.eof_;
    rbuf_ = std::move(other.rbuf_);
    rpos_ = other.rpos_;
    wbuf_ = std::move(other.wbuf_);
    other.fd_ = -1;
  }
  return *this;
}

uint16_t DosFile::openWith(std::string_view dosName, int flags) {
  return openPath(dosHostPath(dosName), flags, false);
}

uint16_t DosFile::openPath(const std::string& hostPath, int flags, bool withoutLinks) {
  if (fd_ >= 0) close();
  path_ = hostPath;
  eof_ = false;
  rbuf_.clear();
  rpos_ = 0;
  sinceLineEnd_ = 0;
  wbuf_.clear();
  if (path_.empty()) return dosFileNotFound;
  if (uint16_t err = 0; faultHere(DosFileOp::open, err)) return err;
  // O_NONBLOCK: a FIFO put where a file belongs must not hold the open
  // until someone writes to it. It is refused below, like a device.
  // O_NOCTTY: nor may a terminal become the door's.
  flags |= O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  fd_ = withoutLinks ? openWithoutLinks(AT_FDCWD, path_, flags, 0666) : ::open(path_.c_str(), flags, 0666);
  if (fd_ < 0) return dosErrorFromErrno(errno);
  struct stat st {};
  if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd_);
    fd_ = -1;
    return dosAccessDenied;
  }
  ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
  return dosOk;
}

uint16_t DosFile::openRead(std::string_view dosName) { return openWith(dosName, O_RDONLY); }

uint16_t DosFile::create(std::string_view dosName) { return openWith(dosName, O_WRONLY | O_CREAT | O_TRUNC); }

uint16_t DosFile::createNew(std::string_view dosName) { return createExclusiveHost(newFilePath(dosName)); }

uint16_t DosFile::openReadHost(const std::string& hostPath) { return openPath(hostPath, O_RDONLY, true); }

uint16_t DosFile::openAppendHost(const std::string& hostPath) {
  return openPath(hostPath, O_RDWR | O_APPEND, true);
}

uint16_t DosFile::openAppendOrCreateHost(const std::string& hostPath) {
  return openPath(hostPath, O_WRONLY | O_APPEND | O_CREAT, true);
}

uint16_t DosFile::createExclusiveHost(const std::string& hostPath) {
  return openPath(hostPath, O_WRONLY | O_CREAT | O_EXCL, true);
}

uint16_t DosFile::openLockHost(const std::string& hostPath) { return openPath(hostPath, O_RDWR | O_CREAT, true); }

uint16_t DosFile::openAppend(std::string_view dosName) {
  if (uint16_t err = openAppendUnchanged(dosName)) return err;
  return dropTrailingCtrlZ();
}

uint16_t DosFile::openAppendUnchanged(std::string_view dosName) {
  // O_APPEND: every write lands at the end as it is at that moment, even
  // when another process appended meanwhile.
  return openWith(dosName, O_RDWR | O_APPEND);
}

uint16_t DosFile::dropTrailingCtrlZ() {
  if (fd_ < 0) return dosFileNotOpen;
  // A Ctrl-Z that ends the file is replaced by what is appended.
  const off_t end = ::lseek(fd_, 0, SEEK_END);
  if (end < 0) return dosErrorFromErrno(errno);
  char last = 0;
  if (end > 0 && ::pread(fd_, &last, 1, end - 1) == 1 && last == ctrlZ) {
    if (::ftruncate(fd_, end - 1) != 0) return dosErrorFromErrno(errno);
  }
  return dosOk;
}

uint16_t DosFile::fillBuffer() {
  rpos_ = 0;
  if (uint16_t err = 0; faultHere(DosFileOp::read, err)) {
    rbuf_.clear();
    return err;
  }
  rbuf_.resize(bufferSize);
  for (;;) {
    ssize_t n = ::read(fd_, rbuf_.data(), rbuf_.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      rbuf_.clear();
      return dosReadFault;
    }
    rbuf_.resize(static_cast<std::size_t>(n));
    if (n == 0) eof_ = true;
    return dosOk;
  }
}

uint16_t DosFile::readCharSlowly(uint8_t& byte, bool& got) {
  got = false;
  if (fd_ < 0) return dosFileNotOpen;
  if (eof_) return dosOk;
  if (rpos_ >= rbuf_.size()) {
    if (uint16_t err = fillBuffer()) return err;
    if (eof_) return dosOk;
  }
  const char c = rbuf_[rpos_];
  if (c == ctrlZ || sinceLineEnd_ >= dosLongestUnendedLine) {
    eof_ = true;
    return dosOk;
  }
  sinceLineEnd_ = (c == '\r' || c == '\n') ? 0 : sinceLineEnd_ + 1;
  ++rpos_;
  byte = static_cast<uint8_t>(c);
  got = true;
  return dosOk;
}

uint16_t DosFile::readTextRun(std::string_view& run) {
  run = {};
  if (fd_ < 0) return dosFileNotOpen;
  if (eof_) return dosOk;
  if (rpos_ >= rbuf_.size()) {
    if (uint16_t err = fillBuffer()) return err;
    if (eof_) return dosOk;
  }
  const std::size_t start = rpos_;
  std::size_t at = rpos_;
  const std::size_t size = rbuf_.size();
  while (at < size) {
    // The plain bytes first, in one sweep: up to the next CR, LF or Ctrl-Z,
    // and no further than the unended-line limit lets the line grow.
    const std::size_t room = dosLongestUnendedLine - std::min(sinceLineEnd_, dosLongestUnendedLine);
    const std::size_t stop = std::min(size, at + room);
    std::size_t plain = at;
    while (plain < stop && !endsOrBreaksLine(rbuf_[plain])) ++plain;
    sinceLineEnd_ += plain - at;
    at = plain;
    if (at == size) break;
    const char c = rbuf_[at];
    // Where readChar would stop: the run ends before it, and the next
    // read finds the end there.
    if (c == ctrlZ || sinceLineEnd_ >= dosLongestUnendedLine) {
      if (at == start) eof_ = true;
      break;
    }
    sinceLineEnd_ = 0;  // a CR or an LF
    ++at;
    if (c == '\n') break;
  }
  rpos_ = at;
  run = std::string_view(rbuf_.data() + start, at - start);
  return dosOk;
}

uint16_t DosFile::readLine(std::string& line, LineEnds ends) {
  line.clear();
  uint8_t b = 0;
  bool got = false;
  for (;;) {
    if (uint16_t err = readChar(b, got)) return err;
    if (!got) return dosOk;
    if (b == '\r') break;
    if (b == '\n' && ends == LineEnds::dosOrUnix) return dosOk;
    if (line.size() < maxLine) line.push_back(static_cast<char>(b));
  }
  // A line feed right after the carriage return belongs to the line end.
  if (rpos_ >= rbuf_.size() && !eof_) {
    if (uint16_t err = fillBuffer()) return err;
  }
  if (rpos_ < rbuf_.size() && rbuf_[rpos_] == '\n') ++rpos_;
  return dosOk;
}

uint16_t DosFile::readAt(uint64_t offset, char* data, std::size_t size, std::size_t& got) {
  got = 0;
  if (uint16_t err = 0; faultHere(DosFileOp::read, err)) return err;
  while (got < size) {
    const ssize_t n = ::pread(fd_, data + got, size - got, static_cast<off_t>(offset + got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return dosReadFault;
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return dosOk;
}

namespace {
constexpr char cr = '\r';
constexpr char lf = '\n';

// The first and the last line end (CR or LF, either of which starts a new
// count towards dosLongestUnendedLine) in [data, data + size).
const char* firstBreak(const char* data, std::size_t size) {
  const auto* atCr = static_cast<const char*>(std::memchr(data, cr, size));
  const std::size_t beforeCr = atCr ? static_cast<std::size_t>(atCr - data) : size;
  const auto* atLf = static_cast<const char*>(std::memchr(data, lf, beforeCr));
  return atLf ? atLf : atCr;
}

const char* lastBreak(const char* data, std::size_t size) {
  const auto* atCr = static_cast<const char*>(::memrchr(data, cr, size));
  const std::size_t afterCr = atCr ? static_cast<std::size_t>(atCr - data) + 1 : 0;
  const auto* atLf = static_cast<const char*>(::memrchr(data + afterCr, lf, size - afterCr));
  return atLf ? atLf : atCr;
}
}  // namespace

// Where reading the file as text ends: its end, its first Ctrl-Z, or the
// point where a run without a line end reaches dosLongestUnendedLine.
// physicalEnd tells that it is the end of the file itself.
uint16_t DosFile::textEnd(uint64_t& end, bool& physicalEnd) {
  // A block no longer than the longest run: no run that lies wholly inside
  // one block can reach it, so only the runs across blocks are counted.
  constexpr std::size_t block = dosLongestUnendedLine;
  std::string data(block, '\0');
  uint64_t at = 0;
  uint64_t runStart = 0;  // just after the last line end
  const auto cut = [&](uint64_t limit) {
    physicalEnd = false;
    end = limit - runStart >= dosLongestUnendedLine ? runStart + dosLongestUnendedLine : limit;
  };
  for (;;) {
    std::size_t got = 0;
    if (uint16_t err = readAt(at, data.data(), block, got)) return err;
    if (got == 0) {
      cut(at);
      physicalEnd = end == at;
      return dosOk;
    }
    const auto* ctrlZAt = static_cast<const char*>(std::memchr(data.data(), ctrlZ, got));
    const std::size_t limit = ctrlZAt ? static_cast<std::size_t>(ctrlZAt - data.data()) : got;
    if (const char* first = firstBreak(data.data(), limit)) {
      if (at + static_cast<uint64_t>(first - data.data()) - runStart >= dosLongestUnendedLine) {
        cut(at + static_cast<uint64_t>(first - data.data()));
        return dosOk;
      }
      runStart = at + static_cast<uint64_t>(lastBreak(data.data(), limit) - data.data()) + 1;
    }
    if (ctrlZAt || at + limit - runStart >= dosLongestUnendedLine) {
      cut(at + limit);
      return dosOk;
    }
    at += got;
  }
}

uint16_t DosFile::readLastLines(std::size_t count, std::vector<std::string>& lines) {
  lines.clear();
  if (fd_ < 0) return dosFileNotOpen;
  uint64_t end = 0;
  bool physicalEnd = false;
  if (uint16_t err = textEnd(end, physicalEnd)) return err;
  eof_ = true;
  rbuf_.clear();
  rpos_ = 0;

  // The carriage returns before the end, the last first: count + 1 of them
  // give the starts and ends of the last count lines, one more in case the
  // last of them ends no line (below).
  std::vector<uint64_t> crs;
  const std::size_t wanted = count + 2;
  constexpr std::size_t chunk = 65536;
  std::string data(chunk, '\0');
  for (uint64_t hi = end; hi > 0 && crs.size() < wanted;) {
    const uint64_t lo = hi > chunk ? hi - chunk : 0;
    std::size_t got = 0;
    if (uint16_t err = readAt(lo, data.data(), static_cast<std::size_t>(hi - lo), got)) return err;
    for (std::size_t n = got; n > 0 && crs.size() < wanted;) {
      const auto* at = static_cast<const char*>(::memrchr(data.data(), cr, n));
      if (!at) break;
      n = static_cast<std::size_t>(at - data.data());
      crs.push_back(lo + n);
    }
    hi = lo;
  }

  // Each line from just after the carriage return before it (and the line
  // feed after that) to its own, or to the end; the last lines first.
  struct Span { uint64_t from, to; bool afterCr; };
  std::vector<Span> spans;
  const auto startAfter = [&](std::size_t i) { return i < crs.size() ? crs[i] + 1 : 0; };
  // The text after the last carriage return is a line when it holds
  // anything but the line feed of that line end.
  spans.push_back(Span{startAfter(0), end, !crs.empty()});
  for (std::size_t i = 0; i < crs.size(); ++i) spans.push_back(Span{startAfter(i + 1), crs[i], i + 1 < crs.size()});
  std::vector<std::string> found;
  for (std::size_t i = 0; i < spans.size() && found.size() < count; ++i) {
    const Span& s = spans[i];
    char text[maxLine + 1];
    std::size_t got = 0;
    const std::size_t want = static_cast<std::size_t>(std::min<uint64_t>(s.to - s.from, maxLine + 1));
    if (uint16_t err = readAt(s.from, text, want, got)) return err;
    const std::size_t skip = s.afterCr && got > 0 && text[0] == lf ? 1 : 0;
    std::string line(text + skip, std::min(got - skip, maxLine));
    // What follows the last line end is a line only when it holds
    // something; and a carriage return that is the file's very last byte
    // ends the file rather than an empty line, as a reader from the start
    // finds the end there before it gives that line.
    if (i == 0 && line.empty()) continue;
    if (i == 1 && line.empty() && physicalEnd && s.to + 1 == end) continue;
    found.push_back(std::move(line));
  }
  lines.assign(found.rbegin(), found.rend());
  return dosOk;
}

uint16_t DosFile::readBlock(void* data, std::size_t size, std::size_t& got) {
  got = 0;
  if (fd_ < 0) return dosFileNotOpen;
  char* out = static_cast<char*>(data);
  while (got < size) {
    if (rpos_ >= rbuf_.size()) {
      if (eof_) break;
      if (uint16_t err = fillBuffer()) return err;
      if (eof_) break;
    }
    std::size_t n = std::min(size - got, rbuf_.size() - rpos_);
    std::copy_n(rbuf_.data() + rpos_, n, out + got);
    rpos_ += n;
    got += n;
  }
  return dosOk;
}

uint16_t DosFile::write(std::string_view bytes) {
  if (fd_ < 0) return dosFileNotOpen;
  wbuf_.append(bytes);
  if (wbuf_.size() >= bufferSize) return flush();
  return dosOk;
}

uint16_t DosFile::writeLine(std::string_view text) {
  if (uint16_t err = write(text)) return err;
  return write("\r\n");
}

uint16_t DosFile::flush() {
  if (fd_ < 0) return dosFileNotOpen;
  if (uint16_t err = 0; !wbuf_.empty() && faultHere(DosFileOp::write, err)) {
    // The disk takes the first half and then is full.
    const std::size_t half = wbuf_.size() / 2;
    const ssize_t n = ::write(fd_, wbuf_.data(), half);
    wbuf_.erase(0, n > 0 ? static_cast<std::size_t>(n) : 0);
    return err;
  }
  std::size_t done = 0;
  while (done < wbuf_.size()) {
    ssize_t n = ::write(fd_, wbuf_.data() + done, wbuf_.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      wbuf_.erase(0, done);
      return n < 0 ? (errno == EBADF ? dosAccessDenied : dosWriteFault) : dosWriteFault;
    }
    done += static_cast<std::size_t>(n);
  }
  wbuf_.clear();
  return dosOk;
}

uint16_t DosFile::sync() {
  if (uint16_t err = flush()) return err;
  if (uint16_t err = 0; faultHere(DosFileOp::sync, err)) return err;
  return ::fsync(fd_) == 0 ? dosOk : dosWriteFault;
}

uint16_t DosFile::tryLockExclusive() {
  if (fd_ < 0) return dosFileNotOpen;
  if (uint16_t err = 0; faultHere(DosFileOp::lock, err)) return err;
  while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EWOULDBLOCK) return dosLockViolation;
    if (errno != EINTR) return dosAccessDenied;
  }
  return dosOk;
}

uint16_t DosFile::unlock() {
  if (fd_ < 0) return dosFileNotOpen;
  return ::flock(fd_, LOCK_UN) == 0 ? dosOk : dosAccessDenied;
}

uint32_t DosFile::mode() const {
  struct stat st {};
  if (fd_ < 0 || ::fstat(fd_, &st) != 0) return 0;
  return st.st_mode & 07777;
}

uint16_t DosFile::setMode(uint32_t mode) {
  if (fd_ < 0) return dosFileNotOpen;
  return ::fchmod(fd_, static_cast<mode_t>(mode)) == 0 ? dosOk : dosErrorFromErrno(errno);
}

uint16_t DosFile::size(uint64_t& bytes) const {
  bytes = 0;
  struct stat st {};
  if (fd_ < 0) return dosFileNotOpen;
  if (::fstat(fd_, &st) != 0) return dosErrorFromErrno(errno);
  bytes = static_cast<uint64_t>(st.st_size);
  return dosOk;
}

uint16_t DosFile::truncate(uint64_t bytes) {
  if (fd_ < 0) return dosFileNotOpen;
  wbuf_.clear();
  return ::ftruncate(fd_, static_cast<off_t>(bytes)) == 0 ? dosOk : dosWriteFault;
}

uint16_t DosFile::close() {
  if (fd_ < 0) return dosFileNotOpen;
  uint16_t err = wbuf_.empty() ? dosOk : flush();
  if (::close(fd_) != 0 && err == dosOk) err = dosWriteFault;
  if (uint16_t fault = 0; faultHere(DosFileOp::close, fault) && err == dosOk) err = fault;
  fd_ = -1;
  wbuf_.clear();
  rbuf_.clear();
  rpos_ = 0;
  return err;
}

void dosCheck(uint16_t err, std::string_view dosName) {
  if (err == dosOk) return;
  // A file that is not there is looked for somewhere: the report names the
  // directory, for a door started (or a command run) in the wrong one.
  const bool relative = !dosName.empty() && dosName[0] != '/' && dosName[0] != '\\';
  if ((err == dosFileNotFound || err == dosPathNotFound) && relative) {
    platformRunError(err, std::string(dosName) + " in " + dosCurrentDirectory());
  }
  platformRunError(err, dosName);
}
