#include "platform/files/busy_flag.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "platform/files/dos_file.h"

namespace {
// A flag that keeps vanishing and coming back as it is examined belongs to
// someone busy; after this many rounds the answer is busy.
constexpr int mostRounds = 4;

bool processAlive(long pid) {
  // EPERM: it exists, under another user (a tosser run as root).
  return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

// The process id at the start of the flag's text, or 0.
long readPid(int fd) {
  char text[32] = {};
  const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
  if (n <= 0) return 0;
  long pid = 0;
  for (ssize_t i = 0; i < n; ++i) {
    const char c = text[i];
    if (c == ' ' || c == '\t') continue;
    if (c < '0' || c > '9') break;
    pid = pid * 10 + (c - '0');
    if (pid > 0x7fffffffL) return 0;
  }
  return pid;
}

std::string errorText(int err) { return std::strerror(err); }

enum class Look : uint8_t { busy, stale, vanished, failed };

// Examines a flag that stands under path; removes it when stale.
Look examine(const std::string& path, std::string& why, uint16_t& error) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return Look::vanished;
    error = dosErrorFromErrno(errno);
    why = path + ": " + errorText(errno);
    return Look::failed;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    error = dosAccessDenied;
    why = path + ": not a regular file";
    return Look::failed;
  }
  const long pid = readPid(fd);
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    why = path + " is held by process " + std::to_string(pid);
    return Look::busy;
  }
  bool stale = false;
  if (pid > 0) {
    stale = !processAlive(pid);
    if (!stale) why = path + " belongs to process " + std::to_string(pid) + ", which is running";
  } else {
    const std::time_t now = std::time(nullptr);
    stale = now - st.st_mtime > static_cast<std::time_t>(BusyFlag::staleUnreadableSeconds);
    if (!stale) why = path + " names no process and is recent";
  }
  if (!stale) {
    ::close(fd);
    return Look::busy;
  }
  // Remove it only if the name still holds the file just examined: another
  // taker may have removed it and put its own there meanwhile.
  struct stat now {};
  if (::lstat(path.c_str(), &now) == 0 && now.st_dev == st.st_dev && now.st_ino == st.st_ino) {
    ::unlink(path.c_str());
  }
  ::close(fd);
  return Look::stale;
}
}  // namespace

BusyFlag::~BusyFlag() { release(); }

BusyFlag::Take BusyFlag::take(const std::string& hostPath, std::string& why, uint16_t* error) {
  why.clear();
  uint16_t errorHere = dosOk;
  if (error) *error = dosOk;
  if (fd_ >= 0) {
    if (hostPath == path_) return Take::taken;
    release();
  }
  const std::string temporary = hostPath + "." + std::to_string(::getpid()) + ".tmp";
  for (int round = 0; round < mostRounds; ++round) {
    ::unlink(temporary.c_str());  // our own, left by a crash
    const int fd = ::open(temporary.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
      if (error) *error = dosErrorFromErrno(errno);
      why = "cannot make " + temporary + ": " + errorText(errno);
      return Take::failed;
    }
    const std::string text = std::to_string(::getpid()) + "\n";
    const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    if (!written || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      const int err = written ? errno : ENOSPC;
      ::close(fd);
      ::unlink(temporary.c_str());
      if (error) *error = dosErrorFromErrno(err);
      why = "cannot write " + temporary + ": " + errorText(err);
      return Take::failed;
    }
    const int linked = ::link(temporary.c_str(), hostPath.c_str());
    const int linkErr = errno;
    ::unlink(temporary.c_str());
    if (linked == 0) {
      fd_ = fd;
      path_ = hostPath;
      return Take::taken;
    }
    ::close(fd);
    if (linkErr != EEXIST) {
      if (error) *error = dosErrorFromErrno(linkErr);
      why = "cannot make " + hostPath + ": " + errorText(linkErr);
      return Take::failed;
    }
    switch (examine(hostPath, why, errorHere)) {
      case Look::busy: return Take::busy;
      case Look::failed:
        if (error) *error = errorHere;
        return Take::failed;
      case Look::stale:
      case Look::vanished: break;
    }
  }
  why = hostPath + " keeps changing hands";
  return Take::busy;
}

void BusyFlag::release() {
  if (fd_ < 0) return;
  // Removed while the lock is still held, and only if it is still ours.
  struct stat mine {}, there {};
  if (::fstat(fd_, &mine) == 0 && ::lstat(path_.c_str(), &there) == 0 && mine.st_dev == there.st_dev &&
      mine.st_ino == there.st_ino) {
    ::unlink(path_.c_str());
  }
  ::close(fd_);
  fd_ = -1;
  path_.clear();
}
