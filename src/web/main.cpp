// velomi in a web page: the program over the page's front end, in the working folder the page keeps
// in the browser's storage.
//
// The page (web/velomi-page.js) mounts the folder and reads its own address before the program
// starts. `lang=sv|en` chooses the language as --lang does; `nomouse` and `nostatus` leave the
// pointer gestures and the status strip out, as --no-mouse and --no-status do. An address with
// `#keys=SCRIPT` (the headless key-script grammar, gesture tokens included; `seed=N` and `patience=N` as the headless
// options) replays the script through the host as --headless does and then hands the state dump, the text dump, the
// status line and the screen's pixels and colour registers of every {shot:NAME} and of the end to the page, which
// writes them into the element `velomi-result`. Without it, the keyboard and the mouse drive the program, through the
// same host as in the window.
#include <emscripten.h>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "core/program_state.h"
#include "core/startup.h"
#include "core/state_dump.h"
#include "engines/quadratic_lanes.h"
#include "engines/render_threads.h"
#include "host/gesture_host.h"
#include "platform/exit.h"
#include "platform/files.h"
#include "platform/language.h"
#include "platform/platform.h"
#include "platform/screen_image.h"
#include "platform/script.h"
#include "platform/scripted_front_end.h"
#include "platform/text_dump.h"
#include "platform/web/web_front_end.h"
#include "platform/web_request.h"
#include "storage/view_record.h"

namespace {

// clang-format off
EM_ASYNC_JS(int, velomi_open_folder, (), {
  return await Module.velomiOpenFolder();
});

EM_ASYNC_JS(void, velomi_finish, (int code), {
  await Module.velomiFinish(code);
});

EM_JS(void, velomi_saved, (), {
  Module.velomiSaveFolder();
});

EM_JS(void, velomi_message, (const char* text), {
  Module.velomiMessage(UTF8ToString(text));
});

EM_JS(void, velomi_record, (const char* name, const char* state, const char* text, const char* status,
                            const char* kind, int width, int height, const std::uint8_t* samples, int samplesSize,
                            const std::uint8_t* palette), {
  Module.velomiRecord(UTF8ToString(name), UTF8ToString(state), UTF8ToString(text), UTF8ToString(status),
                      UTF8ToString(kind), width, height, HEAPU8.slice(samples, samples + samplesSize),
                      palette ? HEAPU8.slice(palette, palette + 768) : null);
});

// A request field of the page's address, "" when it is not given.
EM_JS(char*, velomi_request_field, (const char* name), {
  var request = Module.velomiRequest || {};
  var value = request[UTF8ToString(name)];
  if (value === undefined || value === null) value = "";
  var size = lengthBytesUTF8(value) + 1;
  var buffer = _malloc(size);
  stringToUTF8(value, buffer, size);
  return buffer;
});

EM_JS(int, velomi_has_request_field, (const char* name), {
  var request = Module.velomiRequest || {};
  return request[UTF8ToString(name)] !== undefined ? 1 : 0;
});

EM_JS(void, velomi_replay_took, (double milliseconds), {
  Module.velomiReplayMs = milliseconds;
});

EM_JS(void, velomi_threads_used, (int threads), {
  Module.velomiThreads = threads;
});

// The vector unit the escape-time lanes run on (WASM_SIMD128, or WASM_SIMD128_FMA in the build with
// the fused multiply-add where the engine fuses it).
EM_JS(void, velomi_lanes_used, (const char* unit), {
  Module.velomiLanes = UTF8ToString(unit);
});
// clang-format on

std::string RequestField(const char* name) {
  char* raw = velomi_request_field(name);
  std::string value(raw);
  std::free(raw);
  return value;
}

bool HasRequestField(const char* name) { return velomi_has_request_field(name) != 0; }

// The program's state while it runs, for the page's PNG of the screen.
const velomi::ProgramState* gRunning = nullptr;

std::uint64_t ClockSeed() { return static_cast<std::uint64_t>(velomi::web::NowMs() * 1000.0); }

int RunProgram(velomi::Platform& io, velomi::ProgramState& s) {
  try {
    velomi::StartUp(s, io);
  } catch (const velomi::ProgramExit& e) {
    return e.code;
  }
  return 0;  // StartUp never returns
}

// The working folder, as the strip names it: the page keeps it in the browser's storage, and its
// path inside the page's file system would tell the user nothing.
std::string FolderName(velomi::Language language) {
  return language == velomi::Language::kSwedish ? "webbläsarens lagring" : "the browser's storage";
}

velomi::host::HostOptions HostOptionsOfAddress(velomi::Language language) {
  velomi::host::HostOptions options;
  options.mouse = !HasRequestField("nomouse");
  options.folderName = FolderName(language);
  return options;
}

bool StatusStripShown() { return !HasRequestField("nostatus"); }

// The screen as the headless screenshot holds it: the colour numbers and the colour registers in
// graphics mode, the rendered text screen in text mode; and the status line as --status-dump writes it.
void Record(const std::string& name, const velomi::ProgramState& s, const velomi::Platform& io,
            velomi::host::GestureLayer& layer) {
  const std::string state = velomi::StateDumpJson(s, io);
  const std::string text = velomi::TextDump(io.text);
  const std::string status = layer.StatusLine() + "\n";
  if (io.InGraphics()) {
    std::vector<std::uint8_t> palette(768);
    for (std::size_t i = 0; i < 256; ++i) {
      const velomi::DacEntry& e = io.gfx.Dac()[i];
      palette[3 * i] = velomi::DacTo8Bit(e.red);
      palette[3 * i + 1] = velomi::DacTo8Bit(e.green);
      palette[3 * i + 2] = velomi::DacTo8Bit(e.blue);
    }
    const std::vector<std::uint8_t>& pixels = io.gfx.Pixels();
    velomi_record(name.c_str(), state.c_str(), text.c_str(), status.c_str(), "indexed", io.gfx.Width(), io.gfx.Height(),
                  pixels.data(), static_cast<int>(pixels.size()), palette.data());
  } else {
    const std::vector<std::uint8_t> rgb = velomi::RenderTextScreen(io.text);
    velomi_record(name.c_str(), state.c_str(), text.c_str(), status.c_str(), "rgb", velomi::TextConsole::kColumns * 8,
                  velomi::TextConsole::kRows * 16, rgb.data(), static_cast<int>(rgb.size()), nullptr);
  }
}

void SaveFolder() { velomi_saved(); }

int ReplayScript(velomi::WebRequest& request, velomi::Language language) {
  const std::uint64_t seed = request.seed ? *request.seed : ClockSeed();
  velomi::ScriptedFrontEnd replay(std::move(request.script), request.patience);
  velomi::web::ShownFrontEnd shown(replay, StatusStripShown());
  velomi::host::GestureLayer layer(shown, HostOptionsOfAddress(language));
  velomi::ProgramState s;
  layer.Observe(s);
  layer.AllowLoad(s);
  velomi::Platform io(layer, seed);
  io.SetLanguage(language);
  replay.onShot = [&](const std::string& name) { Record(name, s, io, layer); };
  const double start = velomi::web::NowMs();
  const int code = RunProgram(io, s);
  velomi_replay_took(velomi::web::NowMs() - start);
  shown.PresentNow();
  Record("final", s, io, layer);
  return code;
}

}  // namespace

// The text chunks of the page's PNG of the screen, as the desktop's screenshot has them: `which` 0 is
// the view (the `velomi.view` chunk), 1 the Software chunk; NUL-terminated bytes, valid until the next
// call. Empty before the program runs.
extern "C" EMSCRIPTEN_KEEPALIVE const char* velomi_png_text(int which) {
  static std::string text;
  text.clear();
  if (gRunning == nullptr) return text.c_str();
  const std::vector<velomi::PngText> texts = velomi::ViewPngTexts(*gRunning);
  const std::size_t index = which == 0 ? 0 : 1;
  if (index < texts.size()) text = texts[index].text;
  return text.c_str();
}

int main() {
#if VELOMI_WEB_THREADS
  velomi::SetRenderThreads(0);  // one per core the browser reports (its pool of workers)
#else
  velomi::SetRenderThreads(1);
#endif
  velomi_threads_used(velomi::RenderThreads());
  velomi_lanes_used(velomi::quadratic_lanes::TargetName(velomi::quadratic_lanes::CurrentTarget()));
  if (velomi_open_folder() != 0) return 1;
  velomi::files::SetChangeObserver(&SaveFolder);
  if (HasRequestField("error")) return 2;  // the page has said what is wrong with its address
  velomi::WebRequest request;
  const std::string fault = velomi::ReadWebRequest(
      [](const char* name) -> std::optional<std::string> {
        if (!HasRequestField(name)) return std::nullopt;
        return RequestField(name);
      },
      request);
  if (!fault.empty()) {
    velomi_message(fault.c_str());
    velomi_finish(2);
    return 2;
  }
  const velomi::Language language = request.language;
  int code = 0;
  if (request.replay) {
    code = ReplayScript(request, language);
  } else {
    velomi::web::WebFrontEnd frontEnd(StatusStripShown());
    velomi::host::HostOptions options = HostOptionsOfAddress(language);
    options.clock = [] { return static_cast<std::int64_t>(velomi::web::NowMs()); };
    options.askBeforeQuit = true;
    velomi::host::GestureLayer layer(frontEnd, options);
    velomi::ProgramState s;
    gRunning = &s;
    layer.Observe(s);
    layer.AllowLoad(s);
    velomi::Platform io(layer, ClockSeed());
    io.SetLanguage(language);
    code = RunProgram(io, s);
    gRunning = nullptr;
  }
  velomi_finish(code);
  return code;
}
