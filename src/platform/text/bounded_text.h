#pragma once
// Texts inside the door are byte strings (code page 437) with a maximum
// length; storing a longer text keeps its first characters.
#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

template <std::size_t Max>
class Text {
 public:
  static constexpr std::size_t maxLength = Max;

  Text() = default;
  Text(std::string_view v) { assign(v); }          // NOLINT(google-explicit-constructor)
  Text(const char* v) { assign(std::string_view(v)); }  // NOLINT(google-explicit-constructor)
  Text(const std::string& v) { assign(v); }         // NOLINT(google-explicit-constructor)

  Text& operator=(std::string_view v) { assign(v); return *this; }
  Text& operator=(const char* v) { assign(std::string_view(v)); return *this; }
  Text& operator=(const std::string& v) { assign(v); return *this; }

  void assign(std::string_view v) { s_.assign(v.substr(0, std::min(v.size(), Max))); }
  // Appends one character unless the text is already full.
  void append(char c) { if (s_.size() < Max) s_.push_back(c); }
  void append(std::string_view v) { s_.append(v.substr(0, std::min(v.size(), Max - s_.size()))); }
  void clear() { s_.clear(); }
  void popBack() { if (!s_.empty()) s_.pop_back(); }

  const std::string& str() const { return s_; }
  operator std::string_view() const { return s_; }  // NOLINT(google-explicit-constructor)
  std::size_t size() const { return s_.size(); }
  bool empty() const { return s_.empty(); }
  char operator[](std::size_t i) const { return s_[i]; }

  friend bool operator==(const Text& a, std::string_view b) { return a.s_ == b; }

 private:
  std::string s_;
};

using Text255 = Text<255>;
