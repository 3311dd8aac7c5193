// A fixed seed: the same answers bring the same questions, whatever the time
// of day the run starts at; another seed brings others.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "exercises/session.h"

namespace {

using namespace session;

struct Start {
  int minutes, hundredths;
};

// Every MIDI message of the capture, with its time: "time_us: bytes" a line.
std::string midi_text(const Session& m) {
  std::string text;
  for (const pc::MidiMessage& msg : m.midi()) {
    text += std::to_string(msg.time_us) + ":";
    for (int i = 0; i < msg.size; ++i) text += " " + std::to_string(msg.bytes[i]);
    text += "\n";
  }
  return text;
}

// Every MIDI message of a run of four right answers, with its time.
std::string capture(void (*exercise)(), Kind kind, bool fixed, uint32_t seed, Start start,
                    uint32_t* seed_used = nullptr) {
  pc::headless::Options options;
  options.minutes = start.minutes;
  options.hundredths = start.hundredths;
  Session m(options);
  User user(m, kind);
  user.then({Act::RIGHT_KEYS, Act::RIGHT_KEYS, Act::RIGHT_KEYS, Act::RIGHT_KEYS, Act::ESC,
             Act::ANY_KEY});
  session::run(m, user, [&] { if (fixed) exercise_fix_seed(seed); }, exercise);
  if (seed_used != nullptr) *seed_used = exercise_seed();
  return midi_text(m);
}

struct SeedCase {
  const char* name;
  void (*exercise)();
  Kind kind;
};

const SeedCase SEED_CASES[] = {
    {"melodic", run_melodic_intervals, Kind::MELODIC},
    {"harmonic", run_harmonic_intervals, Kind::HARMONIC},
};

constexpr Start EARLY{17, 23}, LATE{41, 89};

TEST(Seed, TheSameSeedAsksTheSameQuestionsAtAnyTimeOfDay) {
  for (const SeedCase& c : SEED_CASES) {
    SCOPED_TRACE(c.name);
    uint32_t used = 0;
    const std::string first = capture(c.exercise, c.kind, true, 1234, EARLY, &used);
    EXPECT_EQ(used, 1234u);
    EXPECT_EQ(capture(c.exercise, c.kind, true, 1234, LATE), first);
    EXPECT_NE(capture(c.exercise, c.kind, true, 1235, EARLY), first);
  }
}

TEST(Seed, WithoutOneTheTimeOfDaySeedsEachRun) {
  for (const SeedCase& c : SEED_CASES) {
    SCOPED_TRACE(c.name);
    uint32_t used = 0;
    const std::string early = capture(c.exercise, c.kind, false, 0, EARLY, &used);
    // The seed is the hundredths times the minutes of the time of day.
    EXPECT_EQ(used, 23u * 17u);
    EXPECT_EQ(capture(c.exercise, c.kind, true, 23 * 17, LATE), early);
    EXPECT_NE(capture(c.exercise, c.kind, false, 0, LATE), early);
  }
}

// A seeded run of each exercise, its questions answered right,
// wrong and given up (48 answers), kept as its MIDI capture: the questions the generator
// asks from a seed never change.
struct StoredRun {
  const char* name;
  void (*exercise)();
  Kind kind;
  int notes;
  void (*set)();
};

const StoredRun STORED_RUNS[] = {
    {"melodic", run_melodic_intervals, Kind::MELODIC, 0, [] {}},
    {"melodic, no reference, one octave", run_melodic_intervals, Kind::MELODIC, 0,
     [] {
       settings_set(SettingsField::melodic_reference, 0);
       settings_set(SettingsField::melodic_range, 1);
     }},
    {"harmonic", run_harmonic_intervals, Kind::HARMONIC, 0, [] {}},
    {"triads", run_three_note_chords, Kind::CHORD, 3, [] {}},
    {"sevenths", run_four_note_chords, Kind::CHORD, 4, [] {}},
    {"random, chromatic", run_random_notes, Kind::RANDOM, 4,
     [] { settings_set(SettingsField::random_group, 0); }},
    {"random, diatonic", run_random_notes, Kind::RANDOM, 5,
     [] {
       settings_set(SettingsField::random_group, 1);
       settings_set(SettingsField::random_chromatic, 0);
     }},
};

std::string stored_run(const StoredRun& r) {
  Session m;
  User user(m, r.kind, r.notes);
  for (int i = 0; i < 48; ++i) {
    if (i % 4 == 3) {
      user.then({Act::WRONG_KEYS, Act::NO});
    } else {
      user.then(Act::RIGHT_KEYS);
    }
  }
  user.then({Act::ESC, Act::ANY_KEY});
  session::run(m, user, [&] {
    exercise_fix_seed(4242);
    r.set();
  }, r.exercise);
  return std::string("# ") + r.name + "\n" + midi_text(m);
}

TEST(Seed, ASeededRunAsksWhatItAlwaysHas) {
  std::string actual;
  for (const StoredRun& r : STORED_RUNS) actual += stored_run(r);
  std::ifstream stored(UDA_TESTS_DIR "/exercises/seeded_runs.txt");
  std::stringstream expected;
  expected << stored.rdbuf();
  if (actual != expected.str()) {
    // Kept beside the test for a diff against the stored capture.
    std::ofstream("seeded_runs.actual") << actual;
  }
  EXPECT_TRUE(actual == expected.str()) << "the capture differs from tests/exercises/seeded_runs.txt; "
                                           "this run's is in seeded_runs.actual";
}

}  // namespace
