// A host layer: a front end over another front end, between it and the program (src/host/README.md).
// This base passes every call through unchanged; a layer overrides what it translates or adds.
#pragma once

#include <cstdint>

#include "core/program_state.h"
#include "platform/front_end.h"

namespace velomi {

class HostFrontEnd : public FrontEnd {
 public:
  explicit HostFrontEnd(FrontEnd& inner) : inner_(inner) {}

  void Attach(Platform& platform) override { inner_.Attach(platform); }
  bool KeyPressed() override { return inner_.KeyPressed(); }
  // MissKeyTests is not passed through by default: a layer sees every key test as a KeyPressed call,
  // with the state as the per-pixel renderer leaves it at that test. A layer that reads the state
  // only at KeyPressed calls, or not at all, may forward bulk tests to the inner front end.
  std::uint8_t ReadKey() override { return inner_.ReadKey(); }
  bool ShiftHeld() override { return inner_.ShiftHeld(); }
  void Delay(int milliseconds) override { inner_.Delay(milliseconds); }
  void WaitForRetrace() override { inner_.WaitForRetrace(); }
  void ModeChanged() override { inner_.ModeChanged(); }

  // The state a layer may read (never write); null until the program's state is given.
  void Observe(const ProgramState& state) { state_ = &state; }

 protected:
  FrontEnd& inner() { return inner_; }
  const ProgramState* state() const { return state_; }

 private:
  FrontEnd& inner_;
  const ProgramState* state_ = nullptr;
};

}  // namespace velomi
