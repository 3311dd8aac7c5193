// The frame shared by the five exercises: sounding keys, statistics, the
// exercise screen and its elapsed-time clock, the random generator, the
// choice of keys for intervals and chords, the score line and the end of a
// run.
#pragma once

#include <cstdint>

// The figures of the last run of one exercise (zeroed when a run starts).
struct ExerciseStats {
  int16_t right;    // answers counted as right
  int16_t tries;    // answers counted at all
  int16_t retries;  // second chances taken
  uint16_t hours, minutes, seconds;  // elapsed time of the last run
};
extern ExerciseStats melodic_stats;
extern ExerciseStats harmonic_stats;
extern ExerciseStats three_note_stats;
extern ExerciseStats four_note_stats;
extern ExerciseStats random_stats;

// The elapsed time of the running exercise, advanced by clock_tick.
struct ElapsedClock {
  uint16_t ticks, seconds, minutes, hours;
};
const ElapsedClock& elapsed_clock();

constexpr uint16_t TICKS_PER_SECOND = 18;  // timer ticks in one clock second
constexpr uint16_t QUESTION_PAUSE = 100;   // hundredths after each completed question

// Where the exercise screen shows its figures.
constexpr int16_t SCORE_ROW = 19;
constexpr int16_t SCORE_COLUMN = 11, SCORE_WIDTH = 18;
constexpr int16_t RETRY_COLUMN = 47, RETRY_WIDTH = 4;
constexpr int16_t CLOCK_COLUMN = 68;

// Note-on / note-off of a piano key (MIDI note key + 52, velocity 127).
void note_on(int key);
void note_off(int key);

// The 32-bit linear congruential generator: next() gives 0..32767.
void random_seed(uint32_t seed);
uint16_t random_next();
// Every run from now on starts the generator from seed instead of the time
// of day, so the same answers bring the same questions again.
void exercise_fix_seed(uint32_t seed);
// The seed the current (or the last) run started the generator from.
uint32_t exercise_seed();

// A key in lo..hi that is not 0 and none of the last four picks.
int pick_key(int lo, int hi);
// One of count keys (at least one), uniformly, none of the last four picks
// unless every one of them is.
int pick_key_from(const int* keys, int count);
// The keys of an interval question of at most width semitones; every fifth
// question takes the size asked least often so far.
void choose_interval_pair(int& first, int& second, int width);

// Semitone steps of one chord type: lowest to second note, second to third,
// third to fourth.
// The kind and inversion name the type in the results file.
struct ChordSteps {
  int8_t step[3];
  const char* kind;  // "major" .. "diminished seventh"
  int8_t inversion;  // 0 root position .. 3
};
constexpr int CHORD_TABLE_SIZE = 17;
// The chord types of the running chord exercise (filled at its start).
extern ChordSteps chord_step_table[CHORD_TABLE_SIZE];
// Fill the table with the triads / seventh chords tagged in the settings, in
// their fixed order; return how many types were tagged.
int build_three_note_table();
int build_four_note_table();
// A chord of notes_per_chord (3 or 4) keys, lowest first, of a type drawn
// from the first type_count (at least 1) entries of the table (in focus
// mode by their boxes); returns the type.
const ChordSteps& build_chord(int notes_per_chord, int type_count, int& lowest, int& second,
                              int& third, int& fourth);

// The timer-tick routine: advances the clock and shows it every 18 ticks.
void clock_tick();

// The common start of a run: zeroes the clock and stats, seeds the
// generator, draws the exercise screen with its title and installs the clock.
void exercise_start(ExerciseStats& stats, const char* title);
// The score and retry average of the exercise screen (blank while tries is 0).
void show_score_line(const ExerciseStats& stats);
// The retry dialog after a wrong answer: true for YES.
bool ask_retry(const char* text);
// Which exercise a run belongs to, for its log block.
enum class ExerciseKind { MELODIC, HARMONIC, THREE_NOTE, FOUR_NOTE, RANDOM };
// The end of a run: removes the clock, keeps the elapsed time in stats,
// writes the log block when the log is on and tries > 0, shows the score screen.
void exercise_end(ExerciseKind kind, ExerciseStats& stats);

// The five exercises; each returns after its score screen.
void run_melodic_intervals();
void run_harmonic_intervals();
void run_three_note_chords();
void run_four_note_chords();
void run_random_notes();

// Puts statistics, clock, generator, pick history and interval counts back
// to their load-time values.
void exercise_state_reset();
