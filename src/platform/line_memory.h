#pragma once
// A line whose far side is memory, driven by a test: what the caller sends,
// whether the carrier and clear-to-send are up, whether the far side takes
// output; and what the door sent, with DTR, RTS and the framing it set.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/line.h"

class MemoryLine : public Line {
 public:
  // The caller's side.
  void peerSend(std::string_view bytes);
  // Everything the line has written to the far side since the last call.
  std::string peerTake();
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

  void setFraming(uint16_t divisor, uint8_t lineControl) override;
  void setModemControl(bool dtr, bool rts) override;

 protected:
  bool writeFarSide(std::vector<uint8_t>& out) override;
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
