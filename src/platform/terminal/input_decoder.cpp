#include "platform/terminal/input_decoder.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <optional>

#include "platform/bios_keys.h"
#include "platform/cp437.h"
#include "platform/pc.h"

namespace pc::terminal {
namespace {

using namespace keys;

constexpr char ESC = '\x1b';
// Longer escape sequences are garbage: dropped whole once they end (or as
// soon as this much of one has come).
constexpr size_t MAX_SEQUENCE = 64;
constexpr size_t MAX_PENDING = 4096;

// ---- Keys typed as ASCII ---------------------------------------------------

// BIOS code for each byte below 0x80 (0: none or handled apart).
constexpr std::array<uint16_t, 128> make_ascii_codes() {
  std::array<uint16_t, 128> codes{};
  for (int c = 0x20; c < 0x7F; ++c) {
    if (uint8_t scan = scan_code(static_cast<char>(c))) codes[c] = bios_key(scan, static_cast<uint8_t>(c));
  }
  for (int c = 'a'; c <= 'z'; ++c) {  // Ctrl+letter
    auto control = static_cast<uint8_t>(c - 'a' + 1);
    codes[control] = bios_key(scan_code(static_cast<char>(c)), control);
  }
  // Control bytes whose key is not Ctrl+letter.
  codes[0x00] = bios_key(scan_code('2'), 0x00);   // Ctrl+@ (Ctrl+2)
  codes[0x08] = KEY_BACKSPACE;                    // Ctrl+H, sent as Backspace by many terminals
  codes[0x09] = KEY_TAB;
  codes[0x0A] = KEY_ENTER;                        // line feed: keypad Enter in some terminals,
                                                  // pasted new lines
  codes[0x0D] = KEY_ENTER;
  codes[0x1C] = bios_key(scan_code('\\'), 0x1C);  // Ctrl+backslash
  codes[0x1D] = bios_key(scan_code(']'), 0x1D);   // Ctrl+]
  codes[0x1E] = bios_key(scan_code('6'), 0x1E);   // Ctrl+^
  codes[0x1F] = bios_key(scan_code('-'), 0x1F);   // Ctrl+_
  codes[0x7F] = KEY_BACKSPACE;                    // Backspace (DEL)
  return codes;
}
constexpr std::array<uint16_t, 128> ASCII_CODES = make_ascii_codes();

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
    {KEY_UP, KEY_UP, 0, 0},
    {KEY_DOWN, KEY_DOWN, 0, 0},
    {KEY_LEFT, KEY_LEFT, KEY_CTRL_LEFT, 0},
    {KEY_RIGHT, KEY_RIGHT, KEY_CTRL_RIGHT, 0},
    {KEY_HOME, KEY_HOME, KEY_CTRL_HOME, 0},
    {KEY_END, KEY_END, KEY_CTRL_END, 0},
    {KEY_PGUP, KEY_PGUP, 0x8400, 0},  // Ctrl+PgUp
    {KEY_PGDN, KEY_PGDN, 0x7600, 0},  // Ctrl+PgDn
    {KEY_INS, KEY_INS, 0, 0},
    {KEY_DEL, KEY_DEL, 0, 0},
    {KEY_F1, 0x5400, 0x5E00, 0x6800},
    {KEY_F2, 0x5500, 0x5F00, 0x6900},
    {KEY_F3, 0x5600, 0x6000, 0x6A00},
    {KEY_F4, 0x5700, 0x6100, 0x6B00},
    {KEY_F5, 0x5800, 0x6200, 0x6C00},
    {KEY_F6, 0x5900, 0x6300, 0x6D00},
    {KEY_F7, 0x5A00, 0x6400, 0x6E00},
    {KEY_F8, 0x5B00, 0x6500, 0x6F00},
    {KEY_F9, 0x5C00, 0x6600, 0x7000},
    {KEY_F10, 0x5D00, 0x6700, 0x7100},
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
    {"\x1b[Z", KEY_SHIFT_TAB},
    {"\x1bOM", KEY_PAD_ENTER},  // application keypad
    {"\x1b[[A", KEY_F1},        // F1-F5 of the Linux console
    {"\x1b[[B", KEY_F2},
    {"\x1b[[C", KEY_F3},
    {"\x1b[[D", KEY_F4},
    {"\x1b[[E", KEY_F5},
    {"\x1bOd", KEY_CTRL_LEFT},  // Ctrl+arrows of rxvt-like terminals
    {"\x1bOc", KEY_CTRL_RIGHT},
    {"\x1b[a", KEY_UP},         // Shift+arrows of rxvt-like terminals
    {"\x1b[b", KEY_DOWN},
    {"\x1b[c", KEY_RIGHT},
    {"\x1b[d", KEY_LEFT},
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

// ---- Escape sequences -------------------------------------------------------

// What one family of escape sequences makes of the bytes at the start of
// the input: it used so many bytes (its events are out), it needs more to
// tell, or the bytes are not its own.
struct Match {
  enum Kind : uint8_t { USED, NEED_MORE, NOT_MINE } kind;
  size_t bytes = 0;

  static Match used(size_t bytes) { return {USED, bytes}; }
  static Match need_more() { return {NEED_MORE, 0}; }
  static Match not_mine() { return {NOT_MINE, 0}; }
  // What a family says of bytes that do not begin with its introducer (yet);
  // nothing when they do.
  static std::optional<Match> unless_introduced(std::string_view s, std::string_view intro) {
    const size_t n = std::min(s.size(), intro.size());
    if (s.substr(0, n) != intro.substr(0, n)) return not_mine();
    if (s.size() < intro.size()) return need_more();
    return std::nullopt;
  }
};

namespace {

bool in_range(char c, uint8_t low, uint8_t high) {
  auto b = static_cast<uint8_t>(c);
  return b >= low && b <= high;
}

// A control sequence: ESC [ parameters (0x30-0x3F) intermediates (0x20-0x2F)
// final (0x40-0x7E).
struct ControlSequence {
  bool to_decode = false;    // parameters and a final byte, short enough
  Match match = Match::need_more();  // the whole sequence used, or what becomes of the bytes
  std::string_view parameters;
  uint8_t final = 0;
};

// Reads the control sequence at the start of s (which begins "ESC [").
ControlSequence control_sequence(std::string_view s) {
  ControlSequence csi;
  size_t i = 2;
  while (i < s.size() && in_range(s[i], 0x30, 0x3F)) ++i;
  const size_t parameters_end = i;
  while (i < s.size() && in_range(s[i], 0x20, 0x2F)) ++i;
  if (i >= s.size()) {
    if (i >= MAX_PENDING) csi.match = Match::used(s.size());
    return csi;
  }
  if (!in_range(s[i], 0x40, 0x7E)) {  // broken off by another byte: drop what came
    csi.match = Match::used(i);
    return csi;
  }
  const size_t length = i + 1;
  csi.match = Match::used(length);
  // Intermediates, or garbage: dropped whole.
  csi.to_decode = parameters_end == i && length <= MAX_SEQUENCE;
  csi.parameters = s.substr(2, parameters_end - 2);
  csi.final = static_cast<uint8_t>(s[i]);
  return csi;
}

}  // namespace

size_t InputDecoder::decode_escape(std::string_view s, bool final, std::vector<InputEvent>& out) {
  if (s.size() == 1) {
    if (!final) return 0;
    key(KEY_ESC, out);  // a lone ESC is the Esc key
    return 1;
  }
  // ESC ESC, or ESC and a byte no Alt+key sends: the Esc key, then whatever follows.
  if (s[1] == ESC || static_cast<uint8_t>(s[1]) >= 0x80) {
    key(KEY_ESC, out);
    return 1;
  }
  static constexpr Family FAMILIES[] = {&InputDecoder::ss3_key, &InputDecoder::x10_mouse,
                                        &InputDecoder::console_key, &InputDecoder::sgr_mouse,
                                        &InputDecoder::csi_key};
  Match m = Match::not_mine();
  for (Family family : FAMILIES) {
    m = (this->*family)(s, out);
    if (m.kind != Match::NOT_MINE) break;
  }
  // Once the time-out has passed an unfinished sequence is dropped, but ESC
  // and one byte more is a pair of keys ("ESC O" alone is Alt+O).
  if (m.kind == Match::NEED_MORE && final) m = s.size() == 2 ? Match::not_mine() : Match::used(s.size());
  switch (m.kind) {
    case Match::USED: return m.bytes;
    case Match::NEED_MORE: return 0;
    case Match::NOT_MINE: break;
  }
  // Alt+key (ESC, then the key's character) where the Alt key types a
  // letter; ESC and any other key typed at once are the two keys.
  if (alt_types_letter(s[1])) {
    key(alt_key(s[1]), out);
    return 2;
  }
  key(KEY_ESC, out);
  return 1;
}

// SS3: ESC O [digits] final.
Match InputDecoder::ss3_key(std::string_view s, std::vector<InputEvent>& out) {
  if (auto m = Match::unless_introduced(s, "\x1bO")) return *m;
  size_t i = 2;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9' && i < MAX_SEQUENCE) ++i;
  if (i >= s.size()) return Match::need_more();
  auto f = static_cast<uint8_t>(s[i]);
  // Not SS3 after all: "ESC O" is Alt+O (then that byte); digits are dropped.
  if (!in_range(s[i], 0x40, 0x7E)) return i == 2 ? Match::not_mine() : Match::used(i);
  if (uint16_t code = i == 2 ? sequence_key(s.substr(0, i + 1)) : 0) {
    key(code, out);
  } else {
    int modifier = 1;
    if (i > 2) std::from_chars(s.data() + 2, s.data() + i, modifier);
    key(modified(final_key(static_cast<char>(f)), modifier), out);
  }
  return Match::used(i + 1);
}

// X10 mouse report: ESC [ M button column row, each a byte 32 above its value.
Match InputDecoder::x10_mouse(std::string_view s, std::vector<InputEvent>& out) {
  if (auto m = Match::unless_introduced(s, "\x1b[M")) return *m;
  if (s.size() < 6) return Match::need_more();
  mouse(static_cast<uint8_t>(s[3]) - 32, false, static_cast<uint8_t>(s[4]) - 32,
        static_cast<uint8_t>(s[5]) - 32, out);
  return Match::used(6);
}

// Linux console function keys: ESC [ [ letter.
Match InputDecoder::console_key(std::string_view s, std::vector<InputEvent>& out) {
  if (auto m = Match::unless_introduced(s, "\x1b[[")) return *m;
  if (s.size() < 4) return Match::need_more();
  key(sequence_key(s.substr(0, 4)), out);
  return Match::used(4);
}

// SGR mouse report: ESC [ < button ; x ; y, then M (press, motion) or m (release).
Match InputDecoder::sgr_mouse(std::string_view s, std::vector<InputEvent>& out) {
  if (auto m = Match::unless_introduced(s, "\x1b[<")) return *m;
  const ControlSequence csi = control_sequence(s);
  std::vector<int> params;
  if (csi.to_decode && (csi.final == 'M' || csi.final == 'm') &&
      parse_params(csi.parameters.substr(1), params) && params.size() == 3)
    mouse(params[0], csi.final == 'm', params[1], params[2], out);
  return csi.match;
}

// Keys as control sequences: ESC [ [number] [; modifier] final.
Match InputDecoder::csi_key(std::string_view s, std::vector<InputEvent>& out) {
  if (auto m = Match::unless_introduced(s, "\x1b[")) return *m;
  const ControlSequence csi = control_sequence(s);
  std::vector<int> params;
  if (!csi.to_decode || !parse_params(csi.parameters, params)) return csi.match;  // other private forms
  if (uint16_t code = csi.parameters.empty() ? sequence_key(s.substr(0, csi.match.bytes)) : 0) {
    key(code, out);
    return csi.match;
  }
  int first = params.empty() ? 1 : params[0];
  int modifier = params.size() >= 2 ? params[1] : 1;
  switch (csi.final) {
    case '~': key(modified(tilde_key(first), modifier), out); break;
    case '^': key(modified(tilde_key(first), 5), out); break;  // rxvt: Ctrl
    case '@': key(modified(tilde_key(first), 6), out); break;  // rxvt: Ctrl+Shift
    case 'Z': key(KEY_SHIFT_TAB, out); break;                  // any modifier
    default:
      if (first == 1) key(modified(final_key(static_cast<char>(csi.final)), modifier), out);
      break;
  }
  return csi.match;
}

void InputDecoder::set_screen(int rows, int columns) {
  rows_ = rows > 0 ? rows : 1;
  columns_ = columns > 0 ? columns : 1;
}

// One mouse report: button_code as xterm numbers it (0 left, 1 middle,
// 2 right, 3 release in X10 form; +32 motion; +64 wheel; +4/8/16 modifiers),
// x and y 1-based cells. A press or a motion outside the screen (however
// far: the numbers are never cut down to 16 bits) is no click of the
// program's; a release of a button held still comes, at the nearest cell,
// so that no button stays down.
void InputDecoder::mouse(int button_code, bool release, int x, int y, std::vector<InputEvent>& out) {
  if (button_code < 0 || (button_code & 64)) return;  // wheel and extra buttons
  const bool inside = x >= 1 && y >= 1 && x <= columns_ && y <= rows_;
  InputEvent e;
  e.kind = InputEvent::MOUSE;
  e.column = static_cast<uint16_t>(std::clamp(x, 1, columns_) - 1);
  e.row = static_cast<uint16_t>(std::clamp(y, 1, rows_) - 1);
  int button = button_code & 3;
  if (button == 0 || button == 2) {
    const uint16_t bit = button == 0 ? 1 : 2;
    if (release && (buttons_ & bit) == 0) return;  // its press was never the program's
    if (!release && !inside) return;
  }
  if (button_code & 32) {  // motion, with or without a button held
    if (!inside) return;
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
