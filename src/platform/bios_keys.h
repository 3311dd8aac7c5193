// The codes the keyboard BIOS returns: scan code << 8 | character, the scan
// codes those of a US keyboard. The terminal's input decoder, the scripted
// machine and the program all take their key codes from here.
#pragma once

#include <cstdint>
#include <string_view>

namespace pc::keys {

// A key as the BIOS returns it: scan code << 8 | character.
using KeyCode = uint16_t;

constexpr KeyCode KEY_ESC = 0x011B;
constexpr KeyCode KEY_ENTER = 0x1C0D;
constexpr KeyCode KEY_PAD_ENTER = 0xE00D;
constexpr KeyCode KEY_TAB = 0x0F09;
constexpr KeyCode KEY_SHIFT_TAB = 0x0F00;
constexpr KeyCode KEY_BACKSPACE = 0x0E08;
constexpr KeyCode KEY_SPACE = 0x3920;
constexpr KeyCode KEY_F1 = 0x3B00;
constexpr KeyCode KEY_F2 = 0x3C00;
constexpr KeyCode KEY_F3 = 0x3D00;
constexpr KeyCode KEY_F4 = 0x3E00;
constexpr KeyCode KEY_F5 = 0x3F00;
constexpr KeyCode KEY_F6 = 0x4000;
constexpr KeyCode KEY_F7 = 0x4100;
constexpr KeyCode KEY_F8 = 0x4200;
constexpr KeyCode KEY_F9 = 0x4300;
constexpr KeyCode KEY_F10 = 0x4400;
constexpr KeyCode KEY_UP = 0x4800;
constexpr KeyCode KEY_DOWN = 0x5000;
constexpr KeyCode KEY_LEFT = 0x4B00;
constexpr KeyCode KEY_RIGHT = 0x4D00;
constexpr KeyCode KEY_HOME = 0x4700;
constexpr KeyCode KEY_END = 0x4F00;
constexpr KeyCode KEY_PGUP = 0x4900;
constexpr KeyCode KEY_PGDN = 0x5100;
constexpr KeyCode KEY_INS = 0x5200;
constexpr KeyCode KEY_DEL = 0x5300;
constexpr KeyCode KEY_CTRL_LEFT = 0x7300;
constexpr KeyCode KEY_CTRL_RIGHT = 0x7400;
constexpr KeyCode KEY_CTRL_END = 0x7500;
constexpr KeyCode KEY_CTRL_HOME = 0x7700;

// The grey cursor-block keys of an enhanced keyboard (low byte 0xE0).
constexpr KeyCode KEY_GREY_UP = 0x48E0;
constexpr KeyCode KEY_GREY_DOWN = 0x50E0;
constexpr KeyCode KEY_GREY_LEFT = 0x4BE0;
constexpr KeyCode KEY_GREY_RIGHT = 0x4DE0;
constexpr KeyCode KEY_GREY_HOME = 0x47E0;
constexpr KeyCode KEY_GREY_END = 0x4FE0;
constexpr KeyCode KEY_GREY_PGUP = 0x49E0;
constexpr KeyCode KEY_GREY_PGDN = 0x51E0;
constexpr KeyCode KEY_GREY_INS = 0x52E0;
constexpr KeyCode KEY_GREY_DEL = 0x53E0;
constexpr KeyCode KEY_GREY_CTRL_LEFT = 0x73E0;
constexpr KeyCode KEY_GREY_CTRL_RIGHT = 0x74E0;
constexpr KeyCode KEY_GREY_CTRL_END = 0x75E0;
constexpr KeyCode KEY_GREY_CTRL_HOME = 0x77E0;

// The code of a key from its scan code and character.
constexpr KeyCode bios_key(uint8_t scan, uint8_t character) {
  return static_cast<KeyCode>(scan << 8 | character);
}

namespace detail {
// The keys of each row of the main block, unshifted and shifted character
// in turn, from the row's first scan code.
struct KeyRow {
  uint8_t first_scan;
  std::string_view characters;
};
inline constexpr KeyRow KEY_ROWS[] = {
    {0x02, "1!2@3#4$5%6^7&8*9(0)-_=+"},    // 0x02..0x0D
    {0x10, "qQwWeErRtTyYuUiIoOpP[{]}"},    // 0x10..0x1B
    {0x1E, "aAsSdDfFgGhHjJkKlL;:'\"`~"},   // 0x1E..0x29
    {0x2B, "\\|zZxXcCvVbBnNmM,<.>/?"},     // 0x2B..0x35
};
}  // namespace detail

// The scan code of the key a printable ASCII character is typed on (with
// or without Shift) on a US keyboard; 0 for any other character.
constexpr uint8_t scan_code(char c) {
  if (c == ' ') return 0x39;  // the space bar
  for (const detail::KeyRow& row : detail::KEY_ROWS) {
    const size_t at = row.characters.find(c);
    if (at != std::string_view::npos) return static_cast<uint8_t>(row.first_scan + at / 2);
  }
  return 0;
}

// Alt+key: the key's scan code and no character; the digit row, '-' and
// '=' have codes of their own; 0 for a character no Alt combination gives.
constexpr KeyCode alt_key(char c) {
  if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  if (c >= 'a' && c <= 'z') return bios_key(scan_code(c), 0);
  if (c >= '1' && c <= '9') return static_cast<KeyCode>((0x78 + c - '1') << 8);
  if (c == '0') return 0x8100;
  if (c == '-') return 0x8200;
  if (c == '=') return 0x8300;
  return 0;
}

// The characters whose Alt key types a letter of its own in the program's
// text fields (Alt+A types an a with an acute accent, Alt+1 an inverted
// exclamation mark). A terminal sends Alt+key as ESC and the key, so ESC
// followed at once by one of these is that Alt key; ESC followed at once
// by any other key is ESC, then the key.
constexpr std::string_view ALT_LETTER_KEYS = "aeiounmvb12";

constexpr bool alt_types_letter(char c) {
  if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return c != '\0' && ALT_LETTER_KEYS.find(c) != std::string_view::npos;
}

}  // namespace pc::keys
