#pragma once
// One write on a descriptor that is shared with another program (standard
// error, which the BBS handed down), whose flags must therefore stay as
// they are: it may be blocking. The write is made only when poll() says
// there is room, and a timer bounds it, since another writer may fill a
// pipe between the poll and the write; when the timer fires the write
// returns and what it did not take is dropped. Up to PIPE_BUF bytes to a
// pipe go whole or not at all.
#include <cstdint>
#include <string_view>

// True when every byte was written within maxMs. The timer's signal
// (SIGALRM) and its handler and the signal mask are put back as they were.
bool platformWriteBounded(int fd, std::string_view bytes, uint32_t maxMs);
