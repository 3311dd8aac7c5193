// The terminal input decoder under random byte streams (fixed seeds): every
// event it yields is well-formed, what it holds back stays small, and how
// the bytes are split into reads does not change what they mean.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "platform/pc.h"
#include "platform/terminal/input_decoder.h"

namespace {

using pc::InputEvent;
using pc::terminal::ESC_TIMEOUT_US;
using pc::terminal::InputDecoder;

// Pieces real terminals send, so that random streams reach deep into the
// escape-sequence paths instead of staying in plain ASCII.
const char* const FRAGMENTS[] = {
    "\x1b", "\x1b[", "\x1bO", "\x1b[<", "\x1b[M", "\x1b[[", ";", "1", "5", "0", "64", "99999999",
    "~", "M", "m", "A", "Z", "^", "@", "P", "\x1b[1;5D", "\x1b[<0;10;5M", "\x1b[<32;11;5M",
    "\x1b[<0;10;5m", "\x1b[<2;1;1M", "\x1b[<2;1;1m", "\x1b[M #!", "\x1b[M\x23\xff\xff", "\x1b[15~",
    "\x1bOP", "\x1bOM", "\x1b[Z", "\xc3\xa9", "\xe2\x99\xaa", "\xf0\x9f\x8e\xb5", "\xc3", "\xe2\x99",
    "\x80", "\xff", "\x03", "\x7f", "\r", "\n", "a", " ", "\x1b[?1000h", "\x1b[2 q", "\x1b\x1b",
};

class Bytes {
 public:
  explicit Bytes(uint32_t seed) : rng_(seed) {}
  uint32_t below(uint32_t n) { return static_cast<uint32_t>(rng_() % n); }

  // A stream of up to max_length bytes: fragments, random bytes and long
  // runs of parameter bytes.
  std::string stream(size_t max_length) {
    std::string s;
    size_t length = below(static_cast<uint32_t>(max_length) + 1);
    while (s.size() < length) {
      switch (below(8)) {
        case 0:
        case 1: s += static_cast<char>(below(256)); break;
        case 2: s.append(below(80), static_cast<char>("0123456789;<"[below(12)])); break;
        default: s += FRAGMENTS[below(sizeof FRAGMENTS / sizeof FRAGMENTS[0])]; break;
      }
    }
    s.resize(length);
    return s;
  }

 private:
  std::mt19937 rng_;
};

std::string printable(const std::string& bytes) {
  std::string s;
  for (unsigned char c : bytes) {
    char buf[8];
    std::snprintf(buf, sizeof buf, c >= 0x20 && c < 0x7F && c != '\\' ? "%c" : "\\x%02x", c);
    s += buf;
  }
  return s;
}

std::string describe(const InputEvent& e) {
  char buf[80];
  std::snprintf(buf, sizeof buf, "kind %d code %04X mask %02X buttons %u row %u column %u",
                static_cast<int>(e.kind), e.code, e.mask, e.buttons, e.row, e.column);
  return buf;
}

// What a well-formed event is. held tracks the buttons the mouse events so
// far leave down; a button change must agree with it.
::testing::AssertionResult well_formed(const InputEvent& e, uint16_t& held) {
  switch (e.kind) {
    case InputEvent::KEY:
      if (e.code == 0) return ::testing::AssertionFailure() << "a key with code 0 (" << describe(e) << ")";
      return ::testing::AssertionSuccess();
    case InputEvent::CTRL_BREAK: return ::testing::AssertionSuccess();
    case InputEvent::MOUSE: {
      if ((e.buttons & ~3u) != 0) return ::testing::AssertionFailure() << "unknown buttons: " << describe(e);
      uint16_t want = held;
      switch (e.mask) {
        case pc::MOUSE_MOVED: break;
        case pc::MOUSE_LEFT_DOWN: want |= 1; break;
        case pc::MOUSE_LEFT_UP: want &= static_cast<uint16_t>(~1u); break;
        case pc::MOUSE_RIGHT_DOWN: want |= 2; break;
        case pc::MOUSE_RIGHT_UP: want &= static_cast<uint16_t>(~2u); break;
        default: return ::testing::AssertionFailure() << "not one mouse event: " << describe(e);
      }
      if (e.buttons != want)
        return ::testing::AssertionFailure() << "buttons " << e.buttons << " after " << held << ": " << describe(e);
      held = e.buttons;
      return ::testing::AssertionSuccess();
    }
    default: return ::testing::AssertionFailure() << "an event a terminal cannot send: " << describe(e);
  }
}

bool same(const std::vector<InputEvent>& a, const std::vector<InputEvent>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const InputEvent &x = a[i], &y = b[i];
    if (x.kind != y.kind || x.code != y.code || x.mask != y.mask || x.buttons != y.buttons ||
        x.row != y.row || x.column != y.column)
      return false;
  }
  return true;
}

std::string signature(const std::vector<InputEvent>& events) {
  std::string s;
  for (const InputEvent& e : events) s += describe(e) + "\n";
  return s;
}

// Any bytes, read in random pieces at random moments (time-outs passing now
// and then): every event well-formed, never more events than bytes, the
// held-back bytes bounded, and nothing held once the time-out has passed.
TEST(FuzzInputDecoder, RandomStreamsGiveWellFormedEventsAndBoundedState) {
  constexpr size_t HOLD_LIMIT = 8192;
  for (uint32_t seed = 1; seed <= 3000; ++seed) {
    Bytes rng(seed);
    const std::string bytes = rng.stream(seed % 100 == 0 ? 20000 : 600);
    InputDecoder d;
    std::vector<InputEvent> out;
    uint64_t t = 0;
    uint16_t held = 0;
    size_t from = 0, checked = 0;
    while (from < bytes.size()) {
      size_t n = 1 + rng.below(rng.below(4) == 0 ? 2000 : 16);
      if (n > bytes.size() - from) n = bytes.size() - from;
      d.feed(std::string_view(bytes).substr(from, n), t, out);
      from += n;
      ASSERT_LE(d.pending_bytes(), HOLD_LIMIT) << "seed " << seed;
      t += rng.below(3) == 0 ? ESC_TIMEOUT_US + 1 : rng.below(2000);
      d.expire(t, out);
      for (; checked < out.size(); ++checked)
        ASSERT_TRUE(well_formed(out[checked], held)) << "seed " << seed << ", bytes " << printable(bytes);
      ASSERT_EQ(d.buttons(), held) << "seed " << seed;
    }
    d.expire(t + ESC_TIMEOUT_US, out);
    for (; checked < out.size(); ++checked)
      ASSERT_TRUE(well_formed(out[checked], held)) << "seed " << seed << ", bytes " << printable(bytes);
    EXPECT_EQ(d.pending_bytes(), 0u) << "seed " << seed;
    EXPECT_EQ(d.deadline_us(), UINT64_MAX) << "seed " << seed;
    EXPECT_LE(out.size(), bytes.size()) << "seed " << seed;
  }
}

// An escape sequence that never ends (a flood of parameter bytes, arriving
// faster than the time-out) is dropped rather than kept.
TEST(FuzzInputDecoder, EndlessSequenceStaysBounded) {
  const char* const starts[] = {"\x1b[", "\x1b[<", "\x1bO", "\x1b[1;"};
  for (const char* start : starts) {
    InputDecoder d;
    std::vector<InputEvent> out;
    d.feed(start, 0, out);
    uint64_t t = 0;
    for (int i = 0; i < 200000; ++i) {
      d.feed(i % 7 == 0 ? ";" : "1", t += 100, out);
      ASSERT_LE(d.pending_bytes(), 8192u) << printable(start) << " and " << i << " bytes more";
      out.clear();
    }
  }
}

// A terminal's bytes may arrive in any pieces: as long as no time-out
// passes, the pieces give the same events as the whole.
TEST(FuzzInputDecoder, SplittingTheBytesChangesNothing) {
  for (uint32_t seed = 1; seed <= 3000; ++seed) {
    Bytes rng(seed * 7919u);
    const std::string bytes = rng.stream(1500);
    InputDecoder whole;
    std::vector<InputEvent> a;
    whole.feed(bytes, 0, a);
    whole.expire(ESC_TIMEOUT_US, a);

    InputDecoder pieces;
    std::vector<InputEvent> b;
    uint64_t t = 0;
    for (size_t from = 0; from < bytes.size();) {
      size_t n = 1 + rng.below(12);
      if (n > bytes.size() - from) n = bytes.size() - from;
      pieces.feed(std::string_view(bytes).substr(from, n), t, b);
      from += n;
      pieces.expire(t, b);  // the time-out has not passed: resolves nothing
    }
    pieces.expire(t + ESC_TIMEOUT_US, b);
    if (!same(a, b)) {
      ASSERT_EQ(signature(a), signature(b)) << "seed " << seed << ", bytes " << printable(bytes);
    }
  }
}

}  // namespace
