// The registered resets of the modules' load-time state.
#include "platform/load_state.h"

#include <vector>

namespace pc {
namespace {

// Made at the first registration, whichever module's statics come first.
std::vector<void (*)()>& resets() {
  static std::vector<void (*)()> list;
  return list;
}

}  // namespace

LoadStateReset::LoadStateReset(void (*reset)()) { resets().push_back(reset); }

void reset_load_state() {
  for (void (*reset)() : resets()) reset();
}

}  // namespace pc
