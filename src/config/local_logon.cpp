// The local log-on: without a BBS, the person at the keyboard says who is
// using the door, and the rest of the session gets fixed values.
#include "config/drop_readers.h"
#include "console/local_console.h"
#include "platform/host/arguments.h"
#include "platform/host/clock.h"

namespace {
// Code page 437 single-line box characters.
constexpr char boxTopLeft = static_cast<char>(218);
constexpr char boxTopRight = static_cast<char>(191);
constexpr char boxBottomLeft = static_cast<char>(192);
constexpr char boxBottomRight = static_cast<char>(217);
constexpr char boxHorizontal = static_cast<char>(196);
constexpr char boxVertical = static_cast<char>(179);
constexpr std::size_t boxInside = 31;

constexpr std::size_t logonLineLength = 255;
constexpr uint16_t logonMinutes = 120;

std::string frameLine(char left, char right) { return left + std::string(boxInside, boxHorizontal) + right; }
}  // namespace

void localLogon(uint8_t, DropFields& f) {
  // A node number given as the first argument; a switch there reads as 0.
  const int16_t node = static_cast<int16_t>(textToNumber(platformArgument(1)));
  if (node > 0) f.nodeNumber = static_cast<uint8_t>(node);
  f.localMode = true;

  conStdWriteLn();
  conStdWriteLn(frameLine(boxTopLeft, boxTopRight));
  conStdWriteLn(boxVertical + std::string(10, ' ') + "Local Logon" + std::string(10, ' ') + boxVertical);
  conStdWriteLn(frameLine(boxBottomLeft, boxBottomRight));
  conStdWriteLn();
  conStdWriteLn("Please enter your name below (or leave blank for " + f.sysopFirstName.str() + " " +
                f.sysopLastName.str() + "):");
  // Nobody answering must not keep the node for ever: the questions wait
  // no longer than the session they open would last.
  const uint64_t deadline = platformClock().monotonicMs() + logonMinutes * 60000ull;
  conStdWrite(">");
  const std::string typed = conStdReadLn(logonLineLength, deadline);

  if (typed.empty()) {
    f.userFirstName = upperString(f.sysopFirstName);
    f.userLastName = upperString(f.sysopLastName);
  } else {
    const SplitName name = splitName(upperString(typed), NameSeparators::space);
    f.userFirstName = name.first;
    f.userLastName = name.last;
    // Asked once: an empty answer leaves the last name empty.
    if (f.userLastName.empty()) {
      conStdWriteLn("Please enter your last name:");
      conStdWrite(">");
      f.userLastName = conStdReadLn(logonLineLength, deadline);
      f.userLastName = upperString(f.userLastName);
    }
  }

  f.graphicsMode = graphicsAnsi;
  f.minutesLeft = logonMinutes;
  f.securityLevel = 255;
}
