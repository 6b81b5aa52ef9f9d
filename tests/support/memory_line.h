#pragma once
// A line whose far side is memory, driven by a test: what the caller sends,
// whether the carrier and clear-to-send are up, whether the far side takes
// output; and what the door sent, with DTR, RTS and the framing it set.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/lines/line.h"

class MemoryLine : public Line {
 public:
  // The caller's side.
  void peerSend(std::string_view bytes) {
    if (!carrier_) return;
    received(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  }
  // Everything the line has written to the far side since the last call.
  std::string peerTake() {
    flushOutput();
    std::string all;
    all.swap(sent_);
    return all;
  }
  void peerHangUp() {
    carrier_ = false;
    changed();
  }
  void setPeerClearToSend(bool on) {
    clearToSend_ = on;
    changed();
  }
  void setPeerDataSetReady(bool on) {
    dataSetReady_ = on;
    changed();
  }
  void setPeerRing(bool on) {
    ring_ = on;
    changed();
  }
  // While blocked the far side takes no output, like a caller who stopped
  // reading.
  void setPeerBlocked(bool on) { blocked_ = on; }

  // A test that feeds bytes and steps the hardware itself has them taken
  // as fast as it steps, unless it asks for the pace of a real line.
  void setReceivePaced(bool on) { paced_ = on; }
  bool receivePaced() const override { return paced_; }

  bool dtr() const { return dtr_; }
  bool rts() const { return rts_; }
  uint16_t divisor() const { return divisor_; }
  uint8_t lineControl() const { return lineControl_; }
  int framingChanges() const { return framingChanges_; }

  void setFraming(uint16_t divisor, uint8_t lineControl) override {
    divisor_ = divisor;
    lineControl_ = lineControl;
    ++framingChanges_;
  }
  void setModemControl(bool dtr, bool rts) override {
    dtr_ = dtr;
    rts_ = rts;
    Line::setModemControl(dtr, rts);
  }

 protected:
  bool writeFarSide(std::vector<uint8_t>& out) override {
    // A hung-up caller is a failed write, as on a socket.
    if (!carrier_) return false;
    if (blocked_) return true;
    sent_.append(out.begin(), out.end());
    out.clear();
    return true;
  }
  uint8_t farModemInputs() const override {
    return static_cast<uint8_t>((carrier_ ? lineDcd : 0) | (clearToSend_ ? lineCts : 0) |
                                (dataSetReady_ ? lineDsr : 0) | (ring_ ? lineRi : 0));
  }

 private:
  std::string sent_;
  bool carrier_ = true;
  bool clearToSend_ = true;
  bool dataSetReady_ = true;
  bool ring_ = false;
  bool blocked_ = false;
  bool paced_ = false;
  bool dtr_ = false;
  bool rts_ = false;
  uint16_t divisor_ = 0;
  uint8_t lineControl_ = 0;
  int framingChanges_ = 0;
};
