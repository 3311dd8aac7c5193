// What the field, form and list tests share: a run on the headless machine
// with the text screen and the mouse driver set up, as the program has them.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "support/keys_of.h"
#include "support/shot.h"
#include "platform/headless/headless.h"
#include "tui/input.h"
#include "tui/screen.h"

namespace field_session {

// Runs body on m after setting the text mode and starting the mouse; returns
// what the screen showed when body ended.
inline Shot run(pc::headless::Session& m, const std::function<void()>& body) {
  Shot end;
  m.run([&] {
    set_text_mode();
    mouse_start(1);
    body();
    end = shot(m);
  });
  return end;
}

using typing::keys_of;

}  // namespace field_session
