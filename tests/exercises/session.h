// What the exercise tests share: the machine set up as the program has it
// when an exercise starts, and a scripted user who reads the question from
// the MIDI capture and the prompt on the screen and answers it as told.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "exercises/exercise.h"
#include "exercises/piano.h"
#include "midi/mpu.h"
#include "platform/headless/headless.h"
#include "platform/load_state.h"
#include "support/shot.h"
#include "base/app_messages.h"
#include "base/colour_scheme.h"
#include "base/settings.h"
#include "tui/dialogs.h"
#include "tui/input.h"
#include "tui/screen.h"
#include "tui/vectors.h"
#include "tui/dos.h"
#include "log/log.h"

namespace session {

using pc::headless::Session;

// The screen, the message tables and the MIDI interface as the program's
// start-up leaves them.
inline void prepare() {
  pc::reset_load_state();
  settings_defaults();
  set_shadow_attr(8);
  message_shadow_on();
  yes_no_shadow_on();
  colour_scheme_choose(video_segment());
  set_message_attr(colour_scheme.highlight_attr);
  set_message_table(app_messages);
  mpu_command(MPU_CMD_RESET);
  set_text_mode();
  cursor_hide();
  mouse_start(1);
}

// A note-on or note-off of the capture, as a key of the piano.
struct Note {
  bool on;
  int key;
  uint64_t time_us;
  uint8_t status, velocity;
};

inline std::vector<Note> notes_of(const Session& m) {
  std::vector<Note> out;
  for (const auto& msg : m.midi()) {
    if (msg.size != 3) continue;
    const uint8_t kind = msg.bytes[0] & 0xF0;
    if (kind != 0x90 && kind != 0x80) continue;
    out.push_back({kind == 0x90, msg.bytes[1] - KEY_NOTE_OFFSET, msg.time_us, msg.bytes[0], msg.bytes[2]});
  }
  return out;
}

// The capture as text: "+13 -13 +20" (on / off, key numbers).
inline std::string notes_text(const std::vector<Note>& notes, size_t from = 0) {
  std::string s;
  for (size_t i = from; i < notes.size(); ++i) {
    if (!s.empty()) s += ' ';
    s += (notes[i].on ? "+" : "-") + std::to_string(notes[i].key);
  }
  return s;
}

// What the scripted user does at its next turn.
enum class Act {
  RIGHT_KEYS,   // arrows from the cursor's start to the right key, ENTER
  RIGHT_CLICK,  // a click on the right key
  WRONG_KEYS,   // arrows to a neighbour of the right key, ENTER
  WRONG_CLICK,  // a click on a neighbour
  SPACE,        // SPACE: repeat
  SPACE_CLICK,  // a click on "SPACE BAR Repeat"
  HELP,         // F1
  HELP_CLICK,   // a click on "F1  Help"
  ESC,          // ESC
  ESC_CLICK,    // a click on "ESC MAIN MENU"
  YES,          // Y in the retry dialog
  NO,           // N in the retry dialog
  YES_CLICK,    // a click on YES
  NO_CLICK,     // a click on NO
  CLOSE_HELP,   // ESC in the help window
  ANY_KEY,      // a key on the score screen
  MESSAGE,      // a key in a message box (its rows 7 and 9 are kept)
  KEY,          // a given key, wherever the program is
  TERMINATE,    // SIGTERM from outside, wherever the program is (the screen is kept)
  // Notes played at MIDI IN (channel 4, let go by a running-status note-on
  // of velocity 0):
  MIDI_RIGHT,        // the right note
  MIDI_WRONG,        // the note of the neighbour key
  MIDI_HIGH,         // the right note three octaves up, off the keyboard
  MIDI_CHORD,        // the chord's notes from the one asked to the top, together
  MIDI_CHORD_WRONG,  // the same with the second of them a neighbour
  MIDI_BYTES,        // given bytes at MIDI IN, wherever the program is
  CHOSEN,       // at the note entry, what the user's choose hook answers for the turn
};

// A note-on and its note-off as the MIDI acts play them.
inline std::vector<uint8_t> played(int key) {
  const uint8_t note = static_cast<uint8_t>(key + KEY_NOTE_OFFSET);
  return {0x93, note, 90, note, 0};
}

// Which exercise is being answered: where the asked note comes from.
enum class Kind { MELODIC, HARMONIC, CHORD, RANDOM };

// One turn of the user at the note entry, as it was seen.
struct Turn {
  Act act;
  std::string prompt;  // row 20
  int correct = 0;     // the key that is right
  int start = 0;       // where the cursor started (the key kept marked)
  std::string retry_text;  // the dialog's rows 8 and 10 for YES/NO
  uint64_t time_us = 0;
  std::string score, average;  // the exercise screen's figures
  std::vector<int> marked;     // keys showing the note sign
  std::vector<int> question;   // chord (lowest first) or group (in order) asked
  std::string screen;          // the whole screen, at a TERMINATE or MESSAGE turn
};

class User {
 public:
  // notes: chord size or group size (CHORD, RANDOM).
  User(Session& m, Kind kind, int notes = 0) : m_(m), kind_(kind), size_(notes) {}

  User& then(Act act) {
    acts_.push_back({act, 0});
    return *this;
  }
  User& then(std::initializer_list<Act> acts) {
    for (Act a : acts) acts_.push_back({a, 0});
    return *this;
  }
  User& then_key(KeyCode key) {
    acts_.push_back({Act::KEY, key});
    return *this;
  }
  User& then_midi(std::vector<uint8_t> bytes) {
    acts_.push_back({Act::MIDI_BYTES, 0});
    midi_bytes_.push_back(std::move(bytes));
    return *this;
  }
  // An act done before everything still to do (e.g. NO after a wrong answer
  // a choose hook decided on).
  User& next(Act act) {
    acts_.push_front({act, 0});
    return *this;
  }
  // Decides the act of a CHOSEN turn from what the turn shows.
  std::function<Act(const Turn&)> choose;
  // Hook run at every note-entry turn before the answer, with the turn.
  std::function<void(const Turn&)> on_turn;

  // Puts the first turn into the machine's script.
  void start() {
    m_.script().call([this] { turn(); });
  }

  const std::vector<Turn>& turns() const { return turns_; }
  bool done() const { return acts_.empty(); }

 private:
  static int prompt_index_of(const std::string& text) {
    for (int i = 0; i < ANSWER_PROMPT_COUNT; ++i) {
      if (text == answer_prompts[i]) return i;
    }
    return -1;
  }

  // The right key and the cursor's start key for the prompt shown.
  void question(int prompt, int& correct, int& start, std::vector<int>& asked) const {
    const std::vector<Note> notes = notes_of(m_);
    std::vector<int> ons;
    for (const Note& n : notes) {
      if (n.on) ons.push_back(n.key);
    }
    auto last = [&](size_t k) {
      std::vector<int> v;
      if (ons.size() >= k) v.assign(ons.end() - static_cast<long>(k), ons.end());
      return v;
    };
    correct = start = 0;
    switch (kind_) {
      case Kind::MELODIC: {
        const auto v = last(2);
        if (prompt == 7) {
          correct = ons.empty() ? 0 : ons.back();
        } else if (v.size() == 2) {
          correct = v[1];
          start = v[0];
        }
        break;
      }
      case Kind::HARMONIC: {
        const auto v = last(2);
        if (v.size() != 2) break;
        const int lower = std::min(v[0], v[1]), higher = std::max(v[0], v[1]);
        correct = prompt == 0 ? lower : higher;
        // The first key chosen sounds first; it is asked first unless shown.
        if (correct != v[0]) start = v[0];
        break;
      }
      case Kind::CHORD: {
        const auto v = last(static_cast<size_t>(size_));
        const int i = prompt - 3;
        if (static_cast<int>(v.size()) == size_ && i >= 0 && i < size_) {
          correct = v[static_cast<size_t>(i)];
          start = i > 0 ? v[static_cast<size_t>(i - 1)] : 0;
        }
        asked = v;
        break;
      }
      case Kind::RANDOM: {
        const auto v = last(static_cast<size_t>(size_));
        const int i = prompt - 7;
        if (static_cast<int>(v.size()) == size_ && i >= 0 && i < size_) {
          correct = v[static_cast<size_t>(i)];
          start = i > 0 ? v[static_cast<size_t>(i - 1)] : 0;
        }
        asked = v;
        break;
      }
    }
  }


  // Arrow keys from the cursor's start to target, then ENTER.
  void keys_to(int from, int target) {
    auto& s = m_.script();
    if (from == 0) {
      for (int k = 0; k < target; ++k) s.key(KEY_RIGHT);
    } else {
      for (int k = from; k < target; ++k) s.key(KEY_RIGHT);
      for (int k = from; k > target; --k) s.key(KEY_LEFT);
    }
    s.key(KEY_ENTER);
  }

  void click_key(int key) {
    const KeyGeometry& g = key_geometry[key];
    m_.script().click(g.marker_row, g.marker_column);
  }

  static int neighbour(int key) { return key >= HIGHEST_KEY ? key - 1 : key + 1; }

  void turn() {
    if (acts_.empty()) return;
    const Act act = acts_.front().first;
    const KeyCode key = acts_.front().second;
    acts_.pop_front();
    auto& s = m_.script();
    Turn t;
    const Shot seen = shot(m_);
    t.act = act;
    t.time_us = m_.now_us();
    switch (act) {
      case Act::YES:
      case Act::NO:
      case Act::YES_CLICK:
      case Act::NO_CLICK:
        EXPECT_NE(seen.row(12).find("YES"), std::string::npos) << "no retry dialog at this turn:\n" << seen.all();
        t.retry_text = trim(seen.text(8, 30, 21)) + "|" + trim(seen.text(10, 30, 21));
        if (act == Act::YES) s.key(0x1579);
        if (act == Act::NO) s.key(0x316E);
        if (act == Act::YES_CLICK) s.click(12, 32);
        if (act == Act::NO_CLICK) s.click(12, 43);
        break;
      case Act::CLOSE_HELP:
        EXPECT_TRUE(seen.shows("Press ESC to EXIT")) << "no help window at this turn:\n" << seen.all();
        s.key(KEY_ESC);
        break;
      case Act::KEY:
        s.key(key);
        break;
      case Act::TERMINATE:
        t.screen = seen.all();
        s.sigterm();
        break;
      case Act::MIDI_BYTES:
        s.midi_in(midi_bytes_.front());
        midi_bytes_.pop_front();
        break;
      case Act::MESSAGE:
        EXPECT_TRUE(seen.shows("Press any key to continue...")) << "no message box at this turn:\n" << seen.all();
        t.retry_text = trim(seen.text(7, 20, 40)) + "|" + trim(seen.text(9, 20, 40));
        t.screen = seen.all();
        s.key(KEY_SPACE);
        break;
      case Act::ANY_KEY:
        EXPECT_NE(seen.row(19).find("Press any key..."), std::string::npos)
            << "no score screen at this turn:\n" << seen.all();
        s.key(KEY_SPACE);
        break;
      default: {
        t.prompt = trim(seen.text(20, 3, 74));
        const int prompt = prompt_index_of(t.prompt);
        EXPECT_GE(prompt, 0) << "no note prompt at this turn:\n" << seen.all();
        question(prompt, t.correct, t.start, t.question);
        t.score = seen.text(SCORE_ROW, SCORE_COLUMN, SCORE_WIDTH);
        t.average = seen.text(SCORE_ROW, RETRY_COLUMN, RETRY_WIDTH);
        for (int k = LOWEST_KEY; k <= HIGHEST_KEY; ++k) {
          const KeyGeometry& g = key_geometry[k];
          if (seen.ch(g.marker_row, g.marker_column) == NOTE_SIGN) t.marked.push_back(k);
        }
        if (on_turn) on_turn(t);
        if (act == Act::CHOSEN) t.act = choose(t);
        switch (t.act) {
          case Act::RIGHT_KEYS: keys_to(t.start, t.correct); break;
          case Act::RIGHT_CLICK: click_key(t.correct); break;
          case Act::WRONG_KEYS: keys_to(t.start, neighbour(t.correct)); break;
          case Act::WRONG_CLICK: click_key(neighbour(t.correct)); break;
          case Act::SPACE: s.key(KEY_SPACE); break;
          case Act::SPACE_CLICK: s.click(21, 20); break;
          case Act::HELP: s.key(KEY_F1); break;
          case Act::HELP_CLICK: s.click(21, 38); break;
          case Act::ESC: s.key(KEY_ESC); break;
          case Act::ESC_CLICK: s.click(21, 55); break;
          case Act::MIDI_RIGHT: s.midi_in(played(t.correct)); break;
          case Act::MIDI_WRONG: s.midi_in(played(neighbour(t.correct))); break;
          case Act::MIDI_HIGH: s.midi_in(played(t.correct + 36)); break;
          case Act::MIDI_CHORD:
          case Act::MIDI_CHORD_WRONG: {
            std::vector<uint8_t> together;
            const auto from = std::find(t.question.begin(), t.question.end(), t.correct);
            for (auto k = from; k != t.question.end(); ++k) {
              const bool wrong = t.act == Act::MIDI_CHORD_WRONG && k == from + 1;
              for (uint8_t b : played(wrong ? neighbour(*k) : *k)) together.push_back(b);
            }
            s.midi_in(together);
            break;
          }
          default: break;
        }
      }
    }
    turns_.push_back(t);
    s.call([this] { turn(); });
  }

  Session& m_;
  Kind kind_;
  int size_;
  std::deque<std::pair<Act, KeyCode>> acts_;
  std::deque<std::vector<uint8_t>> midi_bytes_;  // for the MIDI_BYTES acts, in order
  std::vector<Turn> turns_;
};

// Runs an exercise on m with the settings that set() makes, the user
// answering as scripted; returns what the screen showed when it ended.
inline Shot run(Session& m, User& user, const std::function<void()>& set, void (*exercise)()) {
  user.start();
  Shot end;
  m.run([&] {
    prepare();
    set();
    exercise();
    end = shot(m);
  });
  EXPECT_TRUE(user.done()) << "the run ended before the user had done everything";
  return end;
}

// "+a -a +b": note-ons and offs of keys as a test writes them.
inline std::string on(int k) { return "+" + std::to_string(k); }
inline std::string off(int k) { return "-" + std::to_string(k); }
inline std::string seq(std::initializer_list<std::string> parts) {
  std::string s;
  for (const std::string& p : parts) {
    if (p.empty()) continue;
    if (!s.empty()) s += ' ';
    s += p;
  }
  return s;
}

// Whether key k is among v.
inline bool has(const std::vector<int>& v, int k) { return std::find(v.begin(), v.end(), k) != v.end(); }

// The time from one capture point to another in hundredths, rounded.
inline long hundredths(uint64_t from, uint64_t to) { return static_cast<long>((to - from + 5000) / 10000); }

// The cells of the exercise screen's figures.
inline std::string score_text(const Session& m) { return shot(m).text(SCORE_ROW, SCORE_COLUMN, SCORE_WIDTH); }
inline std::string retry_text(const Session& m) { return shot(m).text(SCORE_ROW, RETRY_COLUMN, RETRY_WIDTH); }
inline std::string clock_text(const Session& m) { return shot(m).text(SCORE_ROW, CLOCK_COLUMN, 8); }

}  // namespace session
