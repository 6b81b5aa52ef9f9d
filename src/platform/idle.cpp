#include "platform/idle.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "platform/pc_hardware.h"


namespace {
std::vector<IdleSource*>& sources() {
  static std::vector<IdleSource*> list;
  return list;
}
}  // namespace

void platformAddIdleSource(IdleSource* source) {
  auto& list = sources();
  if (std::find(list.begin(), list.end(), source) == list.end()) list.push_back(source);
}

void platformRemoveIdleSource(IdleSource* source) {
  auto& list = sources();
  list.erase(std::remove(list.begin(), list.end(), source), list.end());
}

void platformFlushAll() {
  // Bytes still in a serial driver's ring or a UART's holding register go
  // out with the rest: a caller must see an echo before the door pauses.
  platformHardwareSettle();
  // Copy: a source may remove itself (a line that lost its peer).
  const std::vector<IdleSource*> list = sources();
  for (IdleSource* s : list) s->flushOutput();
}

void platformIdle(uint32_t maxMs) {
  platformFlushAll();
  const std::vector<IdleSource*> list = sources();
  std::vector<pollfd> fds;
  fds.reserve(list.size() * 2);
  for (IdleSource* s : list) {
    if (int fd = s->inputFd(); fd >= 0) fds.push_back(pollfd{fd, POLLIN, 0});
    if (int fd = s->outputFd(); fd >= 0) fds.push_back(pollfd{fd, POLLOUT, 0});
  }
  if (!fds.empty() || maxMs > 0) {
    int rc = ::poll(fds.data(), fds.size(), static_cast<int>(maxMs));
    if (rc < 0 && errno != EINTR) rc = 0;
  }
  // Every source gets its turn: servicing is cheap when nothing is pending,
  // and a source may have state (a carrier change) that no descriptor shows.
  for (IdleSource* s : list) s->service();
}
