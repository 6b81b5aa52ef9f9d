// How many bytes per second the door's output path carries: door output
// through the port layer, the UART driver and its interrupt routine, the
// UART model, into the line's buffer; and the local ANSI emulator that
// draws a screen file on the sysop's screen. Each comes with its floor, the
// last stage of the same path on its own: the line's buffer taking bytes,
// and screen memory taking them as cells.
//
// The text is the demo's screen file, in the pieces of up to 255 bytes that
// the door's texts are.
#include <benchmark/benchmark.h>

#include <array>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "comm/port_layer.h"
#include "comm/uart_driver.h"
#include "console/ansi_emulator.h"
#include "door/output.h"
#include "door/session.h"
#include "platform/lines/line.h"
#include "platform/pc/pc_hardware.h"
#include "platform/setup/wiring.h"
#include "platform/terminal/screen.h"
#include "support/remote_line.h"

namespace {

// A line whose far side takes everything at once and keeps nothing.
class SinkLine : public Line {
 public:
  uint64_t written = 0;

 protected:
  bool writeFarSide(std::vector<uint8_t>& out) override {
    written += out.size();
    out.clear();
    return true;
  }
};

const std::string& screenText() {
  static const std::string text = [] {
    std::ifstream in(SCRAWLMARK_DEMO_SCREEN, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }();
  return text;
}

std::vector<std::string> pieces() {
  std::vector<std::string> out;
  const std::string& all = screenText();
  for (size_t i = 0; i < all.size(); i += 255) out.push_back(all.substr(i, 255));
  return out;
}

// A remote session on COM1 behind the built-in driver, as start-up leaves
// it, with the sink as the caller's line. As in the door, there is a line
// behind every port; the others stay unused.
struct RemoteSession {
  SinkLine line;
  std::array<SinkLine, 3> unused;
  RemoteSession() {
    doorResetSession();
    platformScreen().reset();
    platformScreen().setWindow(1, 1, 80, 24);
    connectCallerOnCom1(line, 115200);
    for (uint8_t port = 2; port <= 4; ++port) platformSetSerialLine(port, &unused[port - 2]);
    door.screenRows = 25;
  }
  ~RemoteSession() {
    disconnectCallerOnCom1();
    for (uint8_t port = 2; port <= 4; ++port) platformSetSerialLine(port, nullptr);
  }
};

void countBytes(benchmark::State& state, uint64_t bytes) {
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
}

// The caller's side of every output operation: carrier test, then each byte
// through comSendChar.
void BM_CallerPath(benchmark::State& state) {
  RemoteSession session;
  const std::vector<std::string> texts = pieces();
  uint64_t bytes = 0;
  for (auto _ : state) {
    for (const std::string& t : texts) doorSendRemote(t);
    bytes += screenText().size();
  }
  countBytes(state, bytes);
  if (session.line.written == 0) state.SkipWithError("nothing reached the line");
}
BENCHMARK(BM_CallerPath);

// doorWrite: the caller's side and the sysop's screen (its text output).
void BM_DoorWrite(benchmark::State& state) {
  RemoteSession session;
  const std::vector<std::string> texts = pieces();
  uint64_t bytes = 0;
  for (auto _ : state) {
    for (const std::string& t : texts) doorWrite(t);
    bytes += screenText().size();
  }
  countBytes(state, bytes);
}
BENCHMARK(BM_DoorWrite);

// The screen file's way: byte by byte to the caller and through the local
// ANSI emulator.
void BM_ScreenFileDisplay(benchmark::State& state) {
  RemoteSession session;
  door.useLocalAnsi = true;
  const std::string& text = screenText();
  uint64_t bytes = 0;
  for (auto _ : state) {
    for (char c : text) doorWriteChar(static_cast<uint8_t>(c));
    bytes += text.size();
  }
  door.useLocalAnsi = false;
  countBytes(state, bytes);
}
BENCHMARK(BM_ScreenFileDisplay);

// Floor of the caller's side: the line's buffer alone, a byte at a time as
// the UART hands them over.
void BM_LineBufferFloor(benchmark::State& state) {
  SinkLine line;
  const std::string& text = screenText();
  uint64_t bytes = 0;
  for (auto _ : state) {
    for (char c : text) line.send(static_cast<uint8_t>(c));
    bytes += text.size();
  }
  line.flushOutput();
  countBytes(state, bytes);
}
BENCHMARK(BM_LineBufferFloor);

// The local ANSI emulator on the screen model.
void BM_LocalAnsi(benchmark::State& state) {
  platformScreen().reset();
  platformScreen().setWindow(1, 1, 80, 24);
  ansiLocalReset();
  std::vector<Text255> texts;
  for (const std::string& p : pieces()) texts.emplace_back(p);
  uint64_t bytes = 0;
  for (auto _ : state) {
    for (const Text255& t : texts) ansiLocalString(t);
    bytes += screenText().size();
  }
  countBytes(state, bytes);
}
BENCHMARK(BM_LocalAnsi);

// Floor of the emulator: the bytes stored straight into the cells of a text
// screen, one after the other, as a program writing to screen memory does.
void BM_ScreenMemoryFloor(benchmark::State& state) {
  std::array<ScreenCell, ScreenModel::columns * ScreenModel::rows> cells{};
  const std::string& text = screenText();
  size_t at = 0;
  uint64_t bytes = 0;
  for (auto _ : state) {
    for (char c : text) {
      cells[at] = ScreenCell{static_cast<uint8_t>(c), 0x07};
      if (++at == cells.size()) at = 0;
    }
    benchmark::DoNotOptimize(cells.data());
    benchmark::ClobberMemory();
    bytes += text.size();
  }
  countBytes(state, bytes);
}
BENCHMARK(BM_ScreenMemoryFloor);

}  // namespace

int main(int argc, char** argv) {
  // The registrations the program makes at start-up (the machine in the
  // idle loop and as the lines' watcher).
  platformWire();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
