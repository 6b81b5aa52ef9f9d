#pragma once
// A busy flag in a directory shared with other programs (the BinkleyTerm
// style ".bsy" file a mailer or tosser takes for one address): a file that
// holds the taker's process id as decimal text, and for as long as the
// taker holds it an exclusive flock on it.
//
// Taking: the flag is written complete (process id, lock held) under a
// temporary name and then linked to the flag's name, which never replaces,
// so no other program can ever see a flag half made. A flag that stands
// already is someone else's: it is busy while its lock is held or while the
// process it names is alive (programs that take no lock, like mailers that
// only write their id, are respected that way). Some tossers make their
// flag empty, with no lock and no id, for the moment they add to a flow
// file: that is what the grace for an unreadable id is for. A flag whose
// lock is free and
// whose process is gone is stale: it is removed (checked to be the very
// file that was examined) and the take tried again. A flag with no readable
// process id counts as busy until it is older than staleUnreadableSeconds,
// so that a writer caught between creating and writing is not robbed.
#include <cstdint>
#include <string>

class BusyFlag {
 public:
  enum class Take : uint8_t {
    taken,   // the flag is ours until release() (or the destructor)
    busy,    // another live process holds it
    failed,  // it could not be made or examined (why says what happened)
  };
  static constexpr uint32_t staleUnreadableSeconds = 600;

  BusyFlag() = default;
  ~BusyFlag();
  BusyFlag(const BusyFlag&) = delete;
  BusyFlag& operator=(const BusyFlag&) = delete;

  // Tries once, without waiting. why is set for busy (who holds it) and
  // failed (the host's error); error gets the DOS error number of a failure.
  Take take(const std::string& hostPath, std::string& why, uint16_t* error = nullptr);
  // Removes the flag (while still holding its lock) and lets it go; nothing
  // when it is not held.
  void release();
  bool held() const { return fd_ >= 0; }
  const std::string& hostPath() const { return path_; }

 private:
  int fd_ = -1;
  std::string path_;
};
