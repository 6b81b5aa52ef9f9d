#pragma once
// Takes a terminal's cursor-position report (ESC [ row ; column R) out of
// what a caller sends, so that the answer to the door's own question never
// reaches the door as keys. It watches for one report: once one has come
// it lets everything through.
//
// While holding is on (the door is waiting for the answer) a report split
// across reads is put together; afterwards only a report that arrives in
// one piece is taken, so that a lone ESC the caller types is never held
// back waiting for what follows it.
#include <cstdint>
#include <string>

class CursorReportCatcher {
 public:
  void watch(bool holdAcrossReads);
  // Stops holding a report across reads; a part already held becomes input.
  void stopHolding(std::string& out);
  bool watching() const { return watching_; }

  // Feeds one read's bytes; appends what is not part of a report to out.
  void feed(const uint8_t* data, std::size_t size, std::string& out);

  bool reported() const { return reported_; }
  uint16_t row() const { return row_; }
  uint16_t column() const { return column_; }

 private:
  enum class State : uint8_t { text, escape, row, column };
  void put(uint8_t byte, std::string& out);
  void giveBack(std::string& out);

  bool watching_ = false;
  bool hold_ = false;
  bool reported_ = false;
  State state_ = State::text;
  std::string pending_;
  uint32_t number_ = 0;
  int digits_ = 0;
  uint16_t row_ = 0;
  uint16_t column_ = 0;
};
