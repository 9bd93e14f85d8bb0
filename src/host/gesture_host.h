// The host around the program in the window (and in headless runs with gesture tokens): turns
// gestures into the keys a user would type there, keeps a history of views, saves at any time with
// Ctrl+S and composes the status line. It reads the program state and the platform's activity
// marks to plan; it writes the state only by keys and, for the history, through the program's own
// load of a saved view (src/host/README.md).
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "host/host_front_end.h"
#include "host/status_text.h"
#include "platform/activity.h"
#include "platform/gesture.h"

namespace velomi::host {

struct HostOptions {
  // Pointer gestures act, and the keyboard has the host's help: Esc as the open tool's own cancel
  // key, and a question before Delete removes a saved view in the fractal chooser. Ctrl+S and the
  // history keys act either way.
  bool mouse = true;
  // The time in milliseconds by which a message stays first in the strip. Null: the layer's own
  // count (a microsecond for each key test, and the delays and retrace waits the program asks
  // for), which is the same on every replay of a key script.
  std::function<std::int64_t()> clock;
  // Ctrl+P and Ctrl+G (the window's): starts writing a poster (false) or a colour-cycling GIF
  // (true) of the shown view, and says what the strip shows at once; `exportNews` gives what the
  // strip should say about it since it last asked (none when nothing changed). Null: no exports.
  std::function<std::string(bool gif, const ProgramState& s)> startExport;
  std::function<std::optional<std::string>()> exportNews;
  // How the strip names the working folder when a view is saved in it; empty: by its path.
  std::string folderName;
  // With the keyboard help: Q on the setup screen, which ends the program, asks first while the
  // history holds views entered since the last save (the window's; a key script ends as it did).
  bool askBeforeQuit = false;
};

class GestureLayer final : public HostFrontEnd, public GestureHost {
 public:
  GestureLayer(FrontEnd& inner, HostOptions options) : HostFrontEnd(inner), options_(options) {}

  void Attach(Platform& platform) override;
  bool KeyPressed() override;
  std::uint64_t MissKeyTests(std::uint64_t n) override;
  std::uint8_t ReadKey() override;
  bool ShiftHeld() override;
  void Delay(int milliseconds) override;
  void WaitForRetrace() override;

  // The state the history restores into, through the program's load of a saved view.
  void AllowLoad(ProgramState& s) { loadInto_ = &s; }
  // A message the strip shows first for a while (a longer while than the host's own messages).
  void SetNotice(std::string text);
  // A message the strip shows first for a few seconds (a file written by the front end, ...).
  void Say(std::string text, std::int64_t forMs = kMessageMs);

  std::vector<GestureKey> Translate(const Gesture& g) override;
  // The strip's lines, joined by line ends.
  std::string StatusLine() override;
  void FileWritten(const std::string& name) override;
  bool DragFrame(const Gesture& drag, int& x1, int& y1, int& x2, int& y2) override;

  static constexpr std::int64_t kMessageMs = 4000;
  static constexpr std::int64_t kNoticeMs = 12000;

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

  // The keys the zoom box takes to come closest to a dragged rectangle, and the frame it draws.
  struct ZoomPlan {
    int inset = 0, dx = 0, dy = 0;
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  };

  std::int64_t Now() const;
  void Watch();
  void Changed(const ActivityMark& from, const ActivityMark& to);
  void Remember(std::vector<std::string> view);
  void PaletteNameTyped();
  void PictureEnded();
  std::uint8_t FromInner();
  bool ConfirmDelete();
  bool ConfirmQuit();
  // Shows `question` in the strip until the next key from the front end below: whether it is yes.
  bool AskedYes(std::string question);
  std::string Hints(const ActivityMark& here) const;
  bool PlanZoom(const Gesture& g, bool ifs, ZoomPlan& plan) const;
  std::vector<GestureKey> Zoom(const Gesture& g, bool ifs, std::uint8_t accept);
  std::vector<GestureKey> Reframe(const Gesture& g);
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
  std::size_t unsavedViews_ = 0;  // views entered in the history after its first and since the last save
  bool counterSeen_ = false;
  ActivityMark here_;                  // where the program was at its last key test or read
  std::uint64_t lastClickSerial_ = 0;  // the activity the last click was made in
  static constexpr unsigned kWatchStride = 64;
  std::uint64_t keyTests_ = 0;
  std::uint64_t drawingFrom_ = 0;  // the key tests made when the picture being drawn began
  std::int64_t delayMs_ = 0;       // the delays asked for, for the layer's own clock
  std::uint64_t retraces_ = 0;

  // The strip's message, and until when it comes first.
  std::string message_;
  std::int64_t messageUntil_ = 0;
  std::string question_;  // a question the strip asks until it is answered
  // The name box as it opened: saving a view (else loading a palette by name).
  bool nameBoxSaves_ = false;
  // A saved view the chooser was let delete: its file and title, to say what became of it.
  std::string deleting_, deletingTitle_;
  bool innerExtended_ = false;  // the last byte from the front end below was an extended key's 0
};

}  // namespace velomi::host
