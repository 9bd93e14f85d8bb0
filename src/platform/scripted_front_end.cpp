/*
 * Feeds a program its keys from a script, through key-pressed tests and blocking reads. Both use
 * Waiting to take the shots at the head of the queue and Expand to replace a gesture by its keys;
 * Deliver then moves one key's bytes to pending_. Once a test has reported a key, available_ holds
 * that answer until ReadKey takes it.
 */
#include "platform/scripted_front_end.h"

#include <algorithm>

#include "platform/exit.h"
#include "platform/gesture.h"

namespace velomi {

ScriptedFrontEnd::ScriptedFrontEnd(std::vector<ScriptItem> script, std::int64_t patience)
    : queue_(std::move(script)), patience_(patience < 0 ? 0 : patience) {}

void ScriptedFrontEnd::Queue::push_front(ScriptItem item) {
  if (head_ > 0) {
    items_[--head_] = std::move(item);
  } else {
    items_.insert(items_.begin(), std::move(item));
  }
}

void ScriptedFrontEnd::Append(const std::vector<ScriptItem>& items) { queue_.append(items); }

void ScriptedFrontEnd::Waiting() {
  while (!queue_.empty() && queue_.front().kind == ScriptItem::Kind::kShot) {
    std::string name = queue_.front().shot;
    queue_.pop_front();
    if (onShot) onShot(name);
  }
  // Ends the run when the script is used up, so callers may read the front of the queue after
  // Waiting returns.
  if (queue_.empty()) throw ProgramExit{0};
}

void ScriptedFrontEnd::Deliver() {
  ScriptItem item = std::move(queue_.front());
  queue_.pop_front();
  pending_.assign(item.bytes.begin(), item.bytes.end());
  shift_ = item.shift;
  available_ = false;
  missedTests_ = 0;
}

void ScriptedFrontEnd::Expand() {
  const Gesture g = queue_.front().gesture;
  queue_.pop_front();
  if (host_ == nullptr) return;
  // The keys are pushed to the front in reverse, so that they come out in the order Translate gave
  // them.
  const std::vector<GestureKey> keys = host_->Translate(g);
  for (auto k = keys.rbegin(); k != keys.rend(); ++k) {
    ScriptItem item;
    item.bytes = k->bytes;
    item.shift = k->shift;
    item.polls = k + 1 == keys.rend() ? 0 : -1;  // the first key is there at once
    queue_.push_front(std::move(item));
  }
}

std::int64_t ScriptedFrontEnd::DueTests() const {
  // The head of the script may be a shot: it is taken when the key after it is due.
  for (const auto& item : queue_) {
    if (item.kind != ScriptItem::Kind::kShot) return item.polls >= 0 ? item.polls : patience_;
  }
  return patience_;
}

std::uint64_t ScriptedFrontEnd::MissKeyTests(std::uint64_t n) {
  if (!pending_.empty() || available_) return 0;
  const std::int64_t due = DueTests();
  if (missedTests_ >= due) return 0;
  // Stops short of the test that would find the key: with 5 due, 2 missed and n = 10, it counts 3
  // and leaves the next to KeyPressed.
  const std::uint64_t made = std::min<std::uint64_t>(n, static_cast<std::uint64_t>(due - missedTests_));
  missedTests_ += static_cast<std::int64_t>(made);
  keyPressedTests_ += made;
  return made;
}

bool ScriptedFrontEnd::KeyPressed() {
  ++keyPressedTests_;
  if (!pending_.empty() || available_) return true;
  for (;;) {
    if (missedTests_ < DueTests()) {
      ++missedTests_;
      return false;
    }
    Waiting();
    if (queue_.front().kind == ScriptItem::Kind::kGesture) {
      Expand();  // a gesture of no keys lets the next item come as it would have come
      continue;
    }
    available_ = true;
    return true;
  }
}

std::uint8_t ScriptedFrontEnd::ReadKey() {
  // An extended key takes two calls: the first delivers it and returns 0, the second returns the
  // scan code left in pending_ without touching the queue.
  if (pending_.empty()) {
    if (!available_) {
      Waiting();
      while (queue_.front().kind == ScriptItem::Kind::kGesture) {
        Expand();
        Waiting();
      }
    }
    Deliver();
  }
  std::uint8_t b = pending_.front();
  pending_.pop_front();
  ++keysRead_;
  missedTests_ = 0;
  return b;
}

}  // namespace velomi
