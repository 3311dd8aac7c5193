// The terminal input decoder: byte strings as real terminals send them
// (xterm under xterm-256color, tmux under tmux-256color and screen-256color,
// GNU screen) into BIOS key codes and mouse events.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/pc.h"
#include "platform/terminal/input_decoder.h"

namespace {

using pc::InputEvent;
using pc::terminal::ESC_TIMEOUT_US;
using pc::terminal::InputDecoder;

// Events as short text: "4800" for a key, "break", "mouse 02 b1 r4 c9".
std::string describe(const std::vector<InputEvent>& events) {
  std::string s;
  for (const InputEvent& e : events) {
    char buf[64];
    switch (e.kind) {
      case InputEvent::KEY: std::snprintf(buf, sizeof buf, "%04X", e.code); break;
      case InputEvent::CTRL_BREAK: std::snprintf(buf, sizeof buf, "break"); break;
      case InputEvent::MOUSE:
        std::snprintf(buf, sizeof buf, "mouse %02X b%u r%u c%u", e.mask, e.buttons, e.row, e.column);
        break;
      default: std::snprintf(buf, sizeof buf, "kind%d", static_cast<int>(e.kind)); break;
    }
    if (!s.empty()) s += ' ';
    s += buf;
  }
  return s;
}

// Feeds everything at once at t=0, then lets the escape time-out pass.
std::string decode(const std::string& bytes) {
  InputDecoder d;
  std::vector<InputEvent> out;
  d.feed(bytes, 0, out);
  d.expire(ESC_TIMEOUT_US, out);
  return describe(out);
}

// The same bytes one at a time, 1 ms apart (a slow link).
std::string decode_bytewise(const std::string& bytes) {
  InputDecoder d;
  std::vector<InputEvent> out;
  uint64_t t = 0;
  for (char c : bytes) {
    d.feed(std::string(1, c), t, out);
    d.expire(t, out);
    t += 1000;
  }
  d.expire(t + ESC_TIMEOUT_US, out);
  return describe(out);
}

std::string printable(const std::string& bytes) {
  std::string s;
  for (unsigned char c : bytes) {
    if (c == 0x1B) {
      s += "\\e";
    } else if (c < 0x20 || c >= 0x7F) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", c);
      s += buf;
    } else {
      s += static_cast<char>(c);
    }
  }
  return s;
}

// Byte strings and the events they give, checked with decode().
struct BytesCase {
  std::string bytes;
  const char* expected;
};

void expect_decoded(const std::vector<BytesCase>& cases) {
  for (const BytesCase& c : cases) EXPECT_EQ(decode(c.bytes), c.expected) << printable(c.bytes);
}

struct KeyCase {
  const char* where;  // the TERM, and who sends it
  const char* key;
  std::string bytes;
  const char* expected;
};

// What the keys send. "tmux" rows were read from a raw-mode reader in a
// tmux 3.3 pane with that TERM (tmux send-keys); "xterm" and "screen" rows
// are the terminal's own forms (normal and application cursor modes).
const KeyCase KEY_CASES[] = {
    // xterm itself, TERM=xterm-256color
    {"xterm-256color xterm", "Up", "\x1b[A", "4800"},
    {"xterm-256color xterm", "Up (application)", "\x1bOA", "4800"},
    {"xterm-256color xterm", "Down", "\x1b[B", "5000"},
    {"xterm-256color xterm", "Down (application)", "\x1bOB", "5000"},
    {"xterm-256color xterm", "Right", "\x1b[C", "4D00"},
    {"xterm-256color xterm", "Right (application)", "\x1bOC", "4D00"},
    {"xterm-256color xterm", "Left", "\x1b[D", "4B00"},
    {"xterm-256color xterm", "Left (application)", "\x1bOD", "4B00"},
    {"xterm-256color xterm", "Home", "\x1b[H", "4700"},
    {"xterm-256color xterm", "Home (application)", "\x1bOH", "4700"},
    {"xterm-256color xterm", "End", "\x1b[F", "4F00"},
    {"xterm-256color xterm", "End (application)", "\x1bOF", "4F00"},
    {"xterm-256color xterm", "PgUp", "\x1b[5~", "4900"},
    {"xterm-256color xterm", "PgDn", "\x1b[6~", "5100"},
    {"xterm-256color xterm", "Ins", "\x1b[2~", "5200"},
    {"xterm-256color xterm", "Del", "\x1b[3~", "5300"},
    {"xterm-256color xterm", "F1", "\x1bOP", "3B00"},
    {"xterm-256color xterm", "F2", "\x1bOQ", "3C00"},
    {"xterm-256color xterm", "F3", "\x1bOR", "3D00"},
    {"xterm-256color xterm", "F4", "\x1bOS", "3E00"},
    {"xterm-256color xterm", "F5", "\x1b[15~", "3F00"},
    {"xterm-256color xterm", "F6", "\x1b[17~", "4000"},
    {"xterm-256color xterm", "F7", "\x1b[18~", "4100"},
    {"xterm-256color xterm", "F8", "\x1b[19~", "4200"},
    {"xterm-256color xterm", "F9", "\x1b[20~", "4300"},
    {"xterm-256color xterm", "F10", "\x1b[21~", "4400"},
    {"xterm-256color xterm", "Shift+Tab", "\x1b[Z", "0F00"},
    {"xterm-256color xterm", "keypad Enter (application)", "\x1bOM", "E00D"},
    {"xterm-256color xterm", "Ctrl+Left", "\x1b[1;5D", "7300"},
    {"xterm-256color xterm", "Ctrl+Right", "\x1b[1;5C", "7400"},
    {"xterm-256color xterm", "Ctrl+Home", "\x1b[1;5H", "7700"},
    {"xterm-256color xterm", "Ctrl+End", "\x1b[1;5F", "7500"},
    {"xterm-256color xterm", "Ctrl+PgUp", "\x1b[5;5~", "8400"},
    {"xterm-256color xterm", "Ctrl+PgDn", "\x1b[6;5~", "7600"},
    {"xterm-256color xterm", "Shift+Up", "\x1b[1;2A", "4800"},
    {"xterm-256color xterm", "Ctrl+Shift+Left", "\x1b[1;6D", "7300"},
    {"xterm-256color xterm", "Shift+F1", "\x1b[1;2P", "5400"},
    {"xterm-256color xterm", "Ctrl+F1", "\x1b[1;5P", "5E00"},
    {"xterm-256color xterm", "Alt+F1", "\x1b[1;3P", "6800"},
    {"xterm-256color xterm", "Shift+F5", "\x1b[15;2~", "5800"},
    {"xterm-256color xterm", "Ctrl+F10", "\x1b[21;5~", "6700"},
    {"xterm-256color xterm", "Alt+F10", "\x1b[21;3~", "7100"},
    {"xterm-256color xterm", "Alt+a", "\x1b" "a", "1E00"},
    {"xterm-256color xterm", "Alt+Shift+A", "\x1b" "A", "1E00"},
    {"xterm-256color xterm", "Alt+1", "\x1b" "1", "7800"},
    {"xterm-256color xterm", "Alt+2", "\x1b" "2", "7900"},
    {"xterm-256color xterm", "Backspace", "\x7f", "0E08"},
    {"xterm-256color xterm", "Ctrl+H / Backspace", "\x08", "0E08"},
    {"xterm-256color xterm", "Enter", "\r", "1C0D"},
    {"xterm-256color xterm", "Tab", "\t", "0F09"},
    {"xterm-256color xterm", "Space", " ", "3920"},
    {"xterm-256color xterm", "Ctrl+C", "\x03", "break"},
    // tmux 3.3, TERM=tmux-256color
    {"tmux-256color tmux", "Up", "\x1b[A", "4800"},
    {"tmux-256color tmux", "Down", "\x1b[B", "5000"},
    {"tmux-256color tmux", "Left", "\x1b[D", "4B00"},
    {"tmux-256color tmux", "Right", "\x1b[C", "4D00"},
    {"tmux-256color tmux", "Home", "\x1b[1~", "4700"},
    {"tmux-256color tmux", "End", "\x1b[4~", "4F00"},
    {"tmux-256color tmux", "PgUp", "\x1b[5~", "4900"},
    {"tmux-256color tmux", "PgDn", "\x1b[6~", "5100"},
    {"tmux-256color tmux", "Ins", "\x1b[2~", "5200"},
    {"tmux-256color tmux", "Del", "\x1b[3~", "5300"},
    {"tmux-256color tmux", "F1", "\x1bOP", "3B00"},
    {"tmux-256color tmux", "F4", "\x1bOS", "3E00"},
    {"tmux-256color tmux", "F5", "\x1b[15~", "3F00"},
    {"tmux-256color tmux", "F10", "\x1b[21~", "4400"},
    {"tmux-256color tmux", "F11 (no code)", "\x1b[23~", ""},
    {"tmux-256color tmux", "F12 (no code)", "\x1b[24~", ""},
    {"tmux-256color tmux", "Tab", "\t", "0F09"},
    {"tmux-256color tmux", "BTab", "\x1b[Z", "0F00"},
    {"tmux-256color tmux", "BSpace", "\x7f", "0E08"},
    {"tmux-256color tmux", "Enter", "\r", "1C0D"},
    {"tmux-256color tmux", "KPEnter", "\n", "1C0D"},
    {"tmux-256color tmux", "C-Left", "\x1b[1;5D", "7300"},
    {"tmux-256color tmux", "C-Right", "\x1b[1;5C", "7400"},
    {"tmux-256color tmux", "C-Up (no code)", "\x1b[1;5A", ""},
    {"tmux-256color tmux", "C-Home", "\x1b[1;5H", "7700"},
    {"tmux-256color tmux", "C-End", "\x1b[1;5F", "7500"},
    {"tmux-256color tmux", "C-PPage", "\x1b[5;5~", "8400"},
    {"tmux-256color tmux", "M-Left (no code)", "\x1b[1;3D", ""},
    {"tmux-256color tmux", "S-F1", "\x1b[1;2P", "5400"},
    {"tmux-256color tmux", "M-a", "\x1b" "a", "1E00"},
    {"tmux-256color tmux", "C-a", "\x01", "1E01"},
    {"tmux-256color tmux", "C-h", "\x08", "0E08"},
    {"tmux-256color tmux", "C-c", "\x03", "break"},
    // tmux 3.3, TERM=screen-256color: tmux sends the same bytes
    {"screen-256color tmux", "Home", "\x1b[1~", "4700"},
    {"screen-256color tmux", "End", "\x1b[4~", "4F00"},
    {"screen-256color tmux", "C-Left", "\x1b[1;5D", "7300"},
    {"screen-256color tmux", "C-Right", "\x1b[1;5C", "7400"},
    {"screen-256color tmux", "C-End", "\x1b[1;5F", "7500"},
    {"screen-256color tmux", "C-Home", "\x1b[1;5H", "7700"},
    {"screen-256color tmux", "F1", "\x1bOP", "3B00"},
    {"screen-256color tmux", "F10", "\x1b[21~", "4400"},
    {"screen-256color tmux", "BTab", "\x1b[Z", "0F00"},
    // GNU screen itself, TERM=screen-256color (its terminfo key strings)
    {"screen-256color screen", "Up (application)", "\x1bOA", "4800"},
    {"screen-256color screen", "Home", "\x1b[1~", "4700"},
    {"screen-256color screen", "End", "\x1b[4~", "4F00"},
    {"screen-256color screen", "F5", "\x1b[15~", "3F00"},
    // Other terminals met in practice
    {"linux console", "F1", "\x1b[[A", "3B00"},
    {"linux console", "F5", "\x1b[[E", "3F00"},
    {"rxvt", "Home", "\x1b[7~", "4700"},
    {"rxvt", "End", "\x1b[8~", "4F00"},
    {"rxvt", "Ctrl+Left", "\x1bOd", "7300"},
    {"rxvt", "Ctrl+Home", "\x1b[7^", "7700"},
    {"rxvt", "Ctrl+End", "\x1b[8^", "7500"},
    {"rxvt", "F1", "\x1b[11~", "3B00"},
    {"old xterm", "Ctrl+Left", "\x1bO5D", "7300"},
};

class KeyTable : public ::testing::TestWithParam<KeyCase> {};

TEST_P(KeyTable, DecodesToBiosCode) {
  const KeyCase& c = GetParam();
  EXPECT_EQ(decode(c.bytes), c.expected) << c.where << ": " << c.key << " = " << printable(c.bytes);
}

TEST_P(KeyTable, SameCodeWhenTheBytesArriveOneByOne) {
  const KeyCase& c = GetParam();
  EXPECT_EQ(decode_bytewise(c.bytes), c.expected)
      << c.where << ": " << c.key << " = " << printable(c.bytes);
}

INSTANTIATE_TEST_SUITE_P(Terminals, KeyTable, ::testing::ValuesIn(KEY_CASES));

TEST(TerminalDecoder, PrintableCharactersCarryTheirScanCodes) {
  const struct {
    const char* text;
    const char* expected;
  } cases[] = {
      {"a", "1E61"}, {"A", "1E41"}, {"z", "2C7A"}, {"Z", "2C5A"}, {"q", "1071"}, {"m", "326D"},
      {"1", "0231"}, {"!", "0221"}, {"0", "0B30"}, {")", "0B29"}, {"-", "0C2D"}, {"=", "0D3D"},
      {"[", "1A5B"}, {"}", "1B7D"}, {";", "273B"}, {"\"", "2822"}, {"`", "2960"}, {"~", "297E"},
      {"\\", "2B5C"}, {",", "332C"}, {">", "343E"}, {"/", "352F"}, {"?", "353F"}, {" ", "3920"},
      {"y", "1579"}, {"n", "316E"}, {"r", "1372"}, {"c", "2E63"},
  };
  for (const auto& c : cases) EXPECT_EQ(decode(c.text), c.expected) << c.text;

  // Every printable character gives a key with a scan code and itself as ASCII.
  for (int ch = 0x20; ch < 0x7F; ++ch) {
    InputDecoder d;
    std::vector<InputEvent> out;
    d.feed(std::string(1, static_cast<char>(ch)), 0, out);
    ASSERT_EQ(out.size(), 1u) << ch;
    EXPECT_EQ(out[0].code & 0xFF, ch);
    EXPECT_NE(out[0].code >> 8, 0) << static_cast<char>(ch);
  }
}

TEST(TerminalDecoder, ControlLettersCarryTheLetterScanCode) {
  EXPECT_EQ(decode("\x01\x1a\x13\x11\x0e"), "1E01 2C1A 1F13 1011 310E");
  EXPECT_EQ(decode(std::string("\x00", 1)), "0300");
  EXPECT_EQ(decode("\x1c\x1d\x1f"), "2B1C 1B1D 0C1F");
}

TEST(TerminalDecoder, Utf8LettersOfTheCodePageComeWithScanZero) {
  expect_decoded({
      {"\u00e9", "0082"},         // é
      {"\u00fc\u00c4", "0081 008E"},
      {"\u00df", "00E1"},         // ß
      {"\u20ac", ""},             // € is not in the code page
      {"\u266a", ""},             // a glyph of a control code is no key
      {"\xc3", ""},               // unfinished
      {"\xc3x", "2D78"},          // broken
      {"\xff\x80x", "2D78"},     // not UTF-8
  });
}

TEST(TerminalDecoder, LoneEscapeWaitsForItsTimeOut) {
  InputDecoder d;
  std::vector<InputEvent> out;
  d.feed("\x1b", 1000, out);
  EXPECT_TRUE(out.empty());
  EXPECT_EQ(d.deadline_us(), 1000 + ESC_TIMEOUT_US);
  d.expire(1000 + ESC_TIMEOUT_US - 1, out);
  EXPECT_TRUE(out.empty());
  d.expire(1000 + ESC_TIMEOUT_US, out);
  EXPECT_EQ(describe(out), "011B");
  EXPECT_EQ(d.deadline_us(), UINT64_MAX);
}

TEST(TerminalDecoder, SequenceSplitAcrossReadsIsOneKey) {
  InputDecoder d;
  std::vector<InputEvent> out;
  d.feed("\x1b", 0, out);
  d.feed("[1;", 10'000, out);
  d.expire(20'000, out);  // within the time-out of the last byte
  d.feed("5D", 30'000, out);
  EXPECT_EQ(describe(out), "7300");
}

TEST(TerminalDecoder, EscapeFollowedLaterByALetterIsEscThenTheLetter) {
  InputDecoder d;
  std::vector<InputEvent> out;
  d.feed("\x1b", 0, out);
  d.expire(ESC_TIMEOUT_US, out);
  d.feed("a", ESC_TIMEOUT_US + 1, out);
  EXPECT_EQ(describe(out), "011B 1E61");
}

// ESC and a key typed within the ESC time-out arrive as the bytes of Alt and
// that key: only an Alt key that types a letter is read so; any other pair
// is the two keys, so the ESC is never lost.
TEST(TerminalDecoder, EscapeAndAKeyTypedAtOnce) {
  expect_decoded({
      {"\x1b" "q", "011B 1071"},
      {"\x1b" "Q", "011B 1051"},
      {"\x1b" "0", "011B 0B30"},
      {"\x1b ", "011B 3920"},
      {"\x1b\r", "011B 1C0D"},
      {"\x1b\t", "011B 0F09"},
      {"\x1b\x03", "011B break"},
      {"\x1b" "y\x1b" "c", "011B 1579 011B 2E63"},
      {"\x1b" "a", "1E00"},  // Alt+A types a letter in text fields
      {"\x1b" "E", "1200"},
      {"\x1b" "1", "7800"},
  });
}

TEST(TerminalDecoder, EscapeKeysAndSequencesInARow) {
  expect_decoded({
      {"\x1b\x1b", "011B 011B"},           // Esc pressed twice
      {"\x1b\x1b[A", "011B 4800"},         // Esc, then Up
      {"\x1b[A\x1b[B\x1bOP", "4800 5000 3B00"},
      {"\x1bO", "1800"},                   // Alt+Shift+O, nothing after it
      {"\x1b[", "011B 1A5B"},              // Alt+[ has no code: Esc, then [
      {"\x1b[1;", ""},                     // an unfinished sequence is dropped
      {"\x1b[1;5", ""},
      {"\x1b" "\x7f", "011B 0E08"},        // Alt+Backspace has no code: Esc, then Backspace
  });
}

TEST(TerminalDecoder, UnknownSequencesAreDroppedWhole) {
  expect_decoded({
      {"\x1b[99~x", "2D78"},             // unknown key number
      {"\x1b[?1;2cx", "2D78"},           // a device-attributes answer
      {"\x1b[200~ab\x1b[201~", "1E61 3062"},  // paste brackets
      {"\x1b[Ix\x1b[O", "2D78"},         // focus in / out
      {"\x1b[1;5Ex", "2D78"},            // keypad 5 with Ctrl
      {"\x1b[2 qx", "2D78"},             // intermediates
      {"\x1b[12;40Rx", "2D78"},          // a cursor-position report
      {"\x1b[1\x03x", "break 2D78"},     // broken off by a control byte
      {"\x1b[" + std::string(80, '1') + "~x", "2D78"},  // too long
      {"\x1bO5\x1b[A", "4800"},          // a broken SS3, then Up
  });
}

TEST(TerminalDecoder, SgrMouseReports) {
  expect_decoded({
      {"\x1b[<0;15;7M\x1b[<0;15;7m", "mouse 02 b1 r6 c14 mouse 04 b0 r6 c14"},
      {"\x1b[<2;1;1M\x1b[<2;1;1m", "mouse 08 b2 r0 c0 mouse 10 b0 r0 c0"},
      // a drag: press, motion with the button held, release elsewhere
      {"\x1b[<0;10;5M\x1b[<32;11;5M\x1b[<32;12;6M\x1b[<0;12;6m",
       "mouse 02 b1 r4 c9 mouse 01 b1 r4 c10 mouse 01 b1 r5 c11 mouse 04 b0 r5 c11"},
      {"\x1b[<35;20;10M", "mouse 01 b0 r9 c19"},       // motion without a button
      {"\x1b[<1;5;5M\x1b[<1;5;5m", ""},                // middle button
      {"\x1b[<64;5;5M\x1b[<65;5;5M", ""},              // wheel
      {"\x1b[<16;5;6M\x1b[<16;5;6m", "mouse 02 b1 r5 c4 mouse 04 b0 r5 c4"},  // with Ctrl
      {"\x1b[<0;5M", ""},                              // malformed
  });
}

TEST(TerminalDecoder, X10MouseReports) {
  auto x10 = [](int cb, int column, int row) {
    return std::string("\x1b[M") + static_cast<char>(32 + cb) + static_cast<char>(33 + column) +
           static_cast<char>(33 + row);
  };
  const struct {
    std::string bytes;
    const char* expected;
  } cases[] = {
      {x10(0, 14, 6) + x10(3, 14, 6), "mouse 02 b1 r6 c14 mouse 04 b0 r6 c14"},
      {x10(2, 0, 0) + x10(3, 1, 0), "mouse 08 b2 r0 c0 mouse 10 b0 r0 c1"},
      {x10(0, 3, 3) + x10(32, 4, 3) + x10(3, 4, 3), "mouse 02 b1 r3 c3 mouse 01 b1 r3 c4 mouse 04 b0 r3 c4"},
      {x10(0, 1, 1) + x10(2, 1, 1) + x10(3, 1, 1),
       "mouse 02 b1 r1 c1 mouse 08 b3 r1 c1 mouse 10 b1 r1 c1 mouse 04 b0 r1 c1"},
      {x10(3, 5, 5), ""},   // a release with nothing held
      {x10(64, 5, 5), ""},  // wheel
  };
  for (const auto& c : cases) {
    EXPECT_EQ(decode(c.bytes), c.expected) << printable(c.bytes);
    EXPECT_EQ(decode_bytewise(c.bytes), c.expected) << printable(c.bytes);
  }
}

// A report for a cell outside the screen is no click, however large its
// numbers (65552 is 16 past 65536); a button pressed on the screen and let go
// outside it is let go at the nearest cell.
TEST(TerminalDecoder, MouseReportsOutsideTheScreenAreNoClicks) {
  expect_decoded({
      {"\x1b[<0;65552;5M\x1b[<0;65552;5m", ""},
      {"\x1b[<0;5;65561M\x1b[<0;5;65561m", ""},
      {"\x1b[<0;4294967312;5M", ""},
      {"\x1b[<0;81;5M\x1b[<2;5;26M\x1b[<32;90;5M", ""},
      {"\x1b[<0;0;0M", ""},
      {"\x1b[M" + std::string("\x20\xE9\x35"), ""},  // X10: column 201
      {"\x1b[<0;80;25M\x1b[<0;80;25m", "mouse 02 b1 r24 c79 mouse 04 b0 r24 c79"},
      {"\x1b[<0;10;5M\x1b[<32;200;5M\x1b[<0;65552;30m", "mouse 02 b1 r4 c9 mouse 04 b0 r24 c79"},
  });
  InputDecoder d;
  std::vector<InputEvent> out;
  d.set_screen(25, 40);
  d.feed("\x1b[<0;41;1M\x1b[<0;40;1M", 0, out);
  d.set_screen(100, 300);
  d.feed("\x1b[<0;40;1m\x1b[<0;300;100M", 0, out);
  EXPECT_EQ(describe(out), "mouse 02 b1 r0 c39 mouse 04 b0 r0 c39 mouse 02 b1 r99 c299");
}

TEST(TerminalDecoder, MouseButtonStateCarriesAcrossFeeds) {
  InputDecoder d;
  std::vector<InputEvent> out;
  d.feed("\x1b[<0;3;3M", 0, out);
  EXPECT_EQ(d.buttons(), 1);
  d.feed("\x1b[<0;3;3m", 5000, out);
  EXPECT_EQ(d.buttons(), 0);
  EXPECT_EQ(describe(out), "mouse 02 b1 r2 c2 mouse 04 b0 r2 c2");
}

}  // namespace
