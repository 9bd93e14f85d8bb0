#include "platform/scripted_front_end.h"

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

bool ScriptedFrontEnd::KeyPressed() {
  ++keyPressedTests_;
  if (!pending_.empty() || available_) return true;
  // The head of the script may be a shot: it is taken when the key after it is due.
  std::int64_t due = patience_;
  for (const auto& item : queue_) {
    if (item.kind == ScriptItem::Kind::kKey) {
      if (item.polls >= 0) due = item.polls;
      break;
    }
  }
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
