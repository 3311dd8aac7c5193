// The settings loader under random files (fixed seeds): whatever the 0-400
// bytes of UDA.INI, the record afterwards lies within its ranges, keeps
// every in-range value the file gave, and the whole program starts, shows
// every option screen and ends normally with it.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "platform/headless/headless.h"
#include "support/shot.h"
#include "support/rng.h"
#include "shell/program.h"
#include "base/settings.h"
#include "tui/input.h"

namespace {

using pc::headless::Session;

std::vector<uint8_t> default_record() {
  settings_defaults();
  return {settings.bytes, settings.bytes + SETTINGS_SIZE};
}

// A random settings file: pure noise, or the default record with some
// bytes and bits changed, at sizes around the interesting ones.
std::vector<uint8_t> random_file(Rng& rng, const std::vector<uint8_t>& defaults) {
  static const uint32_t SIZES[] = {0, 1, 2, 9, 10, 11, 12, 13, 100, 170, 171, 172, 172, 172, 173, 400};
  uint32_t size = rng.below(3) == 0 ? rng.below(401) : SIZES[rng.below(sizeof SIZES / sizeof SIZES[0])];
  std::vector<uint8_t> bytes(size);
  const bool noise = rng.below(2) == 0;
  for (uint32_t i = 0; i < size; ++i)
    bytes[i] = noise || i >= defaults.size() ? static_cast<uint8_t>(rng.below(256)) : defaults[i];
  if (!noise) {
    for (uint32_t n = rng.below(6); n > 0 && size > 0; --n)
      bytes[rng.below(size)] ^= static_cast<uint8_t>(1u << rng.below(8));
    for (uint32_t n = rng.below(3); n > 0 && size > 0; --n) bytes[rng.below(size < 12 ? size : 12)] = static_cast<uint8_t>(rng.below(256));
  }
  return bytes;
}

std::string hex(const std::vector<uint8_t>& bytes) {
  std::string s;
  for (uint8_t b : bytes) {
    char buf[4];
    std::snprintf(buf, sizeof buf, "%02X", b);
    s += buf;
  }
  return s;
}

// The fields whose bits can hold values outside their ranges.
struct Range {
  SettingsField field;
  int low, high;
};
const Range RANGES[] = {
    {SettingsField::random_group, 0, 5},
    {SettingsField::midi_channel, 1, 16},
    {SettingsField::midi_program, 0, 128},
};

::testing::AssertionResult within_ranges() {
  for (const Range& r : RANGES) {
    const int v = settings_get(r.field);
    if (v < r.low || v > r.high)
      return ::testing::AssertionFailure() << "field " << static_cast<int>(r.field) << " is " << v;
  }
  if (std::memchr(settings_log_filename(), 0, LOG_FILENAME_SIZE) == nullptr)
    return ::testing::AssertionFailure() << "log_filename has no NUL in its 160 bytes";
  return ::testing::AssertionSuccess();
}

// What the file leaves in the record: itself when it fits, else the defaults.
std::vector<uint8_t> overlaid(const std::vector<uint8_t>& defaults, const std::vector<uint8_t>& file) {
  std::vector<uint8_t> r = defaults;
  if (file.size() <= r.size()) std::copy(file.begin(), file.end(), r.begin());
  return r;
}

int field_of(const std::vector<uint8_t>& record, SettingsField field) {
  std::memcpy(settings.bytes, record.data(), SETTINGS_SIZE);
  return settings_get(field);
}

TEST(FuzzSettings, AnyFileLeavesTheRecordWithinItsRanges) {
  Session m;
  const std::vector<uint8_t> defaults = default_record();
  m.run([&] {
    for (uint32_t seed = 1; seed <= 4000; ++seed) {
      Rng rng(seed);
      const std::vector<uint8_t> file = random_file(rng, defaults);
      m.write_file("UDA.INI", file);
      settings_state_reset();
      settings_build_path(m.program_path().c_str(), 6);
      const int16_t result = settings_load();
      const std::vector<uint8_t> got(settings.bytes, settings.bytes + SETTINGS_SIZE);
      const std::string why = "seed " + std::to_string(seed) + ", file " + hex(file);
      ASSERT_EQ(result, file.size() > SETTINGS_SIZE ? 255 : 0) << why;
      ASSERT_TRUE(within_ranges()) << why;
      ASSERT_EQ(m.file_bytes("UDA.INI"), file) << why;

      // Every byte but those of the clamped fields and the name's last
      // byte is the file's (or the default's); every field that was in
      // range keeps its value.
      const std::vector<uint8_t> want = overlaid(defaults, file);
      for (int i = 0; i < SETTINGS_SIZE; ++i) {
        if ((i >= 8 && i <= 11) || i == SETTINGS_SIZE - 1) continue;
        ASSERT_EQ(got[i], want[i]) << "byte " << i << ", " << why;
      }
      ASSERT_EQ(got[8] & 0x8F, want[8] & 0x8F) << why;  // flags around random_group
      ASSERT_EQ(got[9] & 0xE0, want[9] & 0xE0) << why;  // log_enabled and bits 14-15
      for (const Range& r : RANGES) {
        const int before = field_of(want, r.field);
        if (before >= r.low && before <= r.high) {
          ASSERT_EQ(field_of(got, r.field), before) << why;
        }
      }
    }
  });
}

// A log name the program can open in its own directory: no separators,
// no drive, so that a random name never reaches outside the test's files.
void tame_log_name(std::vector<uint8_t>& file) {
  for (size_t i = 12; i < file.size() && i < SETTINGS_SIZE; ++i) {
    if (file[i] == '/' || file[i] == '\\' || file[i] == ':') file[i] = '_';
  }
  if (file.size() > 12 && file[12] == '.') file[12] = '_';
}

// Whether the main screen shows, whole: the ten items and the status box.
bool on_main_screen(const Session& m) {
  static const struct {
    int row, column;
    const char* text;
  } ITEMS[] = {
      {6, 14, "F1  Help"}, {8, 14, "F2  Melodic Intervals"}, {10, 14, "F3  Harmonic Intervals"},
      {12, 14, "F4  3 Notes Chords"}, {14, 14, "F5  4 Notes Chords"}, {6, 43, "F6  Random Notes"},
      {8, 43, "F7  Score"}, {10, 43, "F8  Options"}, {12, 43, "F9  About UDA"}, {14, 43, "ESC EXIT"},
      {19, 7, "MIDI CHANNEL:"}, {21, 7, "LOG:"},
  };
  for (const auto& item : ITEMS) {
    if (shot(m).text(item.row, item.column, static_cast<int>(std::strlen(item.text))) != item.text) return false;
  }
  return true;
}

// The whole program with a random settings file: every command of the main
// screen opens its screen, ESC leads back, the program ends with 0 and
// writes a 172-byte record within its ranges.
TEST(FuzzSettings, ProgramRunsWithAnySettingsFile) {
  const std::vector<uint8_t> defaults = default_record();
  const KeyCode commands[] = {KEY_F2, KEY_F3, KEY_F4, KEY_F5, KEY_F6, KEY_F8, KEY_F7, KEY_F9, KEY_F1};
  constexpr int COMMANDS = sizeof commands / sizeof commands[0];
  for (uint32_t seed = 1; seed <= 40; ++seed) {
    Rng rng(seed * 40503u);
    std::vector<uint8_t> file = random_file(rng, defaults);
    tame_log_name(file);
    Session m;
    m.write_file("UDA.INI", file);
    // Drives the program one key at a time: the next command from the main
    // screen, ESC anywhere else (a dialog, a screen, a message about the log).
    int next = 0, opened = 0, escapes = 0;
    bool left_main = false;
    std::function<void()> drive = [&] {
      if (on_main_screen(m)) {
        if (left_main) ++opened;
        left_main = false;
        escapes = 0;
        if (next < COMMANDS) {
          m.script().key(commands[next++]).call([&] { left_main = !on_main_screen(m); }).call(drive);
          return;
        }
        m.script().key(KEY_ESC);
        return;
      }
      if (++escapes > 12) return;  // stuck: let the run fail with the screen
      m.script().key(KEY_ESC).call(drive);
    };
    m.script().call(drive);
    program_state_reset();
    const std::string path = m.program_path();
    int code = -1;
    const std::string why = "seed " + std::to_string(seed) + ", file " + hex(file);
    try {
      code = m.run([&] { program_run(path.c_str()); });
    } catch (const pc::headless::ScriptExhausted& e) {
      FAIL() << why << "\n" << e.what();
    }
    ASSERT_EQ(code, 0) << why;
    EXPECT_EQ(opened, COMMANDS) << why;
    const std::vector<uint8_t> saved = m.file_bytes("UDA.INI");
    ASSERT_EQ(saved.size(), static_cast<size_t>(SETTINGS_SIZE)) << why;
    std::memcpy(settings.bytes, saved.data(), SETTINGS_SIZE);
    ASSERT_TRUE(within_ranges()) << why;
  }
}

}  // namespace
