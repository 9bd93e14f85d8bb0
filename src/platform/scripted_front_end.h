// A front end that replays a key script: the headless front end's keyboard and the test double.
//
// A key becomes available when the program blocks in ReadKey, or once it has tested KeyPressed
// `patience` times in a row without getting one ({poll:N} sets that count for one key). When the
// script is used up and the program waits again, the run ends (ProgramExit with code 0). Delays and
// retrace waits take no real time. A gesture's turn comes as a key's would; the host layer (if
// any) then turns it into keys, of which the first is available at once and the rest as typed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/front_end.h"
#include "platform/script.h"

namespace velomi {

class ScriptedFrontEnd : public FrontEnd {
 public:
  static constexpr std::int64_t kDefaultPatience = 1000000;

  explicit ScriptedFrontEnd(std::vector<ScriptItem> script, std::int64_t patience = kDefaultPatience);

  bool KeyPressed() override;
  std::uint64_t MissKeyTests(std::uint64_t n) override;
  std::uint8_t ReadKey() override;
  bool ShiftHeld() override { return shift_; }
  void Delay(int milliseconds) override { delayTotal_ += milliseconds > 0 ? milliseconds : 0; }
  void WaitForRetrace() override { ++retraces_; }
  void SetHost(GestureHost* host) override { host_ = host; }

  // Called with the name of each {shot:NAME} when it is taken.
  std::function<void(const std::string&)> onShot;

  // Appends more keys (for tests that feed keys as they go).
  void Append(const std::vector<ScriptItem>& items);
  bool Exhausted() const { return queue_.empty() && pending_.empty(); }
  std::uint64_t KeysRead() const { return keysRead_; }
  std::uint64_t KeyPressedTests() const { return keyPressedTests_; }
  std::uint64_t DelayTotal() const { return delayTotal_; }
  std::uint64_t Retraces() const { return retraces_; }

 private:
  // The program is waiting for a key: take the shots at the head of the script; end the run when
  // nothing is left.
  void Waiting();
  void Deliver();
  // Replaces the gesture at the head by the keys the host makes of it (none without a host).
  void Expand();
  // The number of empty tests after which the head key becomes available.
  std::int64_t DueTests() const;

  // The script's items in order: the parsed list itself, taken over rather than copied, read from
  // `head` on (a read item's texts are let go at once); an item put back at the front takes the
  // place of one read before it.
  class Queue {
   public:
    explicit Queue(std::vector<ScriptItem> items) : items_(std::move(items)) {}
    bool empty() const { return head_ == items_.size(); }
    ScriptItem& front() { return items_[head_]; }
    void pop_front() { items_[head_++] = ScriptItem{}; }
    void push_front(ScriptItem item);
    void append(const std::vector<ScriptItem>& items) { items_.insert(items_.end(), items.begin(), items.end()); }
    std::vector<ScriptItem>::const_iterator begin() const {
      return items_.begin() + static_cast<std::ptrdiff_t>(head_);
    }
    std::vector<ScriptItem>::const_iterator end() const { return items_.end(); }

   private:
    std::vector<ScriptItem> items_;
    std::size_t head_ = 0;
  };

  Queue queue_;
  std::deque<std::uint8_t> pending_;  // bytes of the delivered key not yet read
  std::int64_t patience_;
  std::int64_t missedTests_ = 0;
  bool available_ = false;  // the head key has become available to KeyPressed
  bool shift_ = false;
  std::uint64_t keysRead_ = 0;
  std::uint64_t keyPressedTests_ = 0;
  std::uint64_t delayTotal_ = 0;
  std::uint64_t retraces_ = 0;
  GestureHost* host_ = nullptr;
};

}  // namespace velomi
