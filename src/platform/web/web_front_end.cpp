#include "platform/web/web_front_end.h"

#include <emscripten.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/web/browser_keys.h"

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

}  // namespace

double NowMs() { return emscripten_get_now(); }

void YieldToBrowser() { velomi_yield_to_browser(); }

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
