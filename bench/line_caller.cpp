// A caller on a line, for the benchmarks. It starts a program (the door, or
// one of the floor programs beside it) with COM1 on a fresh line of the
// chosen kind, plays a short script (wait for a text, answer with a text),
// and then measures one thing:
//
//   line_caller screen --line KIND --until TEXT [--runs N] [--save FILE] -- PROGRAM ARGS...
//       the time from starting the program to the last byte of TEXT on the
//       line, over N fresh starts
//   line_caller stream --line KIND --from TEXT --until TEXT [--runs N] [--save FILE] -- PROGRAM ARGS...
//       the time from the arrival of the first byte of FROM to the arrival
//       of the last byte of UNTIL, and the bytes from the one to the other,
//       over N fresh starts; FILE gets those bytes of the first run (what a
//       floor program then sends the same way)
//   line_caller echo --line KIND [--expect TEXT | --send TEXT]... [--keys N] [--gap-us G]
//                    [--min-gap-us M] [--samples FILE] -- PROGRAM ARGS...
//       the time from a typed key leaving the caller to its echo arriving,
//       for N keys: letters and backspaces, so that the typed line stays
//       short (a letter echoes as itself, a backspace as BS space BS); the
//       next key follows its echo after M microseconds and a pause drawn
//       evenly from 1 to G more (G 0: none), the same pauses in every run.
//       FILE gets every key's time, one a line.
//       Also the program's CPU (scheduler time, /proc/PID/schedstat) and its
//       sleeps (voluntary context switches) per key over the keys timed.
//   line_caller flood --line KIND [--expect TEXT | --send TEXT]... [--rate BPS] [--seconds S]
//                     -- PROGRAM ARGS...
//       pours letters and backspaces onto the line at BPS bit/s (10 bits a
//       character; 38400 unless given) for S seconds, written as they fall
//       due every millisecond, and reads the echoes meanwhile: the
//       program's CPU share and wake-ups a second (voluntary context
//       switches) while it pours, whether every key was echoed, and how
//       late each echo came after its key was due at the line's pace (a
//       receiver that lets 16 characters in at once after a pause, then one
//       per character time).
//
// KIND is socket (a socket pair; the program gets socket:3), pty (the
// program opens the slave side as tty:PATH), telnet (the program listens on
// a free loopback port, telnet:127.0.0.1:PORT, and this caller connects) or
// stdio (pipes on the program's standard input and output). The program
// runs with SCRAWLMARK_HEADLESS=1 in the directory given by --dir, unless
// --sysop-screen is given: PROGRAM then starts the door on a terminal of
// its own (tmux new-session -d ...) and may end before it.
//
// Texts take the escapes \e \r \n \b \\ and \xHH. The results go to
// standard output as one line of name=value pairs (times in microseconds).
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace {

[[noreturn]] void fail(const std::string& why) {
  std::fprintf(stderr, "line_caller: %s\n", why.c_str());
  std::exit(1);
}

double nowUs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
}

std::string unescape(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 == text.size()) {
      out += text[i];
      continue;
    }
    const char c = text[++i];
    switch (c) {
      case 'e': out += '\x1b'; break;
      case 'r': out += '\r'; break;
      case 'n': out += '\n'; break;
      case 'b': out += '\b'; break;
      case 'x':
        if (i + 2 < text.size()) {
          out += static_cast<char>(std::strtol(text.substr(i + 1, 2).c_str(), nullptr, 16));
          i += 2;
        }
        break;
      default: out += c; break;
    }
  }
  return out;
}

struct Step {
  bool expect;  // wait for the text; otherwise send it
  std::string text;
};

struct Options {
  std::string mode;
  std::string line = "socket";
  std::string dir = ".";
  std::string from;
  std::string until;
  std::string save;
  int runs = 20;
  int keys = 2000;
  int gapUs = 0;
  int minGapUs = 0;
  bool sysopScreen = false;
  std::string samples;
  int timeoutMs = 10000;
  double rate = 38400;
  double seconds = 5;
  std::vector<Step> script;
  std::vector<std::string> program;
};

Options parse(int argc, char** argv) {
  Options o;
  if (argc < 2) fail("usage: line_caller screen|stream|echo|flood [options] -- PROGRAM ARGS...");
  o.mode = argv[1];
  int i = 2;
  auto value = [&](const char* name) -> std::string {
    if (i + 1 >= argc) fail(std::string("missing value after ") + name);
    return argv[++i];
  };
  for (; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--") {
      for (++i; i < argc; ++i) o.program.emplace_back(argv[i]);
      break;
    }
    if (a == "--line") o.line = value("--line");
    else if (a == "--dir") o.dir = value("--dir");
    else if (a == "--from") o.from = unescape(value("--from"));
    else if (a == "--until") o.until = unescape(value("--until"));
    else if (a == "--save") o.save = value("--save");
    else if (a == "--runs") o.runs = std::atoi(value("--runs").c_str());
    else if (a == "--keys") o.keys = std::atoi(value("--keys").c_str());
    else if (a == "--gap-us") o.gapUs = std::atoi(value("--gap-us").c_str());
    else if (a == "--min-gap-us") o.minGapUs = std::atoi(value("--min-gap-us").c_str());
    else if (a == "--sysop-screen") o.sysopScreen = true;
    else if (a == "--samples") o.samples = value("--samples");
    else if (a == "--timeout-ms") o.timeoutMs = std::atoi(value("--timeout-ms").c_str());
    else if (a == "--rate") o.rate = std::atof(value("--rate").c_str());
    else if (a == "--seconds") o.seconds = std::atof(value("--seconds").c_str());
    else if (a == "--expect") o.script.push_back({true, unescape(value("--expect"))});
    else if (a == "--send") o.script.push_back({false, unescape(value("--send"))});
    else fail("unknown option " + a);
  }
  if (o.program.empty()) fail("no program given");
  return o;
}

// A running program and the caller's end of its line.
struct Session {
  pid_t pid = -1;
  int fd = -1;       // what the caller reads and writes (a socket, a pty master)
  int writeFd = -1;  // stdio: the pipe into the program; otherwise fd
  std::string seen;  // everything read so far
};

uint16_t freeLoopbackPort() {
  const int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  if (s < 0 || bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
      getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
    fail("no free loopback port");
  }
  close(s);
  return ntohs(a.sin_port);
}

int connectLoopback(uint16_t port, int timeoutMs) {
  const double end = nowUs() + timeoutMs * 1e3;
  for (;;) {
    const int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
      const int on = 1;
      setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
      return s;
    }
    close(s);
    if (nowUs() > end) fail("the program never listened on port " + std::to_string(port));
    usleep(500);
  }
}

// Starts the program on a fresh line; the clock for a start-up time starts
// right before the call.
Session start(const Options& o) {
  Session s;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, o.dir.c_str());
  std::string setting;
  int childEnd = -1;
  int childIn = -1;
  int childOut = -1;
  uint16_t port = 0;
  if (o.line == "socket") {
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) fail("socketpair");
    s.fd = s.writeFd = pair[0];
    childEnd = pair[1];
    posix_spawn_file_actions_adddup2(&actions, childEnd, 3);
    setting = "socket:3";
  } else if (o.line == "pty") {
    const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) fail("no pty");
    s.fd = s.writeFd = master;
    setting = std::string("tty:") + ptsname(master);
  } else if (o.line == "telnet") {
    port = freeLoopbackPort();
    setting = "telnet:127.0.0.1:" + std::to_string(port);
  } else if (o.line == "stdio") {
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) fail("pipe");
    childIn = in[0];
    childOut = out[1];
    s.writeFd = in[1];
    s.fd = out[0];
    posix_spawn_file_actions_adddup2(&actions, childIn, 0);
    posix_spawn_file_actions_adddup2(&actions, childOut, 1);
    setting = "stdio";
  } else {
    fail("unknown line kind " + o.line);
  }

  std::vector<std::string> envText;
  for (char** e = environ; *e; ++e) {
    if (std::strncmp(*e, "SCRAWLMARK_COM1=", 16) != 0 && std::strncmp(*e, "SCRAWLMARK_HEADLESS=", 20) != 0) {
      envText.emplace_back(*e);
    }
  }
  envText.push_back("SCRAWLMARK_COM1=" + setting);
  if (!o.sysopScreen) envText.push_back("SCRAWLMARK_HEADLESS=1");
  std::vector<char*> envp;
  for (std::string& e : envText) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<std::string> args = o.program;
  std::vector<char*> argp;
  for (std::string& a : args) argp.push_back(a.data());
  argp.push_back(nullptr);

  if (posix_spawnp(&s.pid, argp[0], &actions, nullptr, argp.data(), envp.data()) != 0) {
    fail("cannot start " + o.program[0]);
  }
  posix_spawn_file_actions_destroy(&actions);
  if (childEnd >= 0) close(childEnd);
  if (childIn >= 0) close(childIn);
  if (childOut >= 0) close(childOut);
  if (o.line == "telnet") s.fd = s.writeFd = connectLoopback(port, o.timeoutMs);
  return s;
}

// Reads until text has arrived (searching from `from` in what was seen);
// returns the index just past it.
size_t waitFor(Session& s, const std::string& text, size_t from, int timeoutMs) {
  const double end = nowUs() + timeoutMs * 1e3;
  char buffer[65536];
  for (;;) {
    const size_t at = s.seen.find(text, from);
    if (at != std::string::npos) return at + text.size();
    const double left = (end - nowUs()) / 1e3;
    pollfd p{s.fd, POLLIN, 0};
    if (left <= 0 || poll(&p, 1, static_cast<int>(left) + 1) == 0) {
      fail("timed out waiting for the program's output; the last of it: " +
           s.seen.substr(s.seen.size() > 120 ? s.seen.size() - 120 : 0));
    }
    const ssize_t n = read(s.fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) fail("the line closed before the expected output came");
    s.seen.append(buffer, static_cast<size_t>(n));
  }
}

void sendText(Session& s, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = write(s.writeFd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) fail("cannot write to the line");
    done += static_cast<size_t>(n);
  }
}

size_t runScript(Session& s, const Options& o) {
  size_t at = 0;
  for (const Step& step : o.script) {
    if (step.expect) {
      at = waitFor(s, step.text, at, o.timeoutMs);
    } else {
      sendText(s, step.text);
    }
  }
  return at;
}

// Hangs up and waits for the program to end (it sees its carrier drop); a
// program that does not end is killed.
void finish(Session& s) {
  if (s.writeFd >= 0 && s.writeFd != s.fd) close(s.writeFd);
  if (s.fd >= 0) close(s.fd);
  s.fd = s.writeFd = -1;
  for (int i = 0; i < 300; ++i) {
    int status = 0;
    if (waitpid(s.pid, &status, WNOHANG) == s.pid) return;
    usleep(10000);
  }
  kill(s.pid, SIGKILL);
  waitpid(s.pid, nullptr, 0);
}

// What the scheduler counts for a process: its CPU time and how often it
// went to sleep of its own accord.
struct Counters {
  double cpuNs = 0;
  double sleeps = 0;
};

Counters counters(pid_t pid) {
  Counters c;
  const std::string dir = "/proc/" + std::to_string(pid);
  if (FILE* f = std::fopen((dir + "/schedstat").c_str(), "r")) {
    unsigned long long ns = 0;
    if (std::fscanf(f, "%llu", &ns) == 1) c.cpuNs = static_cast<double>(ns);
    std::fclose(f);
  }
  if (FILE* f = std::fopen((dir + "/status").c_str(), "r")) {
    char line[256];
    while (std::fgets(line, sizeof line, f)) {
      unsigned long long n = 0;
      if (std::sscanf(line, "voluntary_ctxt_switches: %llu", &n) == 1) c.sleeps = static_cast<double>(n);
    }
    std::fclose(f);
  }
  return c;
}

double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t i = std::min(v.size() - 1, static_cast<size_t>(p / 100.0 * static_cast<double>(v.size())));
  return v[i];
}

int screenMode(const Options& o) {
  if (o.until.empty()) fail("screen needs --until");
  std::vector<double> times;
  for (int r = 0; r < o.runs; ++r) {
    const double t0 = nowUs();
    Session s = start(o);
    const size_t end = waitFor(s, o.until, 0, o.timeoutMs);
    times.push_back(nowUs() - t0);
    if (r == 0 && !o.save.empty()) {
      FILE* f = std::fopen(o.save.c_str(), "wb");
      if (!f) fail("cannot write " + o.save);
      std::fwrite(s.seen.data(), 1, end, f);
      std::fclose(f);
    }
    finish(s);
  }
  std::printf("runs=%zu median_us=%.1f min_us=%.1f p90_us=%.1f\n", times.size(), percentile(times, 50),
              percentile(times, 0), percentile(times, 90));
  return 0;
}

// Reads until text has arrived and returns the index just past it, with the
// time of the read that brought its first byte.
size_t waitForTimed(Session& s, const std::string& text, size_t from, int timeoutMs, double& firstByteUs) {
  const double end = nowUs() + timeoutMs * 1e3;
  char buffer[65536];
  // When each read ended: the bytes before readEnds[i] had come by readAt[i].
  std::vector<size_t> readEnds{s.seen.size()};
  std::vector<double> readAt{nowUs()};
  // Each read is searched once, with enough before it for a text split
  // across two reads.
  size_t searchFrom = from;
  for (;;) {
    const size_t at = s.seen.find(text, searchFrom);
    if (at != std::string::npos) {
      size_t i = 0;
      while (i + 1 < readEnds.size() && readEnds[i] <= at) ++i;
      firstByteUs = readAt[i];
      return at + text.size();
    }
    const double left = (end - nowUs()) / 1e3;
    pollfd p{s.fd, POLLIN, 0};
    if (left <= 0 || poll(&p, 1, static_cast<int>(left) + 1) == 0) fail("timed out waiting for the program's output");
    const ssize_t n = read(s.fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) fail("the line closed before the expected output came");
    searchFrom = std::max(from, s.seen.size() >= text.size() ? s.seen.size() - text.size() + 1 : size_t{0});
    s.seen.append(buffer, static_cast<size_t>(n));
    readEnds.push_back(s.seen.size());
    readAt.push_back(nowUs());
  }
}

int streamMode(const Options& o) {
  if (o.from.empty() || o.until.empty()) fail("stream needs --from and --until");
  std::vector<double> rates;
  std::vector<double> times;
  size_t bytes = 0;
  for (int r = 0; r < o.runs; ++r) {
    Session s = start(o);
    double firstUs = 0;
    double lastUs = 0;
    const size_t begin = waitForTimed(s, o.from, 0, o.timeoutMs, firstUs) - o.from.size();
    const size_t end = waitForTimed(s, o.until, begin, o.timeoutMs, lastUs);
    lastUs = nowUs();
    bytes = end - begin;
    times.push_back(lastUs - firstUs);
    rates.push_back(static_cast<double>(bytes) / (lastUs - firstUs));  // bytes per microsecond: MB/s
    if (r == 0 && !o.save.empty()) {
      FILE* f = std::fopen(o.save.c_str(), "wb");
      if (!f) fail("cannot write " + o.save);
      std::fwrite(s.seen.data() + begin, 1, bytes, f);
      std::fclose(f);
    }
    finish(s);
  }
  std::printf("runs=%zu bytes=%zu median_us=%.1f min_us=%.1f median_mbs=%.2f best_mbs=%.2f\n", times.size(), bytes,
              percentile(times, 50), percentile(times, 0), percentile(rates, 50), percentile(rates, 100));
  return 0;
}

int echoMode(const Options& o) {
  // A small generator of its own: the same pauses for door and floor.
  uint32_t seed = 12345;
  auto pauses = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return seed >> 8;
  };
  Session s = start(o);
  size_t at = runScript(s, o);
  // Letters up to this many, then backspaces down to none: the typed line
  // stays far below its 255 characters.
  constexpr int lineSpan = 50;
  constexpr int warmup = 50;
  std::vector<double> times;
  int length = 0;
  bool typing = true;
  Counters before;
  for (int k = 0; k < o.keys + warmup; ++k) {
    if (k == warmup) before = counters(s.pid);
    if (typing && length == lineSpan) typing = false;
    if (!typing && length == 0) typing = true;
    const std::string key = typing ? std::string(1, static_cast<char>('a' + k % 26)) : std::string("\b");
    const std::string echo = typing ? key : std::string("\b \b");
    length += typing ? 1 : -1;
    const double t0 = nowUs();
    sendText(s, key);
    at = waitFor(s, echo, at, o.timeoutMs);
    const double t1 = nowUs();
    if (k >= warmup) times.push_back(t1 - t0);
    const unsigned pause = static_cast<unsigned>(o.minGapUs) + (o.gapUs > 0 ? 1 + pauses() % static_cast<unsigned>(o.gapUs) : 0);
    if (pause > 0) usleep(pause);
    // What was seen is no longer needed; keep the buffer small.
    if (s.seen.size() > 65536) {
      s.seen.erase(0, at);
      at = 0;
    }
  }
  const Counters after = counters(s.pid);
  finish(s);
  if (!o.samples.empty()) {
    FILE* f = std::fopen(o.samples.c_str(), "w");
    if (!f) fail("cannot write " + o.samples);
    for (double t : times) std::fprintf(f, "%.2f\n", t);
    std::fclose(f);
  }
  const double keys = static_cast<double>(times.size());
  std::printf("keys=%zu median_us=%.1f p99_us=%.1f min_us=%.1f max_us=%.1f cpu_ns_per_key=%.0f sleeps_per_key=%.3f\n",
              times.size(), percentile(times, 50), percentile(times, 99), percentile(times, 0), percentile(times, 100),
              (after.cpuNs - before.cpuNs) / keys, (after.sleeps - before.sleeps) / keys);
  return 0;
}

int floodMode(const Options& o) {
  Session s = start(o);
  size_t at = runScript(s, o);
  s.seen.erase(0, at);
  const double characterUs = 10e6 / o.rate;
  constexpr double burst = 16;
  // Letters and backspaces by turns: the typed line stays one long.
  auto keyAt = [](size_t i) { return i % 2 == 0 ? 'a' : '\b'; };
  auto echoSize = [](size_t i) -> size_t { return i % 2 == 0 ? 1 : 3; };
  std::vector<double> due;        // when each key was due at the line's pace
  std::vector<size_t> echoEnds;   // where its echo ends in what comes back
  std::vector<size_t> readEnds;   // what had come back by ...
  std::vector<double> readAt;     // ... this time
  double allowance = burst;       // the pace's, in characters
  double paceAt = 0;
  size_t echoed = 0;
  char buffer[65536];
  auto readEchoes = [&](int timeoutMs) {
    pollfd p{s.fd, POLLIN, 0};
    if (poll(&p, 1, timeoutMs) <= 0) return;
    const ssize_t n = read(s.fd, buffer, sizeof buffer);
    if (n <= 0) return;
    echoed += static_cast<size_t>(n);
    readEnds.push_back(echoed);
    readAt.push_back(nowUs());
  };
  const Counters before = counters(s.pid);
  const double t0 = nowUs();
  const double end = t0 + o.seconds * 1e6;
  std::string pending;
  for (double now = t0; now < end; now = nowUs()) {
    const size_t want = static_cast<size_t>((now - t0) / characterUs);
    for (size_t i = due.size(); i < want; ++i) {
      pending += keyAt(i);
      // The pace: the allowance grows by one character per character time,
      // up to a burst; a character comes in when there is one.
      double t = std::max(now, paceAt);
      allowance = std::min(burst, allowance + (t - paceAt) / characterUs);
      if (allowance < 1) {
        t += (1 - allowance) * characterUs;
        allowance = 1;
      }
      allowance -= 1;
      paceAt = t;
      due.push_back(t);
      echoEnds.push_back((echoEnds.empty() ? 0 : echoEnds.back()) + echoSize(i));
    }
    if (!pending.empty()) {
      sendText(s, pending);
      pending.clear();
    }
    readEchoes(1);
  }
  const Counters after = counters(s.pid);
  const double pouredUs = nowUs() - t0;
  const size_t expected = echoEnds.empty() ? 0 : echoEnds.back();
  for (double stop = nowUs() + 5e6; echoed < expected && nowUs() < stop;) readEchoes(100);
  finish(s);
  std::vector<double> late;
  size_t r = 0;
  for (size_t i = 0; i < due.size() && echoEnds[i] <= echoed; ++i) {
    while (readEnds[r] < echoEnds[i]) ++r;
    late.push_back(readAt[r] - due[i]);
  }
  std::printf("keys=%zu echoed_keys=%zu cpu_pct=%.2f wakes_per_s=%.1f late_p99_us=%.0f late_max_us=%.0f\n", due.size(),
              late.size(), (after.cpuNs - before.cpuNs) / (pouredUs * 1e3) * 100,
              (after.sleeps - before.sleeps) / (pouredUs / 1e6), percentile(late, 99), percentile(late, 100));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  signal(SIGPIPE, SIG_IGN);
  const Options o = parse(argc, argv);
  if (o.mode == "screen") return screenMode(o);
  if (o.mode == "echo") return echoMode(o);
  if (o.mode == "stream") return streamMode(o);
  if (o.mode == "flood") return floodMode(o);
  fail("unknown mode " + o.mode);
}
