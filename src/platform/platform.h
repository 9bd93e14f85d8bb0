// The platform as the program sees it: graphics surface, text console, keyboard, time, sound and
// random numbers. One instance per run, passed to every procedure.
#pragma once

#include <cstdint>
#include <random>
#include <string>

#include "platform/activity.h"
#include "platform/console.h"
#include "platform/exit.h"
#include "platform/front_end.h"
#include "platform/language.h"
#include "platform/surface.h"

namespace velomi {

class Platform {
 public:
  Platform(FrontEnd& frontEnd, std::uint64_t seed);

  GraphicsSurface gfx;
  TextConsole text;

  // Screen mode switching.
  void InitGraph(int mode);  // graphics mode on
  void CloseGraph();         // back to the text mode; nothing happens when graphics are not open
  void TextMode();           // text mode 3, 80 x 25 colour
  bool InGraphics() const { return gfx.IsOpen(); }

  // Keyboard, time, sound.
  bool KeyPressed() { return frontEnd_.KeyPressed(); }
  // Up to n key tests that surely find no key (FrontEnd::MissKeyTests); how many were made.
  std::uint64_t MissKeyTests(std::uint64_t n) { return frontEnd_.MissKeyTests(n); }
  std::uint8_t ReadKey() { return frontEnd_.ReadKey(); }
  bool ShiftHeld() { return frontEnd_.ShiftHeld(); }
  void Delay(int milliseconds) { frontEnd_.Delay(milliseconds); }
  void WaitForRetrace() { frontEnd_.WaitForRetrace(); }
  void StopSound() { ++stopSoundCount_; }
  std::uint64_t StopSoundCount() const { return stopSoundCount_; }

  // Line input at the cursor: typed characters echoed, Backspace removes one, Enter ends. The
  // result is cut to `capacity` characters.
  std::string ReadLine(std::size_t capacity = 20);

  // A uniformly distributed real in [0, 1), and an integer in [0, n).
  double Random();
  int RandomInt(int n);
  void Seed(std::uint64_t seed) { rng_.seed(seed); }

  FrontEnd& frontEnd() { return frontEnd_; }

  // The language of the texts shown (core/texts.h), set before the program starts.
  Language language() const { return language_; }
  void SetLanguage(Language language) { language_ = language; }

  // Where the program is (platform/activity.h): marked by the program, read only by a host layer.
  ActivityStack activities;

 private:
  FrontEnd& frontEnd_;
  std::mt19937_64 rng_;
  std::uint64_t stopSoundCount_ = 0;
  Language language_ = Language::kSwedish;
};

// Marks an activity for the life of the object.
class ActivityScope {
 public:
  ActivityScope(Platform& io, Activity a) : io_(io) { io_.activities.Push(a); }
  ~ActivityScope() { io_.activities.Pop(); }
  ActivityScope(const ActivityScope&) = delete;
  ActivityScope& operator=(const ActivityScope&) = delete;

 private:
  Platform& io_;
};

}  // namespace velomi
