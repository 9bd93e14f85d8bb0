// Strings of a fixed capacity, in code page 437 bytes. Assignments cut, never overrun.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

namespace velomi {

template <std::size_t Capacity>
class FixedString {
 public:
  static constexpr std::size_t kCapacity = Capacity;

  FixedString() = default;
  FixedString(std::string_view text) { Assign(text); }  // NOLINT: implicit by design
  FixedString& operator=(std::string_view text) {
    Assign(text);
    return *this;
  }

  void Assign(std::string_view text) { text_.assign(text.substr(0, std::min(text.size(), Capacity))); }
  // Appends one character when there is room; returns whether it was kept.
  bool Push(char c) {
    if (text_.size() >= Capacity) return false;
    text_.push_back(c);
    return true;
  }
  void Pop() {
    if (!text_.empty()) text_.pop_back();
  }
  void Clear() { text_.clear(); }

  const std::string& str() const { return text_; }
  std::size_t size() const { return text_.size(); }
  bool empty() const { return text_.empty(); }
  operator std::string_view() const { return text_; }  // NOLINT: implicit by design

  friend bool operator==(const FixedString& a, std::string_view b) { return a.text_ == b; }

 private:
  std::string text_;
};

}  // namespace velomi
