// The program's modules keep their state in statics that hold their
// load-time values when the process starts. A second run in the same process
// (the tests) must start as the first did: each module registers the routine
// that puts its state back, and reset_load_state runs every one registered.
#pragma once

namespace pc {

// Registers a module's reset at static initialisation; a module holds one
// at namespace scope beside its state:
//   const pc::LoadStateReset load_state_reset(screen_state_reset);
// The resets run in no particular order: each touches its own module only.
class LoadStateReset {
 public:
  explicit LoadStateReset(void (*reset)());
};

// Puts every registered module back to its load-time state.
void reset_load_state();

}  // namespace pc
