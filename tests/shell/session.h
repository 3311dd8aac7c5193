// What the shell tests share: the whole program run on the headless
// machine, and script steps that read the screen while it waits.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "support/keys_of.h"
#include "platform/headless/headless.h"
#include "shell/program.h"

namespace session {

// Runs the program as it starts from its entry; returns the exit code.
inline int run(pc::headless::Session& m) {
  const std::string path = m.program_path();
  program_state_reset();
  return m.run([&] { program_run(path.c_str()); });
}

// The 25 rows of the screen as UTF-8 text.
inline std::vector<std::string> rows(const pc::headless::Session& m) {
  std::vector<std::string> r;
  for (int row = 0; row < 25; ++row) r.push_back(m.row_text(row));
  return r;
}

// A script step that keeps the screen's rows in out.
inline std::function<void()> keep_rows(pc::headless::Session& m, std::vector<std::string>& out) {
  return [&m, &out] { out = rows(m); };
}

// A script step that keeps one text of the screen in out.
inline std::function<void()> keep_text(pc::headless::Session& m, int row, int column, int length,
                                       std::string& out) {
  return [&m, row, column, length, &out] { out = m.text(row, column, length); };
}

using typing::keys_of;

}  // namespace session
