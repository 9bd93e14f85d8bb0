// The host around the program in the window (and in headless runs with gesture tokens): turns
// gestures into the keys a user would type there, keeps a history of views, saves at any time with
// Ctrl+S and composes the status line. It reads the program state and the platform's activity
// marks to plan; it writes the state only by keys and, for the history, through the program's own
// load of a saved view (src/host/README.md).
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "host/host_front_end.h"
#include "host/status_text.h"
#include "platform/activity.h"
#include "platform/gesture.h"

namespace velomi::host {

struct HostOptions {
  bool mouse = true;  // pointer gestures act (Ctrl+S and the history keys always do)
};

class GestureLayer final : public HostFrontEnd, public GestureHost {
 public:
  GestureLayer(FrontEnd& inner, HostOptions options) : HostFrontEnd(inner), options_(options) {}

  void Attach(Platform& platform) override;
  bool KeyPressed() override;
  std::uint64_t MissKeyTests(std::uint64_t n) override;
  std::uint8_t ReadKey() override;
  bool ShiftHeld() override;

  // The state the history restores into, through the program's load of a saved view.
  void AllowLoad(ProgramState& s) { loadInto_ = &s; }
  // A line the strip shows in place of the last file until a file is written.
  void SetNotice(std::string text) { lastFile_ = std::move(text); }

  std::vector<GestureKey> Translate(const Gesture& g) override;
  std::string StatusLine() override;
  void FileWritten(const std::string& name) override;

  // The views kept (the twelve lines a saved view holds after its title) and the current one.
  std::size_t HistorySize() const { return history_.size(); }
  std::size_t HistoryPosition() const { return position_; }

 private:
  // What the host still has to do on its own, after keys it delivered.
  enum class Pending : std::uint8_t {
    kNone,
    kRedrawAfterSave,  // S went in while drawing: when the drawing has stopped, redraw with w
    kSaveAtLastPoll,   // w went in after the picture: deliver S at the redraw's last poll
  };

  void Watch();
  std::vector<GestureKey> Zoom(const Gesture& g, bool ifs, std::uint8_t accept);
  std::vector<GestureKey> Julia(const Gesture& g);
  std::vector<GestureKey> Setup(const Gesture& g);
  std::vector<GestureKey> Chooser(const Gesture& g, bool fractal);
  std::vector<GestureKey> Editor(const Gesture& g);
  std::vector<GestureKey> Save();
  std::vector<GestureKey> History(int direction);
  bool AtLastPixel() const;

  HostOptions options_;
  Platform* io_ = nullptr;
  ProgramState* loadInto_ = nullptr;
  std::deque<GestureKey> own_;  // keys of the host's own, delivered before the inner front end's
  std::deque<std::uint8_t> ownBytes_;
  bool ownShift_ = false;
  bool shiftFromHost_ = false;  // the last key came from the host: its Shift state holds
  Pending pending_ = Pending::kNone;

  // The history of views.
  struct ViewFields;
  std::vector<std::vector<std::string>> history_;
  std::size_t position_ = 0;  // index of the current view in history_ (when not empty)
  std::vector<double> watched_;
  bool watching_ = false;
  std::int16_t lastSaveCounter_ = 0;
  bool counterSeen_ = false;
  std::string lastFile_;
  ActivityMark here_;                  // where the program was at its last key test or read
  std::uint64_t lastClickSerial_ = 0;  // the activity the last click was made in
  static constexpr unsigned kWatchStride = 64;
  unsigned keyTests_ = 0;
};

}  // namespace velomi::host
