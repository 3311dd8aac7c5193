// What the field, form and list tests share: a run on the headless machine
// with the text screen and the mouse driver set up, as the program has them.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/headless/headless.h"
#include "tui/input.h"
#include "tui/screen.h"

namespace field_session {

// Runs body on m after setting the text mode and starting the mouse.
inline void run(pc::headless::Machine& m, const std::function<void()>& body) {
  m.run([&] {
    set_text_mode();
    mouse_start(1);
    body();
  });
}

// The keys of a printable ASCII text as key codes with their scan codes.
inline std::vector<uint16_t> keys_of(const std::string& text) {
  static const char* rows[] = {"1234567890-=", "qwertyuiop[]", "asdfghjkl;'`", "\\zxcvbnm,./"};
  static const char* shifted[] = {"!@#$%^&*()_+", "QWERTYUIOP{}", "ASDFGHJKL:\"~", "|ZXCVBNM<>?"};
  static const int first_scan[] = {0x02, 0x10, 0x1E, 0x2B};
  std::vector<uint16_t> codes;
  for (char c : text) {
    uint16_t scan = c == ' ' ? 0x39 : 0;
    for (int r = 0; r < 4 && scan == 0; ++r)
      for (int i = 0; rows[r][i] != 0; ++i)
        if (rows[r][i] == c || shifted[r][i] == c) scan = static_cast<uint16_t>(first_scan[r] + i);
    codes.push_back(static_cast<uint16_t>(scan << 8 | static_cast<uint8_t>(c)));
  }
  return codes;
}

}  // namespace field_session
