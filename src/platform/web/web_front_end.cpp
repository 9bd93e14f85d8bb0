#include "platform/web/web_front_end.h"

#include <emscripten.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace velomi::web {

namespace {

// clang-format off
EM_ASYNC_JS(void, velomi_yield_to_browser, (), {
  await new Promise(function(resume) {
    var channel = new MessageChannel();
    channel.port1.onmessage = function() { resume(); };
    channel.port2.postMessage(0);
  });
});
// clang-format on

constexpr unsigned kPollsPerClockRead = 64;

struct NamedKey {
  const char* name;
  PcKey key;
};

constexpr NamedKey kNamedKeys[] = {
    {"Home", PcKey::kHome},
    {"ArrowUp", PcKey::kUp},
    {"PageUp", PcKey::kPageUp},
    {"ArrowLeft", PcKey::kLeft},
    {"ArrowRight", PcKey::kRight},
    {"End", PcKey::kEnd},
    {"ArrowDown", PcKey::kDown},
    {"PageDown", PcKey::kPageDown},
    {"Insert", PcKey::kInsert},
    {"Delete", PcKey::kDelete},
    {"Enter", PcKey::kEnter},
    {"Backspace", PcKey::kBackspace},
    {"Tab", PcKey::kTab},
    {"Escape", PcKey::kEscape},
    {"F1", PcKey::kF1},
    {"F2", PcKey::kF2},
    {"F3", PcKey::kF3},
    {"F4", PcKey::kF4},
    {"F5", PcKey::kF5},
    {"F6", PcKey::kF6},
    {"F7", PcKey::kF7},
    {"F8", PcKey::kF8},
    {"F9", PcKey::kF9},
    {"F10", PcKey::kF10},
    {"F11", PcKey::kF11},
    {"F12", PcKey::kF12},
};

// One character: a UTF-8 sequence of one code point.
bool IsOneCharacter(const char* s) {
  const std::size_t n = std::strlen(s);
  if (n == 0) return false;
  const auto lead = static_cast<unsigned char>(s[0]);
  const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  return n == length;
}

}  // namespace

double NowMs() { return emscripten_get_now(); }

void YieldToBrowser() { velomi_yield_to_browser(); }

KeyBytes TranslateBrowserKey(const char* key, const char* code, PcModifiers modifiers) {
  // Ctrl or Alt (but not both: that is AltGr on some systems) with a letter key, by its position.
  if (modifiers.ctrl != modifiers.alt && std::strncmp(code, "Key", 3) == 0 && code[3] >= 'A' && code[3] <= 'Z' &&
      code[4] == '\0')
    return TranslatePcKey(static_cast<PcKey>(static_cast<int>(PcKey::kLetterA) + (code[3] - 'A')), modifiers);
  for (const NamedKey& named : kNamedKeys)
    if (std::strcmp(key, named.name) == 0) return TranslatePcKey(named.key, modifiers);
  if (IsOneCharacter(key)) {
    const std::string bytes = TextToCp437(key);
    if (bytes.size() == 1) return {1, {static_cast<std::uint8_t>(bytes[0]), 0}};
  }
  return {};
}

WebFrontEnd::WebFrontEnd() : start_(NowMs()), lastYield_(start_) {
  emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, 1, &WebFrontEnd::OnKeyDown);
  emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, 1, &WebFrontEnd::OnKeyUp);
  emscripten_set_blur_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, 1, &WebFrontEnd::OnBlur);
}

WebFrontEnd::~WebFrontEnd() {
  emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, 1, nullptr);
  emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, 1, nullptr);
  emscripten_set_blur_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, 1, nullptr);
}

EM_BOOL WebFrontEnd::OnKeyDown(int, const EmscriptenKeyboardEvent* event, void* self) {
  auto* me = static_cast<WebFrontEnd*>(self);
  me->shift_ = event->shiftKey != 0;
  PcModifiers m;
  m.shift = event->shiftKey != 0;
  m.ctrl = event->ctrlKey != 0;
  m.alt = event->altKey != 0;
  const KeyBytes bytes = TranslateBrowserKey(event->key, event->code, m);
  if (bytes.count == 0) return EM_FALSE;  // the browser keeps what it does not give the program
  me->PushKey(bytes);
  return EM_TRUE;
}

EM_BOOL WebFrontEnd::OnKeyUp(int, const EmscriptenKeyboardEvent* event, void* self) {
  static_cast<WebFrontEnd*>(self)->shift_ = event->shiftKey != 0;
  return EM_FALSE;
}

EM_BOOL WebFrontEnd::OnBlur(int, const EmscriptenFocusEvent*, void* self) {
  static_cast<WebFrontEnd*>(self)->shift_ = false;  // a key released elsewhere is never seen
  return EM_FALSE;
}

void WebFrontEnd::PushKey(const KeyBytes& key) {
  if (keys_.size() < kKeyQueueKeys) keys_.push_back(key);
}

bool WebFrontEnd::KeyPressed() {
  if (pendingScan_ >= 0 || !keys_.empty()) return true;
  if (++polls_ % kPollsPerClockRead == 0) {
    const double now = NowMs();
    if (now - lastYield_ >= kYieldPeriodMs) {
      screen_.Present(now);
      YieldToBrowser();
      lastYield_ = NowMs();
    }
  }
  return pendingScan_ >= 0 || !keys_.empty();
}

std::uint8_t WebFrontEnd::ReadKey() {
  if (pendingScan_ >= 0) {
    const auto scan = static_cast<std::uint8_t>(pendingScan_);
    pendingScan_ = -1;
    return scan;
  }
  while (keys_.empty()) {
    screen_.Present(NowMs());
    emscripten_sleep(10);
  }
  const KeyBytes key = keys_.front();
  keys_.pop_front();
  lastYield_ = NowMs();
  if (key.count == 2) pendingScan_ = key.bytes[1];
  return key.bytes[0];
}

void WebFrontEnd::Delay(int milliseconds) { WaitUntil(NowMs() + std::max(milliseconds, 0)); }

void WebFrontEnd::WaitForRetrace() {
  const double frames = std::floor((NowMs() - start_) / kRetracePeriodMs) + 1;
  WaitUntil(start_ + frames * kRetracePeriodMs);
}

void WebFrontEnd::WaitUntil(double deadlineMs) {
  for (;;) {
    double now = NowMs();
    screen_.Present(now);
    now = NowMs();
    if (now >= deadlineMs) break;
    emscripten_sleep(static_cast<unsigned>(std::ceil(std::min(deadlineMs - now, kYieldPeriodMs))));
  }
  lastYield_ = NowMs();
}

void ShownFrontEnd::Busy() {
  if (++polls_ % kPollsPerClockRead != 0) return;
  const double now = NowMs();
  if (now - lastYield_ < WebFrontEnd::kYieldPeriodMs) return;
  screen_.Present(now);
  YieldToBrowser();
  lastYield_ = NowMs();
}

}  // namespace velomi::web
