#pragma once
// Lines over host descriptors: the door's own standard input and output,
// and a socket the BBS handed down. Descriptors are used without blocking;
// their flags (and a terminal's modes) are put back at release.
#include <string>

#include "platform/lines/line.h"

class FdLine : public Line {
 public:
  // ownsFds: the line closes the descriptors at release.
  FdLine(int readFd, int writeFd, bool ownsFds);
  ~FdLine() override;

  int descriptor() const override { return readFd_; }
  int outputDescriptor() const override { return writeFd_; }
  void release() override;

  // A pipe whose writer is gone (a BBS or a script that has said all it
  // had to say) is a hang-up at once, not after what it still holds has
  // come in at the line's pace: what is waiting in it is taken as the keys
  // it is, without a pace, and the carrier goes when the door has had them
  // all (it waits idle for more: platformWaitingIdle) or, whatever is
  // left, this long after the writer went.
  static constexpr uint32_t endedInputMs = 1500;
  bool receivePaced() const override { return endedAtMs_ == 0; }
  uint64_t dueInNs() const override;

 protected:
  bool answer() override;
  void readFarSide() override;
  bool writeFarSide(std::vector<uint8_t>& out) override;
  bool waitWritable(uint32_t ms) override;
  int farInputFd() const override { return endOfFile_ ? -1 : readFd_; }
  int farOutputFd() const override { return writeFd_; }

  // Takes in bytes read from the descriptor; a protocol decodes them here.
  virtual void consume(const uint8_t* data, size_t size) { received(data, size); }
  // Puts the descriptors in non-blocking mode, remembering their flags.
  void takeDescriptors();

  int readFd_;
  int writeFd_;

 private:
  // The writer of a pipe on the input went: from then on the rest is
  // taken without a pace, and the end of file is no hang-up until the
  // door has taken what came before it.
  void inputEnded();
  void loseOnceTaken();

  bool ownsFds_;
  bool taken_ = false;
  bool pipeInput_ = false;
  bool endOfFile_ = false;
  uint64_t endedAtMs_ = 0;  // platformHostMs() when the writer was seen gone
  int savedReadFlags_ = -1;
  int savedWriteFlags_ = -1;
};

// Standard input and output. When they are a terminal it is put into raw
// mode while the line is in use.
class StdioLine : public FdLine {
 public:
  StdioLine();
  void release() override;

 protected:
  bool answer() override;

 private:
  bool rawSet_ = false;
  std::string savedModes_;  // the terminal's termios, byte for byte
};

// A connected socket inherited from the BBS (socket:FD).
class SocketLine : public FdLine {
 public:
  explicit SocketLine(int fd) : FdLine(fd, fd, true) {}
};
