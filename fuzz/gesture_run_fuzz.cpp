// Fuzzes gestures through the host layer over a whole program run: each input is a key script (the
// headless grammar, gestures and keys) replayed after a fixed start that sets a picture of 64 x 48
// with a low iteration limit, in a folder holding the shipped files afresh, with a new program
// state, host layer and platform. To keep each run short the script is cut to 48 items, a {poll:N}
// to N <= 2000, a wheel to 64 notches, and the patience is 64 key tests; shots are dropped.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <vector>

#include "cli/run.h"
#include "fuzz_folder.h"
#include "host/gesture_host.h"
#include "platform/script.h"
#include "platform/scripted_front_end.h"

namespace {

namespace fs = std::filesystem;

// Empties the working folder and puts the shipped palettes and counter into it.
void FreshFolder() {
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(".", ec)) fs::remove_all(e.path(), ec);
  for (const auto& e : fs::directory_iterator(fs::path(VELOMI_SOURCE_DIR) / "data", ec))
    if (e.path().extension() != ".py") fs::copy_file(e.path(), e.path().filename(), ec);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  velomi::fuzz::EnterPrivateFolder();
  std::vector<velomi::ScriptItem> items;
  try {
    items = velomi::ParseScript(std::string_view(reinterpret_cast<const char*>(data), size));
  } catch (const velomi::ScriptError&) {
    return 0;
  }
  std::vector<velomi::ScriptItem> script = velomi::ParseScript(
      "{down}{enter}64{enter}{down}{enter}48{enter}{down}{down}{down}{down}{down}{down}{enter}20{enter}");
  std::size_t taken = 0;
  for (const velomi::ScriptItem& item : items) {
    if (item.kind == velomi::ScriptItem::Kind::kShot) continue;
    if (item.polls > 2000) return 0;
    if (item.kind == velomi::ScriptItem::Kind::kGesture && std::abs(item.gesture.amount) > 64) return 0;
    if (++taken > 48) return 0;
    script.push_back(item);
  }
  FreshFolder();
  velomi::ScriptedFrontEnd frontEnd(std::move(script), 64);
  velomi::host::GestureLayer layer(frontEnd, velomi::host::HostOptions{});
  velomi::ProgramState s;
  layer.Observe(s);
  layer.AllowLoad(s);
  velomi::Platform io(layer, 1);
  velomi::cli::RunProgram(io, s);
  // The history points at one of its views, and the status line can always be composed.
  if (layer.HistorySize() > 0 && layer.HistoryPosition() >= layer.HistorySize()) __builtin_trap();
  (void)layer.StatusLine();
  return 0;
}
