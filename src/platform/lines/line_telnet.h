#pragma once
// A TCP listener that takes one caller and speaks telnet to it: the door
// offers to echo and to suppress go-ahead, asks for binary transmission
// both ways, escapes IAC in its output and strips commands from its input.
// Telnet clients send Enter as CR LF or CR NUL; both reach the door as CR.
#include <cstdint>
#include <string>

#include "platform/lines/line_fd.h"

struct telnet_t;
union telnet_event_t;

class TelnetLine : public FdLine {
 public:
  // Listens on host:port (host "" is the loopback address); on failure the
  // line is unusable and error says why.
  TelnetLine(const std::string& host, uint16_t port, std::string& error);
  // A caller the BBS already connected and negotiated with, on an inherited
  // socket: the door only frames its data (no negotiation of its own).
  explicit TelnetLine(int connectedFd);
  ~TelnetLine() override;

  bool listening() const { return listenFd_ >= 0; }
  bool connected() const { return readFd_ >= 0; }
  // The port actually listened on (useful with port 0).
  uint16_t localPort() const;
  int descriptor() const override { return readFd_; }
  void release() override;

 protected:
  bool answer() override;
  void readFarSide() override;
  int farInputFd() const override { return connected() ? readFd_ : listenFd_; }
  uint8_t farModemInputs() const override {
    return connected() ? lineCts | lineDsr | lineDcd : lineCts | lineDsr;
  }
  void encode(uint8_t byte) override;
  void consume(const uint8_t* data, size_t size) override;

 private:
  static void onEvent(telnet_t* telnet, telnet_event_t* event, void* self);
  void acceptCaller();

  int listenFd_ = -1;
  telnet_t* telnet_ = nullptr;
  bool afterCr_ = false;
  bool inherited_ = false;
};
