// The sysop's terminal, driven through ncursesw on the controlling terminal.
// The terminal is opened by name (/dev/tty) rather than through stdin and
// stdout, which may be the caller's line.
#include "platform/terminal/terminal.h"

#include <curses.h>
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "platform/host/idle.h"
#include "platform/terminal/keyboard.h"
#include "platform/terminal/screen.h"

namespace {

// A lone ESC must act at once; a terminal's key sequences arrive in one
// piece, well within this.
constexpr int escapeDelayMs = 25;

// Terminals merge bells that come close together; ringing more than a few
// per drawing only makes noise.
constexpr int maxBellsPerRender = 8;

struct KeyScan {
  int key;
  uint8_t scan;
};

// Curses key codes that the PC keyboard gives as extended keys. The keypad's
// corner keys stand for the keys printed on them.
constexpr KeyScan extendedKeys[] = {
    {KEY_F(1), scanF1},    {KEY_F(2), scanF2},    {KEY_F(3), scanF3},     {KEY_F(4), scanF4},
    {KEY_F(5), scanF5},    {KEY_F(6), scanF6},    {KEY_F(7), scanF7},     {KEY_F(8), scanF8},
    {KEY_F(9), scanF9},    {KEY_F(10), scanF10},  {KEY_HOME, scanHome},   {KEY_UP, scanUp},
    {KEY_PPAGE, scanPageUp}, {KEY_LEFT, scanLeft}, {KEY_RIGHT, scanRight}, {KEY_END, scanEnd},
    {KEY_DOWN, scanDown},  {KEY_NPAGE, scanPageDown}, {KEY_IC, scanInsert}, {KEY_DC, scanDelete},
    {KEY_A1, scanHome},    {KEY_A3, scanPageUp},  {KEY_C1, scanEnd},      {KEY_C3, scanPageDown},
};

// Curses key codes that the PC keyboard gives as ordinary characters.
constexpr KeyScan ordinaryKeys[] = {
    {KEY_ENTER, 13},
    {KEY_BACKSPACE, 8},
};

// The BIOS gives Ctrl-@ as the extended key 3, never as a lone 0, which
// would read as the start of an extended key.
constexpr uint8_t scanCtrlAt = 3;

// Curses colour numbers of the PC's colours 0-7 (black, blue, green, cyan,
// red, magenta, brown, light grey); curses counts red before blue.
constexpr std::array<short, 8> pcToCurses = {
    COLOR_BLACK, COLOR_BLUE, COLOR_GREEN, COLOR_CYAN, COLOR_RED, COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE,
};

enum class ColourMode {
  mono,     // no colours: bright as bold, a coloured background as reverse
  eight,    // 8 colours on 8 backgrounds, bright foregrounds as bold
  sixteen,  // 16 colours on 8 backgrounds
};

struct CellLook {
  attr_t attrs = A_NORMAL;
  short pair = 0;
  bool blank = false;  // no pair for these colours: draw a space on the background
};

class TerminalSource : public IdleSource {
 public:
  void flushOutput() override { platformTerminalRender(); }
  bool sysopOutput() const override { return true; }
  int inputFd() const override;
  void service() override;
};

struct TerminalState {
  bool active = false;
  SCREEN* screen = nullptr;
  FILE* out = nullptr;
  FILE* in = nullptr;
  ColourMode mode = ColourMode::mono;
  bool fullRedraw = true;
  int cursorX = -1;
  int cursorY = -1;
  int cursorShown = -1;
  int bellsSeen = 0;
  bool inBackground = false;
  TerminalSource source;
};

TerminalState& terminal() {
  static TerminalState state;
  return state;
}

bool headlessRequested() {
  const char* v = std::getenv("SCRAWLMARK_HEADLESS");
  return v != nullptr && std::strcmp(v, "1") == 0;
}

// True when callerFd is the caller's line and that line is the terminal we
// opened: drawing the local screen there would send it to the caller.
bool isCallersLine(int callerFd, int ttyFd) {
  if (callerFd < 0) return false;
  // A descriptor of our controlling terminal (under whatever name it was
  // opened) reports our session.
  const pid_t sid = tcgetsid(callerFd);
  if (sid != -1 && sid == getsid(0)) return true;
  struct stat a {};
  struct stat b {};
  if (fstat(callerFd, &a) != 0 || fstat(ttyFd, &b) != 0) return false;
  if (S_ISCHR(a.st_mode) && S_ISCHR(b.st_mode) && a.st_rdev == b.st_rdev) return true;
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The glyphs are Unicode, so the terminal is spoken to in UTF-8. An
// environment without a UTF-8 locale (a bare container, a service) still
// sits behind a UTF-8 terminal emulator nearly always; only the character
// type is changed, so numbers and messages keep the process's conventions.
void useUtf8Locale() {
  if (std::setlocale(LC_CTYPE, "") != nullptr && std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0) return;
  if (std::setlocale(LC_CTYPE, "C.UTF-8") == nullptr) std::setlocale(LC_CTYPE, "C.utf8");
}

ColourMode setUpColours() {
  if (!has_colors() || start_color() == ERR) return ColourMode::mono;
  if (COLORS >= 16 && COLOR_PAIRS >= 1 + 8 * 16) {
    for (int bg = 0; bg < 8; ++bg) {
      for (int fg = 0; fg < 16; ++fg) {
        const short cfg = static_cast<short>(fg < 8 ? pcToCurses[fg] : 8 + pcToCurses[fg - 8]);
        init_pair(static_cast<short>(1 + bg * 16 + fg), cfg, pcToCurses[bg]);
      }
    }
    return ColourMode::sixteen;
  }
  if (COLORS >= 8 && COLOR_PAIRS >= 8 * 8) {
    // Pair 0 is the terminal's own default colours, which need not be light
    // grey on black; so pairs start at 1, and on a terminal with exactly 64
    // pairs the last combination (grey on grey) has none.
    for (int bg = 0; bg < 8; ++bg) {
      for (int fg = 0; fg < 8; ++fg) {
        const int pair = 1 + bg * 8 + fg;
        if (pair < COLOR_PAIRS) init_pair(static_cast<short>(pair), pcToCurses[fg], pcToCurses[bg]);
      }
    }
    return ColourMode::eight;
  }
  return ColourMode::mono;
}

}  // namespace

EightColourLook platformEightColourLook(uint8_t attr, int pairs) {
  const int fg = attr & 0x0F;
  const int bg = (attr >> 4) & 0x07;
  EightColourLook look;
  look.back = static_cast<uint8_t>(bg);
  look.fore = static_cast<uint8_t>(fg & 7);
  look.bold = fg >= 8;
  if (1 + bg * 8 + (fg & 7) < pairs) return look;
  if (fg >= 8) {
    // Bright on the background's own colour reads well on a PC: black
    // reads best on the grey, and keeps the background the sysop chose.
    look.fore = 0;
    look.bold = false;
  } else {
    // Text in the background's own colour is invisible on a PC as well.
    look.fore = 0;
    look.blank = true;
  }
  return look;
}

namespace {
CellLook lookOf(uint8_t attr, ColourMode mode) {
  const int fg = attr & 0x0F;
  const int bg = (attr >> 4) & 0x07;
  CellLook look;
  if (attr & 0x80) look.attrs |= A_BLINK;
  switch (mode) {
    case ColourMode::sixteen:
      look.pair = static_cast<short>(1 + bg * 16 + fg);
      break;
    case ColourMode::eight: {
      const EightColourLook eight = platformEightColourLook(attr, COLOR_PAIRS);
      if (eight.bold) look.attrs |= A_BOLD;
      look.pair = static_cast<short>(1 + eight.back * 8 + eight.fore);
      look.blank = eight.blank;
      break;
    }
    case ColourMode::mono:
      if (fg >= 8) look.attrs |= A_BOLD;
      if (bg != 0) look.attrs |= A_REVERSE;
      break;
  }
  return look;
}

void drawRow(const ScreenModel& model, int y, ColourMode mode) {
  std::array<cchar_t, ScreenModel::columns + 1> row{};
  for (int x = 1; x <= ScreenModel::columns; ++x) {
    const ScreenCell& c = model.cell(x, y);
    const CellLook look = lookOf(c.attr, mode);
    wchar_t text[2] = {look.blank ? L' ' : static_cast<wchar_t>(cp437ToUnicode(c.ch)), L'\0'};
    setcchar(&row[x - 1], text, look.attrs, look.pair, nullptr);
  }
  // The whole row at once: it neither wraps nor scrolls at the bottom right.
  mvwadd_wchnstr(stdscr, y - 1, 0, row.data(), ScreenModel::columns);
}

bool canAddressCursor(int fd);

// A hung-up terminal reports itself ready for ever; it is given up so that
// the idle loop does not spin on it.
bool hungUp(int fd) {
  pollfd p{fd, POLLIN, 0};
  return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

int TerminalSource::inputFd() const {
  const TerminalState& t = terminal();
  return t.active ? fileno(t.in) : -1;
}

void TerminalSource::service() {
  TerminalState& t = terminal();
  if (!t.active) return;
  // The idle loop's wait saw nothing on the terminal: no key, no hang-up.
  // The loop below leaves nothing behind in the library's own buffer, so
  // there is nothing to read; asking would cost two more system calls at
  // every wake-up of a waiting door. A signal (a resize) ends the wait with
  // an error, and then the terminal is read.
  if (polledInputEvents() == 0) return;
  wint_t wch = 0;
  int rc;
  while ((rc = wget_wch(stdscr, &wch)) != ERR) {
    const bool isKeyCode = rc == KEY_CODE_YES;
    if (isKeyCode && wch == KEY_RESIZE) {
      t.fullRedraw = true;
      continue;
    }
    const TerminalKeyCodes k = platformTerminalKeyCodes(static_cast<int>(wch), isKeyCode);
    if (k.count == 1) platformPushKey(k.codes[0]);
    if (k.count == 2) platformPushExtendedKey(k.codes[1]);
  }
  if (hungUp(fileno(t.in))) platformTerminalClose();
}

}  // namespace

TerminalKeyCodes platformTerminalKeyCodes(int wch, bool isKeyCode) {
  TerminalKeyCodes out;
  if (isKeyCode) {
    for (const KeyScan& k : extendedKeys) {
      if (k.key == wch) return TerminalKeyCodes{2, {0, k.scan}};
    }
    for (const KeyScan& k : ordinaryKeys) {
      if (k.key == wch) return TerminalKeyCodes{1, {k.scan, 0}};
    }
    return out;
  }
  if (wch == 0) return TerminalKeyCodes{2, {0, scanCtrlAt}};
  // Terminals send DEL for the backspace key; the PC's is BS.
  if (wch == 0x7F) return TerminalKeyCodes{1, {8, 0}};
  if (wch < 0) return out;
  const int byte = unicodeToCp437(static_cast<char32_t>(wch));
  if (byte < 0) return out;
  return TerminalKeyCodes{1, {static_cast<uint8_t>(byte), 0}};
}

bool platformTerminalOpen(int callerFd) {
  TerminalState& t = terminal();
  if (t.active) return true;
  if (headlessRequested()) return false;
  const int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  if (isCallersLine(callerFd, fd)) {
    ::close(fd);
    return false;
  }
  // Started in the background of a shell with job control (cmd &): the
  // terminal belongs to the job in front of it, and taking it over would
  // stop the door (SIGTTOU) until someone brings it forward, deaf to
  // SIGTERM meanwhile and with its caller's line never opened. Such a door
  // runs headless, and the terminal can stop it no more: a write to it goes
  // through, a read fails as a closed terminal's does.
  if (const pid_t front = tcgetpgrp(fd); front > 0 && front != getpgrp()) {
    ::close(fd);
    std::signal(SIGTTOU, SIG_IGN);
    std::signal(SIGTTIN, SIG_IGN);
    t.inBackground = true;
    return false;
  }
  const int inFd = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  FILE* out = fdopen(fd, "w");
  FILE* in = inFd >= 0 ? fdopen(inFd, "r") : nullptr;
  if (out == nullptr || in == nullptr) {
    if (out != nullptr) std::fclose(out); else ::close(fd);
    if (in != nullptr) std::fclose(in); else if (inFd >= 0) ::close(inFd);
    return false;
  }
  // A terminal that cannot place its cursor cannot show a screen; it is
  // left untouched.
  if (!canAddressCursor(fd)) {
    std::fclose(out);
    std::fclose(in);
    return false;
  }
  useUtf8Locale();

  // Curses would take over SIGINT, SIGQUIT and SIGTERM with handlers that
  // leave the process directly; the program's own end must stay the only
  // way out, so their dispositions are put back.
  constexpr int keptSignals[] = {SIGINT, SIGQUIT, SIGTERM};
  struct sigaction saved[std::size(keptSignals)] {};
  for (size_t i = 0; i < std::size(keptSignals); ++i) sigaction(keptSignals[i], nullptr, &saved[i]);
  SCREEN* screen = newterm(nullptr, out, in);
  for (size_t i = 0; i < std::size(keptSignals); ++i) sigaction(keptSignals[i], &saved[i], nullptr);
  if (screen == nullptr) {
    std::fclose(out);
    std::fclose(in);
    return false;
  }
  set_term(screen);
  raw();
  noecho();
  nonl();
  keypad(stdscr, TRUE);
  nodelay(stdscr, TRUE);
  set_escdelay(escapeDelayMs);

  t.screen = screen;
  t.out = out;
  t.in = in;
  t.mode = setUpColours();
  t.fullRedraw = true;
  t.cursorX = t.cursorY = t.cursorShown = -1;
  t.bellsSeen = platformScreen().bells();
  t.active = true;
  platformAddIdleSource(&t.source);
  platformTerminalRender();
  return true;
}

bool platformTerminalActive() { return terminal().active; }
bool platformTerminalInBackground() { return terminal().inBackground; }

bool platformTerminalUses(int fd) {
  const TerminalState& t = terminal();
  return t.active && isCallersLine(fd, fileno(t.out));
}

void platformTerminalGiveUpTo(int callerFd) {
  TerminalState& t = terminal();
  if (t.active && isCallersLine(callerFd, fileno(t.out))) platformTerminalClose();
}

void platformTerminalRender() {
  TerminalState& t = terminal();
  if (!t.active) return;
  ScreenModel& model = platformScreen();
  const int cx = std::min(model.cursorColumn() - 1, COLS - 1);
  const int cy = std::min(model.cursorRow() - 1, LINES - 1);
  const int shown = model.cursorVisible() ? 1 : 0;
  const int bells = model.bells();
  if (!t.fullRedraw && !model.anyDirty() && cx == t.cursorX && cy == t.cursorY && shown == t.cursorShown &&
      bells == t.bellsSeen) {
    return;
  }

  // The count starts again when the model is reset.
  const int newBells = bells >= t.bellsSeen ? bells - t.bellsSeen : bells;
  for (int i = 0; i < std::min(newBells, maxBellsPerRender); ++i) beep();
  t.bellsSeen = bells;

  if (t.fullRedraw || model.anyDirty()) {
    for (int y = 1; y <= ScreenModel::rows; ++y) {
      if (t.fullRedraw || model.rowDirty(y)) drawRow(model, y, t.mode);
    }
  }
  t.fullRedraw = false;
  model.markDrawn();

  // Hidden before drawing and shown after it, so that it never flickers
  // across the screen.
  if (shown == 0 && t.cursorShown != 0) curs_set(0);
  wmove(stdscr, cy, cx);
  wnoutrefresh(stdscr);
  doupdate();
  if (shown == 1 && t.cursorShown != 1) curs_set(1);
  t.cursorX = cx;
  t.cursorY = cy;
  t.cursorShown = shown;
}

void platformTerminalClose() {
  TerminalState& t = terminal();
  if (!t.active) return;
  t.active = false;
  platformRemoveIdleSource(&t.source);
  curs_set(1);
  endwin();
  delscreen(t.screen);
  t.screen = nullptr;
  std::fclose(t.out);
  std::fclose(t.in);
  t.out = t.in = nullptr;
}

// Last in the file: the terminfo header defines capability names (lines,
// columns, bell ...) as macros.
#include <term.h>

namespace {
bool canAddressCursor(int fd) {
  int error = 0;
  if (setupterm(nullptr, fd, &error) != OK) return false;
  const char* cup = tigetstr(const_cast<char*>("cup"));
  const bool ok = cup != nullptr && cup != reinterpret_cast<char*>(-1);
  del_curterm(cur_term);
  return ok;
}
}  // namespace
