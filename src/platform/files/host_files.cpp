/*
 * Wraps POSIX calls on host paths and reports failures as DOS error numbers, or as false for the
 * writability check. Whole-file reads and writes go through a DosFile, while linking, listing and
 * syncing call the host directly. No state is kept between calls, and an empty directory name
 * stands for the current one.
 */
#include "platform/files/host_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/files/dos_file.h"

uint16_t dosLinkHost(const std::string& from, const std::string& to) {
  // link() never replaces an existing name, a dangling link included: it
  // answers EEXIST instead.
  if (::link(from.c_str(), to.c_str()) != 0) {
    return errno == EEXIST ? dosFileExists : dosErrorFromErrno(errno);
  }
  dosSyncDirectoryHost(dosHostDirectory(to));
  return dosOk;
}

uint16_t dosListDirectoryHost(const std::string& directory, std::vector<std::string>& names, std::size_t most,
                              bool* more) {
  names.clear();
  if (more) *more = false;
  DIR* d = ::opendir(directory.empty() ? "." : directory.c_str());
  if (!d) return dosErrorFromErrno(errno);
  // readdir returns null both at the end and on failure; only errno tells them apart, so it must
  // start at 0.
  errno = 0;
  while (dirent* e = ::readdir(d)) {
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    // Tested before adding, so more needs a further real name: with most at 2, exactly two names
    // leave it false.
    if (names.size() >= most) {
      if (more) *more = true;
      break;
    }
    names.emplace_back(e->d_name);
  }
  // Saved first, since closedir may change errno.
  const int err = errno;
  ::closedir(d);
  return err == 0 ? dosOk : dosErrorFromErrno(err);
}

uint16_t dosReadFileHost(const std::string& hostPath, std::size_t most, std::string& bytes, bool* tooLarge) {
  bytes.clear();
  if (tooLarge) *tooLarge = false;
  DosFile file;
  if (uint16_t err = file.openReadHost(hostPath)) return err;
  uint64_t size = 0;
  if (uint16_t err = file.size(size)) return err;
  if (size > most) {
    if (tooLarge) *tooLarge = true;
    return dosReadFault;
  }
  // Read one byte more than allowed: a file that grew after the size was
  // taken is refused as well.
  bytes.resize(static_cast<std::size_t>(size) + 1);
  std::size_t got = 0;
  if (uint16_t err = file.readBlock(bytes.data(), bytes.size(), got)) {
    bytes.clear();
    return err;
  }
  if (got > most) {
    bytes.clear();
    if (tooLarge) *tooLarge = true;
    return dosReadFault;
  }
  // Drops the spare byte: an unchanged 40-byte file was read into 41 bytes.
  bytes.resize(got);
  return dosOk;
}

uint16_t dosWriteNewFileHost(const std::string& hostPath, std::string_view bytes) {
  DosFile file;
  if (uint16_t err = file.createExclusiveHost(hostPath)) {
    // lstat does not follow links, so a dangling link also counts as an existing name; other
    // failures keep their own error.
    struct stat st {};
    return ::lstat(hostPath.c_str(), &st) == 0 ? dosFileExists : err;
  }
  uint16_t err = file.write(bytes);
  if (!err) err = file.sync();
  // Closes even after a failed write, but the earliest error is returned.
  if (uint16_t closed = file.close(); !err) err = closed;
  // The file is this call's own (made exclusively): a half-written one goes.
  if (err) ::unlink(hostPath.c_str());
  return err;
}

uint16_t dosSyncDirectoryHost(const std::string& directory) {
  const int fd = ::open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return dosErrorFromErrno(errno);
  const int rc = ::fsync(fd);
  ::close(fd);
  return rc == 0 ? dosOk : dosWriteFault;
}

bool dosDirectoryWritable(const std::string& directory) {
  const char* path = directory.empty() ? "." : directory.c_str();
  struct stat st {};
  // Creating a name takes both write and search permission on the directory.
  return ::stat(path, &st) == 0 && S_ISDIR(st.st_mode) && ::access(path, W_OK | X_OK) == 0;
}

uint32_t platformProcessId() { return static_cast<uint32_t>(::getpid()); }
