/*
 * Runs a small state machine over the caller's bytes, keeping everything since an ESC in pending_
 * until it completes a report or proves not to be one. feed() passes bytes to put() while
 * watching; a complete report is dropped from the input, a failed one goes through giveBack() to
 * out, so other input keeps its order.
 */
#include "platform/lines/cursor_report.h"

namespace {
// A row or column of more digits than this is no report of a real screen.
constexpr int maxDigits = 4;
}  // namespace

void CursorReportCatcher::watch(bool holdAcrossReads, int count) {
  // Keeps count_ a valid index into reports_: a count of 5 becomes 2, and 0 becomes 1.
  wanted_ = count < 1 ? 1 : (count > maxReports ? maxReports : count);
  count_ = 0;
  watching_ = true;
  hold_ = holdAcrossReads;
}

void CursorReportCatcher::stopHolding(std::string& out) {
  hold_ = false;
  giveBack(out);
}

void CursorReportCatcher::giveBack(std::string& out) {
  out += pending_;
  pending_.clear();
  state_ = State::text;
}

void CursorReportCatcher::feed(const uint8_t* data, std::size_t size, std::string& out) {
  for (std::size_t i = 0; i < size; ++i) {
    if (!watching_) {
      out.push_back(static_cast<char>(data[i]));
    } else {
      put(data[i], out);
    }
  }
  if (!hold_) giveBack(out);
}

void CursorReportCatcher::put(uint8_t byte, std::string& out) {
  const bool digit = byte >= '0' && byte <= '9';
  switch (state_) {
    case State::text:
      if (byte == 0x1B) {
        pending_.assign(1, static_cast<char>(byte));
        state_ = State::escape;
      } else {
        out.push_back(static_cast<char>(byte));
      }
      return;
    case State::escape:
      if (byte == '[') {
        pending_.push_back('[');
        state_ = State::row;
        number_ = 0;
        digits_ = 0;
        return;
      }
      break;
    case State::row:
      if (digit && digits_ < maxDigits) {
        pending_.push_back(static_cast<char>(byte));
        number_ = number_ * 10 + (byte - '0');
        ++digits_;
        return;
      }
      if (byte == ';' && digits_ > 0) {
        pending_.push_back(';');
        // At most four digits, so 9999 at the highest, which fits 16 bits.
        row_ = static_cast<uint16_t>(number_);
        state_ = State::column;
        number_ = 0;
        digits_ = 0;
        return;
      }
      break;
    case State::column:
      if (digit && digits_ < maxDigits) {
        pending_.push_back(static_cast<char>(byte));
        number_ = number_ * 10 + (byte - '0');
        ++digits_;
        return;
      }
      if (byte == 'R' && digits_ > 0) {
        reports_[static_cast<std::size_t>(count_)] = CursorPosition{row_, static_cast<uint16_t>(number_)};
        // May end the watch in mid-read; feed() then copies the remaining bytes straight to out.
        if (++count_ == wanted_) watching_ = false;
        pending_.clear();
        state_ = State::text;
        return;
      }
      break;
  }
  // Not a report after all: what was held is the caller's, and this byte
  // may begin a report of its own.
  giveBack(out);
  // The state is text again, so this recurses only once. In ESC ESC [ 5 ; 7 R the first ESC goes
  // to out and the second starts the report.
  put(byte, out);
}
