#include "platform/terminal/input_decoder.h"

#include <array>
#include <charconv>

#include "platform/cp437.h"
#include "platform/pc.h"

namespace pc::terminal {
namespace {

constexpr char ESC = '\x1b';
// Longer escape sequences are garbage: dropped whole once they end (or as
// soon as this much of one has come).
constexpr size_t MAX_SEQUENCE = 64;
constexpr size_t MAX_PENDING = 4096;

// ---- Keys typed as ASCII ---------------------------------------------------

struct CharScan {
  char c;
  uint8_t scan;
};

// US keyboard: each printable character and the scan code of its key.
constexpr CharScan PRINTABLE_SCANS[] = {
    {'`', 0x29}, {'1', 0x02}, {'2', 0x03}, {'3', 0x04}, {'4', 0x05}, {'5', 0x06}, {'6', 0x07},
    {'7', 0x08}, {'8', 0x09}, {'9', 0x0A}, {'0', 0x0B}, {'-', 0x0C}, {'=', 0x0D},
    {'~', 0x29}, {'!', 0x02}, {'@', 0x03}, {'#', 0x04}, {'$', 0x05}, {'%', 0x06}, {'^', 0x07},
    {'&', 0x08}, {'*', 0x09}, {'(', 0x0A}, {')', 0x0B}, {'_', 0x0C}, {'+', 0x0D},
    {'q', 0x10}, {'w', 0x11}, {'e', 0x12}, {'r', 0x13}, {'t', 0x14}, {'y', 0x15}, {'u', 0x16},
    {'i', 0x17}, {'o', 0x18}, {'p', 0x19}, {'[', 0x1A}, {']', 0x1B}, {'{', 0x1A}, {'}', 0x1B},
    {'a', 0x1E}, {'s', 0x1F}, {'d', 0x20}, {'f', 0x21}, {'g', 0x22}, {'h', 0x23}, {'j', 0x24},
    {'k', 0x25}, {'l', 0x26}, {';', 0x27}, {'\'', 0x28}, {':', 0x27}, {'"', 0x28},
    {'\\', 0x2B}, {'|', 0x2B}, {'z', 0x2C}, {'x', 0x2D}, {'c', 0x2E}, {'v', 0x2F}, {'b', 0x30},
    {'n', 0x31}, {'m', 0x32}, {',', 0x33}, {'.', 0x34}, {'/', 0x35}, {'<', 0x33}, {'>', 0x34},
    {'?', 0x35}, {' ', 0x39},
};

// Control bytes whose key is not Ctrl+letter (0 = no key).
struct ControlKey {
  uint8_t byte;
  uint16_t code;
};
constexpr ControlKey CONTROL_KEYS[] = {
    {0x00, 0x0300},  // Ctrl+@ (Ctrl+2)
    {0x08, 0x0E08},  // Ctrl+H, sent as Backspace by many terminals
    {0x09, 0x0F09},  // Tab
    {0x0A, 0x1C0D},  // line feed: keypad Enter in some terminals, pasted new lines
    {0x0D, 0x1C0D},  // Enter
    {0x1C, 0x2B1C},  // Ctrl+backslash
    {0x1D, 0x1B1D},  // Ctrl+]
    {0x1E, 0x071E},  // Ctrl+^
    {0x1F, 0x0C1F},  // Ctrl+_
    {0x7F, 0x0E08},  // Backspace (DEL)
};

// BIOS code for each byte below 0x80 (0: none or handled apart).
constexpr std::array<uint16_t, 128> make_ascii_codes() {
  std::array<uint16_t, 128> codes{};
  for (const CharScan& cs : PRINTABLE_SCANS) {
    auto c = static_cast<uint8_t>(cs.c);
    codes[c] = static_cast<uint16_t>(cs.scan << 8 | c);
    if (c >= 'a' && c <= 'z') {
      uint8_t upper = static_cast<uint8_t>(c - 'a' + 'A');
      uint8_t control = static_cast<uint8_t>(c - 'a' + 1);
      codes[upper] = static_cast<uint16_t>(cs.scan << 8 | upper);
      codes[control] = static_cast<uint16_t>(cs.scan << 8 | control);
    }
  }
  for (const ControlKey& ck : CONTROL_KEYS) codes[ck.byte] = ck.code;
  return codes;
}
constexpr std::array<uint16_t, 128> ASCII_CODES = make_ascii_codes();

// Alt+key: ESC followed by the key's character gives scan << 8, ASCII 0;
// the digit row has codes of its own.
uint16_t alt_code(uint8_t c) {
  if (c >= 'A' && c <= 'Z') c = static_cast<uint8_t>(c - 'A' + 'a');
  if (c >= 'a' && c <= 'z') return static_cast<uint16_t>(ASCII_CODES[c] & 0xFF00);
  if (c >= '1' && c <= '9') return static_cast<uint16_t>((0x78 + c - '1') << 8);
  if (c == '0') return 0x8100;
  if (c == '-') return 0x8200;
  if (c == '=') return 0x8300;
  return 0;
}

// ---- Keys sent as escape sequences ----------------------------------------

enum Named : uint8_t {
  K_UP, K_DOWN, K_LEFT, K_RIGHT, K_HOME, K_END, K_PGUP, K_PGDN, K_INS, K_DEL,
  K_F1, K_F2, K_F3, K_F4, K_F5, K_F6, K_F7, K_F8, K_F9, K_F10, K_COUNT, K_NONE = 0xFF
};

// What the BIOS read returns for each key alone and with Shift, Ctrl, Alt
// (0: that combination gives no code and is dropped).
struct KeyForms {
  uint16_t plain, shift, ctrl, alt;
};
constexpr KeyForms KEY_FORMS[K_COUNT] = {
    {0x4800, 0x4800, 0, 0},            // Up
    {0x5000, 0x5000, 0, 0},            // Down
    {0x4B00, 0x4B00, 0x7300, 0},       // Left
    {0x4D00, 0x4D00, 0x7400, 0},       // Right
    {0x4700, 0x4700, 0x7700, 0},       // Home
    {0x4F00, 0x4F00, 0x7500, 0},       // End
    {0x4900, 0x4900, 0x8400, 0},       // PgUp
    {0x5100, 0x5100, 0x7600, 0},       // PgDn
    {0x5200, 0x5200, 0, 0},            // Ins
    {0x5300, 0x5300, 0, 0},            // Del
    {0x3B00, 0x5400, 0x5E00, 0x6800},  // F1
    {0x3C00, 0x5500, 0x5F00, 0x6900},
    {0x3D00, 0x5600, 0x6000, 0x6A00},
    {0x3E00, 0x5700, 0x6100, 0x6B00},
    {0x3F00, 0x5800, 0x6200, 0x6C00},
    {0x4000, 0x5900, 0x6300, 0x6D00},
    {0x4100, 0x5A00, 0x6400, 0x6E00},
    {0x4200, 0x5B00, 0x6500, 0x6F00},
    {0x4300, 0x5C00, 0x6600, 0x7000},
    {0x4400, 0x5D00, 0x6700, 0x7100},  // F10
};

// Final byte of CSI / SS3 cursor-key forms ("ESC [ A", "ESC O P", "ESC [ 1 ; 5 D").
struct FinalKey {
  char final;
  Named key;
};
constexpr FinalKey FINAL_KEYS[] = {
    {'A', K_UP},   {'B', K_DOWN}, {'C', K_RIGHT}, {'D', K_LEFT}, {'H', K_HOME},
    {'F', K_END},  {'P', K_F1},   {'Q', K_F2},    {'R', K_F3},   {'S', K_F4},
};

// Number of "ESC [ n ~" forms.
struct TildeKey {
  int number;
  Named key;
};
constexpr TildeKey TILDE_KEYS[] = {
    {1, K_HOME}, {2, K_INS},  {3, K_DEL},  {4, K_END},  {5, K_PGUP}, {6, K_PGDN},
    {7, K_HOME}, {8, K_END},  {11, K_F1},  {12, K_F2},  {13, K_F3},  {14, K_F4},
    {15, K_F5},  {17, K_F6},  {18, K_F7},  {19, K_F8},  {20, K_F9},  {21, K_F10},
};

// Whole sequences that fit no pattern above.
struct SequenceKey {
  std::string_view bytes;
  uint16_t code;
};
constexpr SequenceKey SEQUENCE_KEYS[] = {
    {"\x1b[Z", 0x0F00},   // Shift+Tab
    {"\x1bOM", 0xE00D},   // keypad Enter (application keypad)
    {"\x1b[[A", 0x3B00},  // F1-F5 of the Linux console
    {"\x1b[[B", 0x3C00},
    {"\x1b[[C", 0x3D00},
    {"\x1b[[D", 0x3E00},
    {"\x1b[[E", 0x3F00},
    {"\x1bOd", 0x7300},   // Ctrl+Left / Ctrl+Right of rxvt-like terminals
    {"\x1bOc", 0x7400},
    {"\x1b[a", 0x4800},   // Shift+arrows of rxvt-like terminals
    {"\x1b[b", 0x5000},
    {"\x1b[c", 0x4D00},
    {"\x1b[d", 0x4B00},
    // Application keypad: * + - . / and the digits (NumLock on).
    {"\x1bOj", 0x372A}, {"\x1bOk", 0x4E2B}, {"\x1bOm", 0x4A2D}, {"\x1bOn", 0x532E},
    {"\x1bOo", 0xE02F}, {"\x1bOp", 0x5230}, {"\x1bOq", 0x4F31}, {"\x1bOr", 0x5032},
    {"\x1bOs", 0x5133}, {"\x1bOt", 0x4B34}, {"\x1bOu", 0x4C35}, {"\x1bOv", 0x4D36},
    {"\x1bOw", 0x4737}, {"\x1bOx", 0x4838}, {"\x1bOy", 0x4939},
};

// The code of a named key under an xterm modifier parameter
// (1 + Shift 1 + Alt 2 + Ctrl 4 + Meta 8); Alt wins over Ctrl over Shift.
uint16_t modified(Named key, int modifier) {
  if (key == K_NONE) return 0;
  const KeyForms& f = KEY_FORMS[key];
  int bits = modifier > 1 ? modifier - 1 : 0;
  if (bits & (2 | 8)) return f.alt;
  if (bits & 4) return f.ctrl;
  if (bits & 1) return f.shift;
  return f.plain;
}

Named final_key(char final) {
  for (const FinalKey& fk : FINAL_KEYS)
    if (fk.final == final) return fk.key;
  return K_NONE;
}

Named tilde_key(int number) {
  for (const TildeKey& tk : TILDE_KEYS)
    if (tk.number == number) return tk.key;
  return K_NONE;
}

uint16_t sequence_key(std::string_view seq) {
  for (const SequenceKey& sk : SEQUENCE_KEYS)
    if (sk.bytes == seq) return sk.code;
  return 0;
}

void key(uint16_t code, std::vector<InputEvent>& out) {
  if (code == 0) return;
  InputEvent e;
  e.kind = InputEvent::KEY;
  e.code = code;
  out.push_back(e);
}

// Splits "1;5" into numbers (an empty field is 0); false when it is not
// digits and semicolons.
bool parse_params(std::string_view s, std::vector<int>& params) {
  params.clear();
  int value = 0;
  bool any = false;
  for (char c : s) {
    if (c >= '0' && c <= '9') {
      if (value < 100000) value = value * 10 + (c - '0');
      any = true;
    } else if (c == ';') {
      params.push_back(value);
      value = 0;
    } else {
      return false;
    }
  }
  if (any || !params.empty()) params.push_back(value);
  return true;
}

// The key a character of code page 437's upper half gives (scan 0), or 0.
uint16_t unicode_to_cp437_key(char32_t cp) {
  int b = cp437::from_unicode(cp);
  return static_cast<uint16_t>(b >= 0x80 ? b : 0);
}

// Bytes of a UTF-8 sequence from its first byte (0: not a first byte).
size_t utf8_length(uint8_t b) {
  if (b >= 0xC2 && b <= 0xDF) return 2;
  if (b >= 0xE0 && b <= 0xEF) return 3;
  if (b >= 0xF0 && b <= 0xF4) return 4;
  return 0;
}

}  // namespace

void InputDecoder::feed(std::string_view bytes, uint64_t now_us, std::vector<InputEvent>& out) {
  pending_.append(bytes);
  size_t used = 0;
  while (used < pending_.size()) {
    size_t n = decode(std::string_view(pending_).substr(used), false, out);
    if (n == 0) break;
    used += n;
  }
  pending_.erase(0, used);
  if (!pending_.empty()) pending_since_ = now_us;
}

void InputDecoder::expire(uint64_t now_us, std::vector<InputEvent>& out) {
  if (pending_.empty() || now_us < deadline_us()) return;
  size_t used = 0;
  while (used < pending_.size()) used += decode(std::string_view(pending_).substr(used), true, out);
  pending_.clear();
}

uint64_t InputDecoder::deadline_us() const {
  return pending_.empty() ? UINT64_MAX : pending_since_ + ESC_TIMEOUT_US;
}

size_t InputDecoder::decode(std::string_view s, bool final, std::vector<InputEvent>& out) {
  auto b = static_cast<uint8_t>(s[0]);
  if (b == 0x1B) return decode_escape(s, final, out);
  if (b == 0x03) {  // Ctrl-C: the break key (the terminal sends no signal in raw mode)
    InputEvent e;
    e.kind = InputEvent::CTRL_BREAK;
    out.push_back(e);
    return 1;
  }
  if (b < 0x80) {
    key(ASCII_CODES[b], out);
    return 1;
  }
  // UTF-8: a character of code page 437's upper half comes as its byte, scan 0.
  size_t len = utf8_length(b);
  if (len == 0) return 1;
  for (size_t i = 1; i < len; ++i) {
    if (i >= s.size()) return final ? s.size() : 0;
    if ((static_cast<uint8_t>(s[i]) & 0xC0) != 0x80) return i;  // broken: drop what came
  }
  char32_t cp = b & (0x7F >> len);
  for (size_t i = 1; i < len; ++i) cp = cp << 6 | (static_cast<uint8_t>(s[i]) & 0x3F);
  key(unicode_to_cp437_key(cp), out);
  return len;
}

size_t InputDecoder::decode_escape(std::string_view s, bool final, std::vector<InputEvent>& out) {
  if (s.size() == 1) {
    if (!final) return 0;
    key(0x011B, out);  // a lone ESC is the Esc key
    return 1;
  }
  char intro = s[1];
  if (intro == ESC) {  // ESC ESC: the first one was the Esc key
    key(0x011B, out);
    return 1;
  }
  if (intro != '[' && intro != 'O') {
    auto c = static_cast<uint8_t>(intro);
    if (c >= 0x80) {  // not Alt+key: the Esc key, then whatever follows
      key(0x011B, out);
      return 1;
    }
    key(alt_code(c), out);
    return 2;
  }

  if (intro == 'O') {  // SS3: ESC O [digits] final
    size_t i = 2;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9' && i < MAX_SEQUENCE) ++i;
    if (i >= s.size()) {
      if (!final) return 0;
      if (i == 2) key(alt_code('O'), out);  // "ESC O" alone is Alt+O
      return s.size();
    }
    auto f = static_cast<uint8_t>(s[i]);
    if (f < 0x40 || f > 0x7E) {  // not SS3 after all: Alt+O, then that byte
      if (i == 2) {
        key(alt_code('O'), out);
        return 2;
      }
      return i;
    }
    std::string_view seq = s.substr(0, i + 1);
    if (uint16_t code = i == 2 ? sequence_key(seq) : 0) {
      key(code, out);
    } else {
      int modifier = 1;
      if (i > 2) std::from_chars(s.data() + 2, s.data() + i, modifier);
      key(modified(final_key(static_cast<char>(f)), modifier), out);
    }
    return i + 1;
  }

  // CSI: ESC [ parameters (0x30-0x3F) intermediates (0x20-0x2F) final (0x40-0x7E).
  if (s.size() >= 3 && s[2] == 'M') {  // X10 mouse report: ESC [ M button column row
    if (s.size() < 6) return final ? s.size() : 0;
    mouse(static_cast<uint8_t>(s[3]) - 32, false, static_cast<uint8_t>(s[4]) - 32,
          static_cast<uint8_t>(s[5]) - 32, out);
    return 6;
  }
  if (s.size() >= 3 && s[2] == '[') {  // Linux console function keys: ESC [ [ letter
    if (s.size() < 4) return final ? s.size() : 0;
    key(sequence_key(s.substr(0, 4)), out);
    return 4;
  }
  size_t i = 2;
  while (i < s.size() && static_cast<uint8_t>(s[i]) >= 0x30 && static_cast<uint8_t>(s[i]) <= 0x3F) ++i;
  size_t params_end = i;
  while (i < s.size() && static_cast<uint8_t>(s[i]) >= 0x20 && static_cast<uint8_t>(s[i]) <= 0x2F) ++i;
  if (i >= s.size()) return final || i >= MAX_PENDING ? s.size() : 0;
  auto f = static_cast<uint8_t>(s[i]);
  if (f < 0x40 || f > 0x7E) return i;  // broken off by another byte: drop what came
  size_t len = i + 1;
  if (params_end != i || len > MAX_SEQUENCE) return len;  // intermediates, or garbage

  std::string_view body = s.substr(2, params_end - 2);
  std::vector<int> params;
  if (!body.empty() && body[0] == '<') {  // SGR mouse: ESC [ < button ; x ; y M/m
    if ((f == 'M' || f == 'm') && parse_params(body.substr(1), params) && params.size() == 3)
      mouse(params[0], f == 'm', params[1], params[2], out);
    return len;
  }
  if (!parse_params(body, params)) return len;  // other private forms
  if (uint16_t code = body.empty() ? sequence_key(s.substr(0, len)) : 0) {
    key(code, out);
    return len;
  }
  int first = params.empty() ? 1 : params[0];
  int modifier = params.size() >= 2 ? params[1] : 1;
  switch (f) {
    case '~': key(modified(tilde_key(first), modifier), out); break;
    case '^': key(modified(tilde_key(first), 5), out); break;  // rxvt: Ctrl
    case '@': key(modified(tilde_key(first), 6), out); break;  // rxvt: Ctrl+Shift
    case 'Z': key(0x0F00, out); break;                         // Shift+Tab, any modifier
    default:
      if (first == 1) key(modified(final_key(static_cast<char>(f)), modifier), out);
      break;
  }
  return len;
}

// One mouse report: button_code as xterm numbers it (0 left, 1 middle,
// 2 right, 3 release in X10 form; +32 motion; +64 wheel; +4/8/16 modifiers),
// x and y 1-based cells.
void InputDecoder::mouse(int button_code, bool release, int x, int y, std::vector<InputEvent>& out) {
  if (button_code < 0 || (button_code & 64)) return;  // wheel and extra buttons
  InputEvent e;
  e.kind = InputEvent::MOUSE;
  e.column = static_cast<uint16_t>(x > 0 ? x - 1 : 0);
  e.row = static_cast<uint16_t>(y > 0 ? y - 1 : 0);
  int button = button_code & 3;
  if (button_code & 32) {  // motion, with or without a button held
    e.mask = MOUSE_MOVED;
  } else if (button == 3) {  // X10 release: whichever buttons were down, one at a time
    if (buttons_ & 2) {
      buttons_ &= static_cast<uint16_t>(~2);
      InputEvent right = e;
      right.mask = MOUSE_RIGHT_UP;
      right.buttons = buttons_;
      out.push_back(right);
    }
    if (buttons_ & 1) {
      buttons_ &= static_cast<uint16_t>(~1);
      e.mask = MOUSE_LEFT_UP;
    }
  } else if (button == 0) {
    e.mask = release ? MOUSE_LEFT_UP : MOUSE_LEFT_DOWN;
    buttons_ = static_cast<uint16_t>(release ? buttons_ & ~1 : buttons_ | 1);
  } else if (button == 2) {
    e.mask = release ? MOUSE_RIGHT_UP : MOUSE_RIGHT_DOWN;
    buttons_ = static_cast<uint16_t>(release ? buttons_ & ~2 : buttons_ | 2);
  }
  if (e.mask == 0) return;  // middle button
  e.buttons = buttons_;
  out.push_back(e);
}

}  // namespace pc::terminal
