// The text entry field under random key streams (fixed seeds), over random
// field records: the text never leaves its buffer or max_length, bytes after
// the text stay 0, refused characters never reach the text, the cursor and
// the view keep their invariants, and only the field's own cells change.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "field_session.h"
#include "platform/headless/headless.h"
#include "support/shot.h"
#include "platform/pc.h"
#include "support/rng.h"
#include "tui/input.h"
#include "tui/screen.h"
#include "tui/text_field.h"

using pc::headless::Session;

namespace {

constexpr int GUARD = 16;
constexpr int CAPACITY = 200;
constexpr uint8_t GUARD_BYTE = 0xA5;

const uint16_t CLASSES[] = {
    CC_ANY, CC_DIGITS, CC_LETTERS, CC_PATH | CC_UPPER, CC_FILENAME, CC_WILDPATH,
    CC_DIGITS | CC_SIGN, CC_DIGITS | CC_EXPONENT, CC_PUNCT, CC_LETTERS | CC_ACCENTED,
    CC_LETTERS | CC_ACCENTED | CC_UPPER, CC_PUNCT | CC_DIGITS, 0,
};
const char* const TEMPLATES[] = {nullptr, nullptr, nullptr, "/", "-:", ". "};
const char* const SPECIALS[] = {nullptr, nullptr, "*", "\x1b", "?~"};

const KeyCode EDIT_KEYS[] = {
    KEY_BACKSPACE, KEY_HOME, KEY_GREY_HOME, KEY_LEFT, KEY_GREY_LEFT, KEY_RIGHT, KEY_GREY_RIGHT,
    KEY_END, KEY_GREY_END, KEY_INS, KEY_GREY_INS, KEY_DEL, KEY_GREY_DEL, KEY_CTRL_LEFT,
    KEY_GREY_CTRL_LEFT, KEY_CTRL_RIGHT, KEY_GREY_CTRL_RIGHT, KEY_UP, KEY_F1, KEY_F10, KEY_TAB,
    KEY_ESC, KEY_ENTER, 0x1E00 /* Alt+A */, 0x3100 /* Alt+N */, 0x7800 /* Alt+1 */, KEY_GREY_UP,
};

// A field record with guard bytes on both sides of its buffer.
struct Fuzzed {
  TextField f{};
  uint8_t memory[GUARD + CAPACITY + 1 + GUARD];
  std::string templates, specials;

  char* buffer() { return reinterpret_cast<char*>(memory + GUARD); }

  explicit Fuzzed(Rng& rng) {
    std::memset(memory, GUARD_BYTE, sizeof memory);
    f.max_length = static_cast<int16_t>(1 + rng.below(rng.one_in(4) ? CAPACITY : 12));
    std::memset(buffer(), 0, static_cast<size_t>(f.max_length) + 1);
    f.width = static_cast<int16_t>(1 + rng.below(rng.one_in(2) ? f.max_length : 70));
    if (f.width > 70) f.width = 70;
    f.row = static_cast<int16_t>(rng.below(25));
    f.column = static_cast<int16_t>(rng.below(static_cast<uint32_t>(80 - f.width + 1)));
    f.label_row = f.row;
    f.label = nullptr;
    f.attr = 0x70;
    f.char_class = CLASSES[rng.below(sizeof CLASSES / sizeof CLASSES[0])];
    const char* t = TEMPLATES[rng.below(sizeof TEMPLATES / sizeof TEMPLATES[0])];
    const char* sp = SPECIALS[rng.below(sizeof SPECIALS / sizeof SPECIALS[0])];
    templates = t ? t : "";
    specials = sp ? sp : "";
    f.template_chars = t ? templates.c_str() : nullptr;
    f.specials = sp ? specials.c_str() : nullptr;
    f.special_ends = static_cast<int16_t>(rng.below(3));
    f.insert = static_cast<int16_t>(rng.below(2));
    f.insert_cursor = 2;
    f.overwrite_cursor = 1;
    f.mark_attr = static_cast<int16_t>(rng.one_in(4) ? 0x1F : 0);
    f.mark_start = static_cast<int16_t>(rng.below(20));
    f.mark_end = static_cast<int16_t>(f.mark_start + rng.below(20));
    f.buffer = buffer();
    // A starting text of characters the field admits, with its template.
    const int length = static_cast<int>(rng.below(static_cast<uint32_t>(f.max_length) + 1));
    for (int i = 0; i < length; ++i) {
      const uint8_t c = !templates.empty() && i % 3 == 2 ? static_cast<uint8_t>(templates[0])
                                                         : static_cast<uint8_t>("0123456789ABCdef"[rng.below(16)]);
      if (!allowed(c)) break;
      buffer()[i] = static_cast<char>(c);
    }
    text_field(FM_RESET, &f);
  }

  // Whether c may stand in the text: admitted by the class, a special typed
  // as such, a template character, or the blank a delete leaves in a
  // template segment.
  bool allowed(uint8_t c) const {
    if (c < 0x20 || c == 0x7F) return false;
    if (char_filter(c, f.char_class) == c) return true;
    if (f.special_ends != 1 && specials.find(static_cast<char>(c)) != std::string::npos) return true;
    if (templates.find(static_cast<char>(c)) != std::string::npos) return true;
    return c == ' ' && !templates.empty();
  }

  std::string dump() const {
    char head[200];
    std::snprintf(head, sizeof head,
                  "max_length %d width %d class %04X insert %d templates \"%s\" specials \"%s\" ends %d "
                  "cursor %d first %d text \"",
                  f.max_length, f.width, f.char_class, f.insert, templates.c_str(), specials.c_str(),
                  f.special_ends, f.cursor, f.first_visible);
    std::string s = head;
    for (int i = 0; i <= f.max_length; ++i) {
      char c[8];
      std::snprintf(c, sizeof c, "%02X ", memory[GUARD + i]);
      s += c;
    }
    return s + "\"";
  }

  // The field's invariants; the cursor ones hold once a key was handled
  // (TF_CLEAR leaves the cursor where it was, past the emptied text).
  ::testing::AssertionResult sound(bool after_key) const {
    for (int i = 0; i < GUARD; ++i)
      if (memory[i] != GUARD_BYTE) return ::testing::AssertionFailure() << "byte before the buffer written";
    for (int i = GUARD + f.max_length + 1; i < static_cast<int>(sizeof memory); ++i)
      if (memory[i] != GUARD_BYTE) return ::testing::AssertionFailure() << "byte past the buffer written";
    const uint8_t* b = memory + GUARD;
    int n = 0;
    while (n <= f.max_length && b[n] != 0) ++n;
    if (n > f.max_length) return ::testing::AssertionFailure() << "text longer than max_length";
    for (int i = n; i <= f.max_length; ++i)
      if (b[i] != 0) return ::testing::AssertionFailure() << "a byte after the text is not 0, at " << i;
    for (int i = 0; i < n; ++i)
      if (!allowed(b[i]))
        return ::testing::AssertionFailure() << "refused character " << int(b[i]) << " at " << i;
    if (after_key && (f.cursor < 0 || f.cursor > n || f.cursor >= f.max_length))
      return ::testing::AssertionFailure() << "cursor outside the text";
    if (after_key && (f.first_visible < 0 || f.first_visible > f.cursor || f.cursor >= f.first_visible + f.width))
      return ::testing::AssertionFailure() << "cursor outside the view";
    return ::testing::AssertionSuccess();
  }
};

KeyCode random_key(Rng& rng) {
  switch (rng.below(6)) {
    case 0:
    case 1: {  // printable ASCII with its scan code
      char c = static_cast<char>(0x20 + rng.below(0x5F));
      return pc::headless::key_code(c);
    }
    case 2: return EDIT_KEYS[rng.below(sizeof EDIT_KEYS / sizeof EDIT_KEYS[0])];
    case 3: return static_cast<KeyCode>(rng.below(0x10000));
    case 4: return static_cast<KeyCode>(rng.below(0x100) << 8 | (rng.one_in(2) ? 0xE0 : 0));
    default: return static_cast<KeyCode>(0x80 + rng.below(0x80));  // code page 437 upper half
  }
}

// Video memory but for the field's row, which is the only one it may touch.
std::vector<uint8_t> memory_but_row(int row) {
  const uint8_t* mem = pc::video_memory(pc::SEGMENT_COLOUR);
  std::vector<uint8_t> v(mem, mem + pc::VIDEO_BYTES);
  std::memset(v.data() + row * 160, 0, 160);
  const uint8_t* mono = pc::video_memory(pc::SEGMENT_MONO);
  v.insert(v.end(), mono, mono + pc::VIDEO_BYTES);
  return v;
}

// Random keys and the field's own messages, straight into text_field.
TEST(FuzzTextField, RandomKeysKeepTheTextInsideItsBuffer) {
  Session m;
  field_session::run(m, [] {
    for (uint32_t seed = 1; seed <= 4000; ++seed) {
      Rng rng(seed);
      Fuzzed z(rng);
      ASSERT_TRUE(z.sound(false)) << "seed " << seed << " (start): " << z.dump();
      const std::vector<uint8_t> around = memory_but_row(z.f.row);
      for (int step = 0; step < 300; ++step) {
        const uint32_t what = rng.below(20);
        const char* done = "key";
        bool after_key = false;
        if (what < 14) {
          const KeyCode key = random_key(rng);
          after_key = text_field(TF_KEY, &z.f, key) != FIELD_KEY_ACCEPTED;
        } else if (what == 14) {
          text_field(TF_CHAR, &z.f, random_key(rng));
          done = "char";
          after_key = true;
        } else if (what == 15) {
          const uint16_t at = static_cast<uint16_t>(rng.one_in(4) ? rng.below(0x10000) : rng.below(250));
          text_field(TF_SET_CURSOR, &z.f, at);
          done = "set cursor";
        } else if (what == 16) {
          const int16_t messages[] = {TF_HOME, TF_END, TF_RIGHT, TF_LEFT, TF_OPEN_GAP, TF_DELETE};
          text_field(messages[rng.below(6)], &z.f);
          done = "move";
        } else if (what == 17) {
          text_field(FM_DRAW, &z.f);
          done = "draw";
        } else if (what == 18) {
          text_field(FM_RESET, &z.f);
          done = "reset";
        } else {
          if (rng.one_in(8)) text_field(TF_CLEAR, &z.f);
          text_field(TF_DRAW_TEXT, &z.f);
          done = "clear/draw text";
        }
        ASSERT_TRUE(z.sound(after_key)) << "seed " << seed << " step " << step << " (" << done << "): " << z.dump();
      }
      ASSERT_EQ(memory_but_row(z.f.row), around) << "seed " << seed << ": a cell off the field's row changed";
    }
  });
}

// The field run the way a form runs it: keys and clicks arrive from the
// keyboard and the mouse while FM_RUN waits for them.
TEST(FuzzTextField, RunsWithRandomKeysAndClicks) {
  for (uint32_t seed = 1; seed <= 200; ++seed) {
    Session m;
    Rng rng(seed * 2654435761u);
    Fuzzed z(rng);
    bool ok = true;
    std::string failure;
    auto check = [&](int step) {
      if (!ok) return;
      ::testing::AssertionResult r = z.sound(true);
      if (!r) {
        ok = false;
        failure = "step " + std::to_string(step) + ": " + r.message() + " " + z.dump();
      }
    };
    for (int step = 0; step < 200; ++step) {
      const uint32_t what = rng.below(10);
      if (what < 7) {
        m.script().key(random_key(rng));
      } else {
        // Mostly on the field's row, sometimes anywhere.
        const int row = rng.one_in(4) ? static_cast<int>(rng.below(25)) : z.f.row;
        const int column = static_cast<int>(rng.below(80));
        if (what == 9) {
          m.script().press(row, column).move(row, static_cast<int>(rng.below(80))).release(row, column);
        } else {
          m.script().click(row, column);
        }
      }
      m.script().call([&, step] { check(step); });
    }
    m.script().call([] { pc::exit(0); });
    field_session::run(m, [&] {
      for (;;) {
        text_field(FM_RUN, &z.f);
        // A form clears the press it has acted on, as the form engine does.
        mouse_state.left_pressed = 0;
      }
    });
    ASSERT_TRUE(ok) << "seed " << seed << ", " << failure;
    ASSERT_TRUE(z.sound(true)) << "seed " << seed << ": " << z.dump();
  }
}

// Found by the random keys: Ctrl+Left on a full text whose end is made of
// delimiters skipped forward past the last character, one past max_length.
TEST(FuzzTextField, WordLeftOnAFullTextEndingInDelimitersStaysOnItsLastCharacter) {
  Session m;
  field_session::run(m, [&m] {
    char buffer[8] = "ab..";
    TextField f{};
    f.row = 3;
    f.column = 10;
    f.width = 4;
    f.max_length = 4;
    f.char_class = CC_ANY;
    f.buffer = buffer;
    text_field(FM_RESET, &f);
    text_field(TF_END, &f);
    ASSERT_EQ(f.cursor, 3);
    text_field(TF_KEY, &f, KEY_CTRL_LEFT);
    EXPECT_EQ(f.cursor, 0);  // the start of the word
    char dots[8] = "....";
    f.buffer = dots;
    text_field(FM_RESET, &f);
    text_field(TF_KEY, &f, KEY_CTRL_LEFT);
    EXPECT_EQ(f.cursor, 3);
    EXPECT_EQ(shot(m).cursor_column, 13);
  });
}

}  // namespace
