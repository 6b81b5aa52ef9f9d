#include "platform/lines/line_fd.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/host/clock.h"
#include "platform/host/idle.h"

FdLine::FdLine(int readFd, int writeFd, bool ownsFds) : readFd_(readFd), writeFd_(writeFd), ownsFds_(ownsFds) {}

FdLine::~FdLine() = default;

void FdLine::takeDescriptors() {
  if (taken_ || readFd_ < 0) return;
  taken_ = true;
  struct stat st {};
  pipeInput_ = fstat(readFd_, &st) == 0 && S_ISFIFO(st.st_mode);
  savedReadFlags_ = fcntl(readFd_, F_GETFL);
  if (savedReadFlags_ >= 0) fcntl(readFd_, F_SETFL, savedReadFlags_ | O_NONBLOCK);
  if (writeFd_ != readFd_) {
    savedWriteFlags_ = fcntl(writeFd_, F_GETFL);
    if (savedWriteFlags_ >= 0) fcntl(writeFd_, F_SETFL, savedWriteFlags_ | O_NONBLOCK);
  }
}

bool FdLine::answer() {
  takeDescriptors();
  return readFd_ >= 0;
}

void FdLine::release() {
  // What the drain before could not write is left: the descriptors go back
  // to blocking now, and a write then could wait for ever on a caller who
  // stopped reading.
  lose();
  if (taken_) {
    // The descriptors may be shared with the BBS: leave them as they came.
    if (savedReadFlags_ >= 0) fcntl(readFd_, F_SETFL, savedReadFlags_);
    if (writeFd_ != readFd_ && savedWriteFlags_ >= 0) fcntl(writeFd_, F_SETFL, savedWriteFlags_);
    taken_ = false;
  }
  if (ownsFds_) {
    if (readFd_ >= 0) close(readFd_);
    if (writeFd_ >= 0 && writeFd_ != readFd_) close(writeFd_);
    readFd_ = writeFd_ = -1;
    ownsFds_ = false;
  }
}

void FdLine::inputEnded() {
  if (endedAtMs_ != 0) return;
  endedAtMs_ = platformHostMs();
  changed();  // the chip in front stops pacing
}

void FdLine::loseOnceTaken() {
  const bool allTaken = endOfFile_ && !inputReady() && platformWaitingIdle();
  if (allTaken || platformHostMs() - endedAtMs_ >= endedInputMs) lose();
}

uint64_t FdLine::dueInNs() const {
  // The end of what an ended pipe may still hand over.
  if (endedAtMs_ == 0 || lost()) return UINT64_MAX;
  // All of it taken and the door waiting for more: that wait must not
  // sleep until the end below, as the carrier goes in it (loseOnceTaken).
  if (endOfFile_ && !inputReady() && platformWaitingIdle()) return 0;
  const uint64_t end = endedAtMs_ + endedInputMs;
  const uint64_t now = platformHostMs();
  return end > now ? (end - now) * 1'000'000 : 0;
}

void FdLine::readFarSide() {
  if (readFd_ < 0) return;
  if (endOfFile_) {
    loseOnceTaken();
    return;
  }
  // The idle loop's wait has just looked: a quiet descriptor is left alone,
  // and what it saw stands for a look of our own.
  const int polled = polledInputEvents();
  if (polled == 0) {
    if (endedAtMs_ != 0) loseOnceTaken();
    return;
  }
  pollfd p{readFd_, static_cast<short>(POLLIN | POLLRDHUP), 0};
  if (polled > 0) {
    p.revents = static_cast<short>(polled);
  } else if (poll(&p, 1, 0) < 0) {
    return;
  }
  // A peer that hung up may still have bytes in flight: take them first.
  const bool hungUp = (p.revents & (POLLHUP | POLLRDHUP | POLLERR | POLLNVAL)) != 0;
  if (hungUp && pipeInput_) inputEnded();
  uint8_t buffer[1024];
  while (inputSpace() > 0 && readingAllowed()) {
    const size_t want = inputSpace() < sizeof buffer ? inputSpace() : sizeof buffer;
    const ssize_t n = read(readFd_, buffer, want);
    if (n > 0) {
      consume(buffer, static_cast<size_t>(n));
      if (lost()) return;  // the protocol gave up on the caller
      // A short read took all there was: asking again would only hear
      // EAGAIN. The rest of a burst waits for the next service.
      if (static_cast<size_t>(n) < want) break;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    if (n == 0 && pipeInput_) {
      // The pipe is empty and its writer gone.
      inputEnded();
      endOfFile_ = true;
      break;
    }
    // End of file, EIO from a pty whose master closed, ECONNRESET.
    lose();
    return;
  }
  if (endedAtMs_ != 0) {
    loseOnceTaken();
  } else if (hungUp && !(p.revents & POLLIN)) {
    lose();
  }
}

bool FdLine::writeFarSide(std::vector<uint8_t>& out) {
  if (writeFd_ < 0) return false;
  size_t done = 0;
  while (done < out.size()) {
    const ssize_t n = write(writeFd_, out.data() + done, out.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    return false;  // EPIPE, ECONNRESET, EIO: the caller is gone
  }
  out.erase(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(done));
  return true;
}

bool FdLine::waitWritable(uint32_t ms) {
  if (writeFd_ < 0) return false;
  pollfd p{writeFd_, POLLOUT, 0};
  const int rc = poll(&p, 1, static_cast<int>(ms));
  if (rc < 0) return errno == EINTR;
  return true;
}

StdioLine::StdioLine() : FdLine(STDIN_FILENO, STDOUT_FILENO, false) {}

bool StdioLine::answer() {
  takeDescriptors();
  termios modes{};
  // A terminal that belongs to another job (the door runs in the
  // background of a shell) keeps its modes: they are that job's.
  const bool ours = isatty(readFd_) && tcgetpgrp(readFd_) == getpgrp();
  if (ours && tcgetattr(readFd_, &modes) == 0) {
    savedModes_.assign(reinterpret_cast<const char*>(&modes), sizeof modes);
    cfmakeraw(&modes);
    modes.c_cc[VMIN] = 1;
    modes.c_cc[VTIME] = 0;
    rawSet_ = tcsetattr(readFd_, TCSANOW, &modes) == 0;
  }
  return true;
}

void StdioLine::release() {
  if (rawSet_ && savedModes_.size() == sizeof(termios)) {
    termios modes{};
    std::memcpy(&modes, savedModes_.data(), sizeof modes);
    tcsetattr(readFd_, TCSANOW, &modes);
    rawSet_ = false;
  }
  FdLine::release();
}
