#include "platform/scripted_front_end.h"

#include <algorithm>

#include "platform/exit.h"

namespace velomi {

ScriptedFrontEnd::ScriptedFrontEnd(std::vector<ScriptItem> script, std::int64_t patience)
    : queue_(script.begin(), script.end()), patience_(patience < 0 ? 0 : patience) {}

void ScriptedFrontEnd::Append(const std::vector<ScriptItem>& items) {
  queue_.insert(queue_.end(), items.begin(), items.end());
}

void ScriptedFrontEnd::Waiting() {
  while (!queue_.empty() && queue_.front().kind == ScriptItem::Kind::kShot) {
    std::string name = queue_.front().shot;
    queue_.pop_front();
    if (onShot) onShot(name);
  }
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

std::int64_t ScriptedFrontEnd::DueTests() const {
  // The head of the script may be a shot: it is taken when the key after it is due.
  for (const auto& item : queue_) {
    if (item.kind == ScriptItem::Kind::kKey) return item.polls >= 0 ? item.polls : patience_;
  }
  return patience_;
}

std::uint64_t ScriptedFrontEnd::MissKeyTests(std::uint64_t n) {
  if (!pending_.empty() || available_) return 0;
  const std::int64_t due = DueTests();
  if (missedTests_ >= due) return 0;
  const std::uint64_t made = std::min<std::uint64_t>(n, static_cast<std::uint64_t>(due - missedTests_));
  missedTests_ += static_cast<std::int64_t>(made);
  keyPressedTests_ += made;
  return made;
}

bool ScriptedFrontEnd::KeyPressed() {
  ++keyPressedTests_;
  if (!pending_.empty() || available_) return true;
  const std::int64_t due = DueTests();
  if (missedTests_ < due) {
    ++missedTests_;
    return false;
  }
  Waiting();
  available_ = true;
  return true;
}

std::uint8_t ScriptedFrontEnd::ReadKey() {
  if (pending_.empty()) {
    if (!available_) Waiting();
    Deliver();
  }
  std::uint8_t b = pending_.front();
  pending_.pop_front();
  ++keysRead_;
  missedTests_ = 0;
  return b;
}

}  // namespace velomi
