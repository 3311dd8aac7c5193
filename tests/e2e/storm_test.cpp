// A million random keys, clicks and drags through every screen of the
// program, in seeded chunks. After every step: video memory outside the
// displayed page untouched, the settings record within its ranges, every
// log file made only of the lines the log writes; after every program run:
// the expected exit code, a 172-byte settings file and no note left sounding.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "log/log.h"
#include "platform/headless/headless.h"
#include "support/shot.h"
#include "platform/pc.h"
#include "support/rng.h"
#include "shell/program.h"
#include "base/settings.h"
#include "tui/input.h"

namespace {

using pc::headless::Session;
using pc::headless::Options;

// Steps in the whole storm, spread over the chunks below.
constexpr int TOTAL_STEPS = 1'000'000;
constexpr int CHUNKS = 40;
constexpr int CHUNK_STEPS = TOTAL_STEPS / CHUNKS;

// ---- What the user presses ----------------------------------------------------

const KeyCode COMMON_KEYS[] = {
    KEY_F1, KEY_F2, KEY_F3, KEY_F4, KEY_F5, KEY_F6, KEY_F7, KEY_F8, KEY_F9, KEY_F10, KEY_ENTER,
    KEY_PAD_ENTER, KEY_TAB, KEY_SHIFT_TAB, KEY_SPACE, KEY_UP, KEY_DOWN, KEY_LEFT, KEY_RIGHT,
    KEY_HOME, KEY_END, KEY_PGUP, KEY_PGDN, KEY_INS, KEY_DEL, KEY_BACKSPACE, KEY_CTRL_LEFT,
    KEY_CTRL_RIGHT, KEY_CTRL_HOME, KEY_CTRL_END, KEY_GREY_UP, KEY_GREY_DOWN, KEY_GREY_LEFT,
    KEY_GREY_RIGHT, KEY_GREY_DEL, KEY_GREY_INS, 0x1E00 /* Alt+A */, 0x3100 /* Alt+N */,
    0x1579 /* y */, 0x316E /* n */, 0x1372 /* r */, 0x2E63 /* c */, 0x1559 /* Y */, 0x314E /* N */,
};
const char PRINTABLE[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ .,;-_=+*!#$%()[]{}<>?|\"'~`^&@";

// A key as a user (or a cat on the keyboard) might press it. Never a path
// separator: typed into the log name it would send the log outside the
// test's own directory.
KeyCode random_key(Rng& rng) {
  for (;;) {
    KeyCode k;
    switch (rng.below(8)) {
      case 0:
      case 1:
      case 2: k = COMMON_KEYS[rng.below(sizeof COMMON_KEYS / sizeof COMMON_KEYS[0])]; break;
      case 3:
      case 4: k = pc::headless::key_code(PRINTABLE[rng.below(sizeof PRINTABLE - 1)]); break;
      case 5: k = static_cast<KeyCode>(rng.below(0x100) << 8); break;  // function, Alt
      case 6: k = static_cast<KeyCode>(0x80 + rng.below(0x80)); break;  // code page 437 letters
      default: k = static_cast<KeyCode>(rng.below(0x10000)); break;
    }
    const uint8_t low = static_cast<uint8_t>(k & 0xFF);
    if (k != 0 && low != '\\' && low != '/' && k != KEY_ESC) return k;
  }
}

// ---- Checks -------------------------------------------------------------------

// The bytes a text mode leaves in video memory: blanks in grey on black.
bool all_blank(const uint8_t* p, size_t n) {
  for (size_t i = 0; i < n; i += 2)
    if (p[i] != 0x20 || p[i + 1] != 0x07) return false;
  return true;
}

// Video memory beyond the 80 x 25 cells of page 0 and the other adapter's
// memory stay as the text mode left them.
::testing::AssertionResult video_memory_contained() {
  const uint8_t* colour = pc::video_memory(pc::SEGMENT_COLOUR);
  const uint8_t* mono = pc::video_memory(pc::SEGMENT_MONO);
  uint8_t columns = 80, page = 0;
  const bool is_mono = pc::video_get_mode(columns, page) == 7;
  const uint8_t* shown = is_mono ? mono : colour;
  const uint8_t* other = is_mono ? colour : mono;
  if (page != 0) return ::testing::AssertionFailure() << "display page " << int(page);
  if (!all_blank(shown + 4000, pc::VIDEO_BYTES - 4000))
    return ::testing::AssertionFailure() << "video memory past the screen written";
  if (!all_blank(other, pc::VIDEO_BYTES))
    return ::testing::AssertionFailure() << "the other adapter's memory written";
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult settings_within_ranges(const uint8_t* record) {
  Settings saved = settings;
  std::memcpy(settings.bytes, record, SETTINGS_SIZE);
  const struct {
    SettingsField field;
    int low, high;
  } ranges[] = {
      {SettingsField::melodic_note_duration, 0, 999}, {SettingsField::random_note_duration, 0, 999},
      {SettingsField::random_group, 0, 5},            {SettingsField::midi_channel, 1, 16},
      {SettingsField::midi_program, 0, 128},
  };
  ::testing::AssertionResult r = ::testing::AssertionSuccess();
  for (const auto& range : ranges) {
    const int v = settings_get(range.field);
    if (v < range.low || v > range.high) {
      r = ::testing::AssertionFailure() << "settings field " << static_cast<int>(range.field) << " is " << v;
      break;
    }
  }
  if (r && std::memchr(settings_log_filename(), 0, LOG_FILENAME_SIZE) == nullptr)
    r = ::testing::AssertionFailure() << "log_filename without its NUL";
  settings = saved;
  return r;
}

// The lines a session log is made of. In the patterns, {#} stands for one
// or more digits and the other braces for one of the words listed below.
const char* const LOG_LINES[] = {
    "",
    "            UDA version 2.0 LOG FILE, created {D}, {M} {#} {#}",
    "|========= NEW SESSION        {D}, {M} {#} {#}, {#}:{#}",
    "|========= END OF SESSION    {D}, {M} {#} {#}, {#}:{#}",
    "|== {T}",
    "        Score: {#} of {#} ({#}.{#}%)",
    "Retry Average: {#}.{#}",
    " Elapsed Time: {#}:{#}:{#}",
    "        Range: {R}",
    "Note Duration: {#}",
    "   Scale Type: {S}",
    "    Reference: {Y}",
    "{F}:{I}",
    "Diminished",
    "Augmented",
    "Diminished Seventh",
};

const std::vector<std::string>& words(char kind) {
  static const std::map<char, std::vector<std::string>> WORDS = {
      {'D', {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"}},
      {'M', {"January", "February", "March", "April", "May", "June", "July", "August", "September",
             "October", "November", "December"}},
      {'T', {"Melodic Intervals", "Harmonic Intervals", "Three Notes Chords", "Four Notes Chords",
             "Random Notes"}},
      {'R', {"\xAB 8ve.", "1 8ve.", "1\xAB 8ve.", "2 8ve."}},
      {'S', {"Diatonic", "Chromatic"}},
      {'Y', {"YES", "NO"}},
      {'F', {"Major", "Minor", "Dominant Seventh", "Major Seventh", "Minor Seventh", "Half-Diminished Seventh"}},
      {'I', {" Root Position", " 1st Inversion", " 2nd Inversion", " 3rd Inversion"}},
  };
  return WORDS.at(kind);
}

// Whether text from j on matches pattern from i on (with backtracking).
bool matches(const char* pattern, size_t i, const std::string& text, size_t j) {
  if (pattern[i] == 0) return j == text.size();
  if (pattern[i] == '{' && pattern[i + 2] == '}') {
    const char kind = pattern[i + 1];
    if (kind == '#') {
      size_t k = j;
      while (k < text.size() && text[k] >= '0' && text[k] <= '9') {
        ++k;
        if (matches(pattern, i + 3, text, k)) return true;
      }
      return false;
    }
    for (const std::string& w : words(kind)) {
      if (text.compare(j, w.size(), w) != 0) continue;
      if (matches(pattern, i + 3, text, j + w.size())) return true;
      // {I}: one inversion or more.
      if (kind == 'I' && matches(pattern, i, text, j + w.size())) return true;
    }
    return false;
  }
  return j < text.size() && text[j] == pattern[i] && matches(pattern, i + 1, text, j + 1);
}

bool is_log_line(const std::string& line) {
  for (const char* p : LOG_LINES)
    if (matches(p, 0, line, 0)) return true;
  return false;
}

// A log file holds nothing but whole log lines ending in CR LF, the
// end-of-file mark only as its very last byte.
::testing::AssertionResult log_parses(const std::vector<uint8_t>& bytes) {
  size_t end = bytes.size();
  if (end > 0 && bytes[end - 1] == 0x1A) --end;
  size_t from = 0;
  while (from < end) {
    size_t cr = from;
    while (cr + 1 < end && !(bytes[cr] == '\r' && bytes[cr + 1] == '\n')) ++cr;
    if (cr + 1 >= end)
      return ::testing::AssertionFailure() << "the last line does not end in CR LF, at byte " << from;
    const std::string line(bytes.begin() + long(from), bytes.begin() + long(cr));
    for (unsigned char c : line) {
      if ((c < 0x20 || c > 0x7E) && c != 0xAB)
        return ::testing::AssertionFailure() << "byte " << int(c) << " in the line \"" << line << "\"";
    }
    if (!is_log_line(line))
      return ::testing::AssertionFailure() << "not a log line: \"" << line << "\" at byte " << from;
    from = cr + 2;
  }
  return ::testing::AssertionSuccess();
}

// Notes left sounding at the end of a run's MIDI: note-on without a later
// note-off of the same key and channel.
std::string sounding_notes(const std::vector<pc::MidiMessage>& midi) {
  std::set<int> on;
  for (const pc::MidiMessage& m : midi) {
    if (m.size != 3) continue;
    const int status = m.bytes[0] & 0xF0, key = (m.bytes[0] & 0x0F) << 8 | m.bytes[1];
    if (status == 0x90 && m.bytes[2] != 0) on.insert(key);
    if (status == 0x80 || (status == 0x90 && m.bytes[2] == 0)) on.erase(key);
  }
  std::string s;
  for (int k : on) s += " ch" + std::to_string((k >> 8) + 1) + "/key" + std::to_string(k & 0xFF);
  return s;
}

// ---- The storm ------------------------------------------------------------------

// The characters of the main screen, as the program draws it at start.
const std::vector<uint8_t>& main_screen_chars() {
  static const std::vector<uint8_t> chars = [] {
    std::vector<uint8_t> c;
    Session m;
    m.script().call([&] {
      const std::vector<uint8_t> cells = shot(m).cells;
      for (size_t i = 0; i < cells.size(); i += 2) c.push_back(cells[i]);
    });
    m.script().key(KEY_ESC);
    program_state_reset();
    const std::string path = m.program_path();
    m.run([&] { program_run(path.c_str()); });
    return c;
  }();
  return chars;
}

// Whether the main screen shows with nothing over it: every character but
// the status values (rows 19 and 21) as at start.
bool on_main_screen(const Session& m) {
  const std::vector<uint8_t>& want = main_screen_chars();
  const std::vector<uint8_t> cells = shot(m).cells;
  for (int row = 0; row < 25; ++row) {
    if (row == 19 || row == 21) continue;
    for (int column = 0; column < 80; ++column) {
      const int i = row * 80 + column;
      if (cells[size_t(i) * 2] != want[size_t(i)]) return false;
    }
  }
  return true;
}

std::atomic<uint64_t> progress{0};

// The last steps given, for the report of a failure.
class StepLog {
 public:
  void add(std::string step) {
    steps_[next_++ % steps_.size()] = std::move(step);
  }
  std::string text() const {
    std::string s;
    for (size_t i = next_ > steps_.size() ? next_ - steps_.size() : 0; i < next_; ++i)
      s += "  " + steps_[i % steps_.size()] + "\n";
    return s;
  }

 private:
  std::array<std::string, 24> steps_;
  size_t next_ = 0;
};

// Aborts with the chunk, the step, the last steps and the screen when the
// program stops asking for input: a loop that neither waits nor reaches a
// point where input can arrive would hang the test.
class Watchdog {
 public:
  Watchdog(const int& chunk, const int& step, const StepLog& log, Session* const& m)
      : chunk_(chunk), step_(step), log_(log), m_(m), thread_([this] { watch(); }) {}
  ~Watchdog() {
    done_ = true;
    thread_.join();
  }

 private:
  void watch() {
    uint64_t seen = progress.load();
    int quiet = 0;
    while (!done_) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      const uint64_t now = progress.load();
      quiet = now == seen ? quiet + 1 : 0;
      seen = now;
      if (quiet > 600) {  // a minute without a step
        // The program is stuck inside its own loop: its state holds still.
        std::fprintf(stderr, "storm: no input asked for in a minute: chunk %d, step %d; the last steps:\n%s",
                     chunk_, step_, log_.text().c_str());
        if (m_ != nullptr) std::fprintf(stderr, "the screen:\n%s\n", Shot::of(*m_).all().c_str());
        std::abort();
      }
    }
  }
  const int& chunk_;
  const int& step_;
  const StepLog& log_;
  Session* const& m_;
  std::atomic<bool> done_{false};
  std::thread thread_;
};

class Storm {
 public:
  explicit Storm(int chunk) : chunk_(chunk), rng_(0x5EED0000u + static_cast<uint32_t>(chunk)) {
    main_screen_chars();  // before the storm's own machines exist
  }

  void run() {
    Watchdog dog(chunk_, step_, log_, m_);
    std::map<std::string, std::vector<uint8_t>> files;  // carried from run to run
    while (step_ < CHUNK_STEPS && !failed_) {
      ++runs_;
      one_program_run(files);
    }
  }

  bool failed() const { return failed_; }

 private:
  Options random_options() {
    Options o;
    o.mono = rng_.one_in(6);
    o.mouse = !rng_.one_in(8);
    // Now and then a start just before midnight, so runs cross it.
    if (rng_.one_in(5)) {
      o.hours = 23;
      o.minutes = 59;
      o.seconds = static_cast<int>(rng_.below(60));
      o.day = 31;
    } else {
      o.hours = static_cast<int>(rng_.below(24));
      o.minutes = static_cast<int>(rng_.below(60));
    }
    return o;
  }

  void fail(const std::string& what) {
    if (failed_) return;
    failed_ = true;
    ADD_FAILURE() << "chunk " << chunk_ << ", program run " << runs_ << ", step " << step_ << ": " << what
                  << "\nthe last steps:\n" << log_.text() << "the screen:\n"
                  << (m_ ? Shot::of(*m_).all() : std::string());
  }

  // Checks made while the program waits for its next input.
  void check() {
    ++progress;
    if (auto r = video_memory_contained(); !r) return fail(r.message());
    if (auto r = settings_within_ranges(settings.bytes); !r) return fail(r.message());
    check_logs();
  }

  // Parses every log file whose size changed since it was last parsed.
  void check_logs() {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(m_->dir(), ec)) {
      const std::string name = entry.path().filename().string();
      if (name == "UDA.INI" || name == "UDA.NEW" || !entry.is_regular_file(ec)) continue;
      const uintmax_t size = entry.file_size(ec);
      auto it = log_sizes_.find(name);
      if (it != log_sizes_.end() && it->second == size) continue;
      log_sizes_[name] = size;
      if (auto r = log_parses(m_->file_bytes(name)); !r) return fail("log file \"" + name + "\": " + r.message());
    }
  }

  // The next input step, then this again.
  void drive() {
    if (failed_) return;
    check();
    if (failed_) return;
    if (step_ >= CHUNK_STEPS) return leave();
    ++step_;
    Session& m = *m_;
    const uint32_t what = rng_.below(100);
    const int row = static_cast<int>(rng_.below(25)), column = static_cast<int>(rng_.below(80));
    char said[96];
    auto key = [&](KeyCode k) {
      m.script().key(k);
      std::snprintf(said, sizeof said, "key %04X", k);
    };
    auto at = [&](const char* what_, int r, int c) {
      std::snprintf(said + std::strlen(said), sizeof said - std::strlen(said), "%s%s %d,%d",
                    said[0] ? ", " : "", what_, r, c);
    };
    said[0] = 0;
    if (what < 55) {
      key(random_key(rng_));
    } else if (what < 60) {
      // ESC leaves every screen; on the main screen it ends the program, so
      // there it is rare enough for the storm to get around.
      if (!on_main_screen(m) || rng_.one_in(40)) key(KEY_ESC);
      else key(KEY_F2 + static_cast<KeyCode>(rng_.below(8) << 8));
    } else if (what < 80) {
      m.script().click(row, column);
      at("click", row, column);
    } else if (what < 87) {
      // A drag: press, a few moves, release somewhere.
      m.script().press(row, column);
      at("press", row, column);
      for (uint32_t n = rng_.below(4); n > 0; --n) {
        const int r = static_cast<int>(rng_.below(25)), c = static_cast<int>(rng_.below(80));
        m.script().move(r, c);
        at("move", r, c);
      }
      const int r = static_cast<int>(rng_.below(25)), c = static_cast<int>(rng_.below(80));
      m.script().release(r, c);
      at("release", r, c);
    } else if (what < 89) {
      m.script().right_click(row, column);
      at("right click", row, column);
    } else if (what < 91) {
      m.script().press(row, column);  // held down: the next steps come with it held
      at("press and hold", row, column);
    } else if (what < 93) {
      m.script().release(row, column);
      at("release", row, column);
    } else if (what < 97) {
      const uint32_t ms = rng_.below(rng_.one_in(4) ? 5000 : 300);
      m.script().wait_ms(ms);
      std::snprintf(said, sizeof said, "wait %u ms", ms);
    } else if (what < 98) {
      m.script().ctrl_break();
      std::snprintf(said, sizeof said, "Ctrl-Break");
    } else if (what < 99) {
      m.script().sigint();
      std::snprintf(said, sizeof said, "SIGINT");
    } else {
      const KeyCode a = random_key(rng_), b = random_key(rng_), c = random_key(rng_);
      m.script().type_ahead({a, b, c});
      std::snprintf(said, sizeof said, "type ahead %04X %04X %04X", a, b, c);
    }
    log_.add(std::to_string(step_) + ": " + said);
    m.script().call([this] { drive(); });
  }

  // End of the chunk: ESC until the program ends, then one last check.
  void leave() {
    Session& m = *m_;
    if (++leaving_ > 40) return fail("ESC does not lead out of this screen");
    m.script().key(KEY_ESC).call([this] {
      check();
      if (!failed_) leave();
    });
  }

  void one_program_run(std::map<std::string, std::vector<uint8_t>>& files) {
    Session m(random_options());
    m_ = &m;
    log_sizes_.clear();
    leaving_ = 0;
    for (const auto& [name, bytes] : files) m.write_file(name, bytes);
    m.script().call([this] { drive(); });
    program_state_reset();
    const std::string path = m.program_path();
    int code = -1;
    try {
      code = m.run([&] { program_run(path.c_str()); });
    } catch (const pc::headless::ScriptExhausted& e) {
      if (!failed_) fail(std::string("the program waits with nothing to answer: ") + e.what());
    }
    if (!failed_) {
      if (code != 0) fail("exit code " + std::to_string(code));
      const std::vector<uint8_t> saved = m.file_bytes("UDA.INI");
      if (saved.size() != static_cast<size_t>(SETTINGS_SIZE)) {
        fail("a settings file of " + std::to_string(saved.size()) + " bytes");
      } else if (auto r = settings_within_ranges(saved.data()); !r) {
        fail("saved: " + std::string(r.message()));
      }
      const std::string notes = sounding_notes(m.midi());
      if (!notes.empty()) fail("notes left sounding:" + notes);
      check_logs();
    }
    // Keep the files for the next start; a log that grew past a size worth
    // parsing after every step starts again.
    files.clear();
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(m.dir(), ec)) {
      const std::string name = entry.path().filename().string();
      if (!entry.is_regular_file(ec) || entry.file_size(ec) > 200'000) continue;
      files[name] = m.file_bytes(name);
    }
    m_ = nullptr;
  }

  int chunk_;
  Rng rng_;
  Session* m_ = nullptr;
  int step_ = 0, runs_ = 0, leaving_ = 0;
  bool failed_ = false;
  std::map<std::string, uintmax_t> log_sizes_;
  StepLog log_;
};

class StormTest : public ::testing::TestWithParam<int> {};

TEST_P(StormTest, RandomInputThroughEveryScreen) {
  Storm storm(GetParam());
  storm.run();
  EXPECT_FALSE(storm.failed());
}

INSTANTIATE_TEST_SUITE_P(Chunks, StormTest, ::testing::Range(0, CHUNKS));

// Found by the storm: in a form, the left button held down where no field
// is (here with the focus on a push button) made the form redraw the
// button on every poll, so the program never sat waiting and, on the
// scripted machine, the release never came. The form now waits for the
// release without redrawing, and carries on after it.
TEST(StormFindings, ButtonHeldOutsideEveryFieldOfAFormWaitsForItsRelease) {
  int chunk = -1, step = 0;
  StepLog log;
  Session m;
  Session* shown = &m;
  Watchdog dog(chunk, step, log, shown);
  std::string before, during, after;
  m.script().key(KEY_F8).key(KEY_SHIFT_TAB);  // the focus on the last button, HELP
  m.script().call([&] { before = shot(m).all(); });
  m.script().press(2, 5).call([&] { during = shot(m).all(); ++progress; });
  m.script().release(2, 5).call([&] { after = shot(m).all(); });
  m.script().key(KEY_ESC).key(KEY_ESC);
  program_state_reset();
  const std::string path = m.program_path();
  EXPECT_EQ(m.run([&] { program_run(path.c_str()); }), 0);
  EXPECT_NE(before.find("MAIN OPTIONS"), std::string::npos) << before;
  EXPECT_EQ(after, before);
}

// The checks themselves: a log with a foreign line or a stray end-of-file
// mark does not parse; the program's own lines do.
TEST(StormChecks, LogParserTellsLogLinesFromOthers) {
  const std::string good =
      "            UDA version 2.0 LOG FILE, created Thursday, December 24 2026\r\n\r\n"
      "|========= NEW SESSION        Thursday, December 24 2026, 10:30\r\n\r\n"
      "|== Melodic Intervals\r\n\r\n        Score: 7 of 10 (70.00%)\r\nRetry Average: 0.30\r\n"
      " Elapsed Time: 00:03:12\r\n        Range: \xAB 8ve.\r\nNote Duration: 100\r\n    Reference: YES\r\n\r\n"
      "|== Four Notes Chords\r\n\r\nDominant Seventh: Root Position 3rd Inversion\r\nDiminished Seventh\r\n\r\n"
      "|========= END OF SESSION    Thursday, December 24 2026, 10:35\r\n\r\n\x1A";
  EXPECT_TRUE(log_parses(std::vector<uint8_t>(good.begin(), good.end())));
  const std::string bad[] = {
      good.substr(0, good.size() - 4),                 // cut inside the last line end
      "|== Melodic Intervals\r\n\x1A\r\n",             // the mark inside
      "|== Melodic Intervals\r\n\x1B[2J\r\n",          // an escape sequence
      "Score: 7 of 10\r\n",                            // a line of another shape
  };
  for (const std::string& b : bad) EXPECT_FALSE(log_parses(std::vector<uint8_t>(b.begin(), b.end()))) << b;
}

}  // namespace
