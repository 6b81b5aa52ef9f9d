#pragma once
// Takes a terminal's cursor-position report (ESC [ row ; column R) out of
// what a caller sends, so that the answers to the door's own questions never
// reach the door as keys. It watches for as many reports as the door asked
// for: once they have come it lets everything through.
//
// While holding is on (the door is waiting for the answer) a report split
// across reads is put together; afterwards only a report that arrives in
// one piece is taken, so that a lone ESC the caller types is never held
// back waiting for what follows it.
#include <array>
#include <cstdint>
#include <string>

struct CursorPosition {
  uint16_t row = 0;
  uint16_t column = 0;
};

class CursorReportCatcher {
 public:
  static constexpr int maxReports = 2;
  // Watches for the next count reports (1 to maxReports).
  void watch(bool holdAcrossReads, int count);
  // Stops holding a report across reads; a part already held becomes input.
  void stopHolding(std::string& out);
  bool watching() const { return watching_; }

  // Feeds one read's bytes; appends what is not part of a report to out.
  void feed(const uint8_t* data, std::size_t size, std::string& out);

  // All the reports watched for have come.
  bool reported() const { return count_ == wanted_; }
  // How many have come, and where the cursor stood at each, in order.
  int reportCount() const { return count_; }
  CursorPosition report(int i) const { return reports_[static_cast<std::size_t>(i)]; }

 private:
  enum class State : uint8_t { text, escape, row, column };
  void put(uint8_t byte, std::string& out);
  void giveBack(std::string& out);

  bool watching_ = false;
  bool hold_ = false;
  int wanted_ = 1;
  int count_ = 0;
  std::array<CursorPosition, maxReports> reports_{};
  State state_ = State::text;
  std::string pending_;
  uint32_t number_ = 0;
  int digits_ = 0;
  uint16_t row_ = 0;
};
