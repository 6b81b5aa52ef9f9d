#pragma once
// Which line stands behind each COM port: SCRAWLMARK_COM1 .. SCRAWLMARK_COM4,
// each one of
//   stdio             the door's standard input and output (the default)
//   telnet:HOST:PORT  a TCP listener that takes one caller and speaks telnet
//                     (HOST may be empty for the loopback address; an IPv6
//                     address goes in brackets)
//   socket:FD         a connected socket inherited from the BBS
//   telnet-socket:FD  the same, with telnet framing on a connection the BBS
//                     already negotiated
//   tty:PATH          a tty device with a modem, or a pty
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host/hangup_signal.h"
#include "platform/lines/cursor_report.h"
#include "platform/lines/line.h"
#include "platform/pc/pc_hardware.h"

// Reads the settings and puts the lines behind the ports; installs the
// FOSSIL driver (SCRAWLMARK_FOSSIL) and the SIGHUP/SIGTERM/SIGPIPE
// handling (the lines' exit step, platformLinesRelease, is registered with
// the program end at start-up). Returns "" or
// the text of the first bad setting, for the start-up screen. May be
// called again (tests); the earlier lines are released.
std::string platformLinesConfigure();

// Puts the line a setting names behind COM n, in place of the configured
// one (a drop file that hands the caller over on a descriptor). Returns ""
// or the reason it cannot.
std::string platformUseLine(uint8_t comPort, std::string_view setting);

// What is wrong with the line settings in the environment, one text for
// each bad one ("SCRAWLMARK_COM1=serial:x: unknown line ..."), judged
// without making the lines (nothing is bound or opened).
std::vector<std::string> platformLineSettingProblems();

// Makes the line one setting names; nullptr and the reason when it cannot.
std::unique_ptr<Line> platformMakeLine(std::string_view setting, std::string& error);

// The descriptor the caller's bytes arrive on for COM n (0 for stdio), or
// -1 (none yet, or no such line); so that the sysop's terminal is never
// the caller's.
int platformLineDescriptor(uint8_t comPort);

// True when fd is the same file, socket or device as the caller's line:
// the line of the port platformSetCallerPort named, or any configured
// line before that is known. Nothing the sysop alone should read may be
// written there.
bool platformLineUsesDescriptor(int fd);
// The port that carries the caller once the drop file is read; 0 for a
// local session, which has none.
void platformSetCallerPort(uint8_t comPort);

// Sets the character set of the caller's line behind COM n: UTF-8 or code
// page 437 (the default).
void platformSetLineUtf8(uint8_t comPort, bool on);

// The door opened COM n: its line takes the caller now, as a modem answers,
// whether or not a UART at the port's address ever raises DTR (a port
// configured where no card sits must still see its caller hang up).
void platformLineInUse(uint8_t comPort);
// The caller behind COM n is gone: the line lost its carrier, or SIGHUP or
// SIGTERM came. What the door's waits check besides the UART's own carrier
// bit, which a port without a UART shows set for ever. Inline: the door's
// key wait asks on every pass.
inline bool platformCallerGone(uint8_t comPort) {
  if (platformHangupSignalled()) return true;
  const Line* line = platformSerialLine(comPort);
  return line && line->active() && !line->carrier();
}

// The caller's terminal is asked for its cursor position count times (at
// most CursorReportCatcher::maxReports): the answers on COM n's line are
// taken out of the input (also when they come after the door stopped
// waiting for them). platformCursorReports tells whether all came and
// where the cursor was at each, in order; platformEndCursorReportWait ends
// the door's wait (a report split across reads is no longer put together).
void platformWatchCursorReports(uint8_t comPort, int count);
bool platformCursorReports(uint8_t comPort, std::vector<CursorPosition>& positions);
void platformEndCursorReportWait(uint8_t comPort);

// The caller's character set as the BBS set it for this call
// (SCRAWLMARK_CHARSET), or empty.
std::string platformCallerCharsetSetting();

// Writes out every active line's buffered output, for as long as each
// keeps taking it (Line::drain).
void platformLinesDrain();
// How long output has waited on the line behind COM n that it does not
// take (Line::stalledMs); 0 for none.
uint64_t platformLineStalledMs(uint8_t comPort);

// Drains and releases every configured line (the exit procedure's work);
// safe to call more than once.
void platformLinesRelease();
