// What the shell tests share: the whole program run on the headless
// machine; its screen is read through support/shot.h.
#pragma once

#include <string>

#include "support/keys_of.h"
#include "platform/headless/headless.h"
#include "support/shot.h"
#include "shell/program.h"

namespace session {

// Runs the program as it starts from its entry; returns the exit code.
inline int run(pc::headless::Session& m) {
  const std::string path = m.program_path();
  program_state_reset();
  return m.run([&] { program_run(path.c_str()); });
}

using typing::keys_of;

}  // namespace session
