// The exercise frame: keys to MIDI, statistics, clock, random choices,
// score line and the start and end of a run.
#include "exercises/exercise.h"

#include <cstdio>
#include <vector>

#include "exercises/focus.h"
#include "exercises/piano.h"
#include "exercises/score.h"
#include "log/log.h"
#include "log/result_items.h"
#include "midi/mpu.h"
#include "base/colour_scheme.h"
#include "base/figures.h"
#include "base/settings.h"
#include "platform/load_state.h"
#include "tui/dialogs.h"
#include "tui/dos.h"
#include "tui/input.h"
#include "tui/screen.h"
#include "tui/vectors.h"

// Frames a run of an exercise: the start zeroes the figures and clock, seeds the generator, paints
// the screen and installs the tick routine, and the end removes that routine, keeps the time, logs
// and shows the score. Between the two, keys, intervals and chords are drawn from one generator
// and one short history of picks, so the order and number of draws decide which questions follow.
// The pick history and interval counts carry over from run to run, because the start of a run
// leaves them alone.
ExerciseStats melodic_stats;
ExerciseStats harmonic_stats;
ExerciseStats three_note_stats;
ExerciseStats four_note_stats;
ExerciseStats random_stats;

// Both chord exercises fill this same table. A fill writes from entry 0 and leaves later entries
// as they were, so only the count returned by the latest fill tells how many are valid.
ChordSteps chord_step_table[CHORD_TABLE_SIZE];

namespace {

ElapsedClock clock_state;
uint32_t random_state = 0;
// A flag of its own, since 0 is a seed that can be fixed too.
bool seed_fixed = false;
uint32_t fixed_seed = 0;
uint32_t run_seed = 0;

constexpr int PICK_HISTORY = 4;
// A ring of the latest picks. The zeros mark empty slots and block nothing in pick_key, which
// refuses key 0 anyway.
int pick_history[PICK_HISTORY] = {};
int pick_position = 0;

constexpr int MAX_INTERVAL = 24;
uint16_t interval_counts[MAX_INTERVAL + 1] = {};  // by size 1..24
int question_counter = 0;
constexpr int LEAST_ASKED_EVERY = 5;

constexpr int16_t TITLE_ROW = 18, TITLE_COLUMN = 31;
constexpr int16_t AREA_TOP = 19, AREA_BOTTOM = 21, AREA_LEFT = 3, AREA_RIGHT = 76;
constexpr uint16_t MAX_SHOWN_HOURS = 999;

int max_int(int a, int b) { return a > b ? a : b; }
int min_int(int a, int b) { return a < b ? a : b; }

// Writes the clock: hh:mm:ss in its eight cells; from 100 hours on the hours
// take three digits and the text starts one cell earlier, in the blank after
// the label (shown as 999:59:59 at most).
void show_clock() {
  uint16_t h = clock_state.hours;
  uint16_t m = clock_state.minutes;
  uint16_t s = clock_state.seconds;
  if (h > MAX_SHOWN_HOURS) {
    h = MAX_SHOWN_HOURS;
    m = 59;
    s = 59;
  }
  // Exactly the longest text, "999:59:59", plus its NUL.
  char text[10];
  int n = 0;
  if (h >= 100) text[n++] = static_cast<char>('0' + h / 100);
  text[n++] = static_cast<char>('0' + h / 10 % 10);
  text[n++] = static_cast<char>('0' + h % 10);
  text[n++] = ':';
  text[n++] = static_cast<char>('0' + m / 10);
  text[n++] = static_cast<char>('0' + m % 10);
  text[n++] = ':';
  text[n++] = static_cast<char>('0' + s / 10);
  text[n++] = static_cast<char>('0' + s % 10);
  text[n] = '\0';
  const int16_t column = static_cast<int16_t>(h >= 100 ? CLOCK_COLUMN - 1 : CLOCK_COLUMN);
  screen_write_text(colour_scheme.text_attr, SCORE_ROW, column, text);
}

}  // namespace

const ElapsedClock& elapsed_clock() { return clock_state; }

void note_on(int key) { midi_message(note_on_status, static_cast<int16_t>(key + KEY_NOTE_OFFSET), 127); }

void note_off(int key) {
  midi_message(note_off_status, static_cast<int16_t>(key + KEY_NOTE_OFFSET), 127);
}

void random_seed(uint32_t seed) { random_state = seed; }

void exercise_fix_seed(uint32_t seed) {
  seed_fixed = true;
  fixed_seed = seed;
}

uint32_t exercise_seed() { return run_seed; }

// The state wraps modulo 2^32 by unsigned arithmetic, and bits 16 to 30 are the result: from state
// 0 the next state is 2531011, which gives 38.
uint16_t random_next() {
  random_state = random_state * 214013u + 2531011u;
  return static_cast<uint16_t>((random_state >> 16) & 0x7FFF);
}

// Draws again until a key passes, so lo..hi must hold a key that is neither 0 nor in the history,
// and one pick may use up several random numbers.
int pick_key(int lo, int hi) {
  const int span = hi - lo + 1;
  for (;;) {
    const int r = random_next() % span + lo;
    if (r == 0) continue;
    bool recent = false;
    for (int v : pick_history) recent = recent || v == r;
    if (recent) continue;
    pick_history[pick_position] = r;
    pick_position = (pick_position + 1) % PICK_HISTORY;
    return r;
  }
}

int pick_key_from(const int* keys, int count) {
  std::vector<int> fresh;
  for (int i = 0; i < count; ++i) {
    bool recent = false;
    for (int v : pick_history) recent = recent || v == keys[i];
    if (!recent) fresh.push_back(keys[i]);
  }
  // One random number is used either way. With every key recent, the whole list is open again, so
  // this returns where pick_key would keep drawing.
  const int r = fresh.empty() ? keys[random_next() % count]
                              : fresh[random_next() % fresh.size()];
  pick_history[pick_position] = r;
  pick_position = (pick_position + 1) % PICK_HISTORY;
  return r;
}

void choose_interval_pair(int& first, int& second, int width) {
  // Keeps every size looked up below within interval_counts.
  width = min_int(max_int(width, 1), MAX_INTERVAL);
  first = pick_key(LOWEST_KEY, HIGHEST_KEY);
  if (++question_counter >= LEAST_ASKED_EVERY) {
    int size = 1;
    for (int s = 2; s <= width; ++s) {
      // The strict comparison gives a tie to the smaller size: counts of 2, 1 and 1 for sizes 1 to
      // 3 choose 2.
      if (interval_counts[s] < interval_counts[size]) size = s;
    }
    // Keys above 12 go down and the others up. This second key skips the pick history, and the
    // keyboard's end may shorten the interval.
    second = first > 12 ? max_int(first - size, LOWEST_KEY) : min_int(first + size, HIGHEST_KEY);
    question_counter = 0;
  } else if (first > 12) {
    // The first key is already in the history, so the second cannot equal it.
    second = pick_key(max_int(LOWEST_KEY, first - width), first);
  } else {
    second = pick_key(first, min_int(first + width, HIGHEST_KEY));
  }
  // Measured from the final keys, so an interval cut short at the keyboard's end counts under the
  // size really asked.
  const int size = second > first ? second - first : first - second;
  if (size >= 1 && size <= MAX_INTERVAL) ++interval_counts[size];
}

// Only the lowest note passes through the pick history; the others are added up from the steps, so
// lowest 5 with steps 4, 3, 3 gives 5, 9, 12, 15. The result refers into chord_step_table and
// changes if the table is filled again.
const ChordSteps& build_chord(int notes_per_chord, int type_count, int& lowest, int& second,
                              int& third, int& fourth) {
  int type = 0;
  if (focus_enabled()) {
    // The type first, by its box; then the key as ever.
    type = focus_draw(notes_per_chord == 3 ? ExerciseKind::THREE_NOTE : ExerciseKind::FOUR_NOTE,
                      type_count, [](int i) {
                        return chord_item(chord_step_table[i].kind, chord_step_table[i].inversion);
                      });
    lowest = pick_key(1, 13);
  } else {
    // Key before type: swapping the two draws would change the questions a given seed brings.
    lowest = pick_key(1, 13);
    type = random_next() % type_count;
  }
  const ChordSteps& steps = chord_step_table[type];
  second = lowest + steps.step[0];
  third = second + steps.step[1];
  // For a triad, fourth keeps whatever the caller had in it.
  if (notes_per_chord == 4) fourth = third + steps.step[2];
  return steps;
}

void clock_tick() {
  VideoState* video = video_state();
  const uint16_t mouse_present = video->mouse_present;
  // The flag stays 0 while the clock is drawn and is put back on the last line, so a return added
  // in between would have to restore it.
  video->mouse_present = 0;
  // Each unit carries into the next before the display: the 18th tick at 00:59:59 shows 01:00:00.
  if (++clock_state.ticks == TICKS_PER_SECOND) {
    if (++clock_state.seconds == 60) {
      clock_state.seconds = 0;
      if (++clock_state.minutes == 60) {
        clock_state.minutes = 0;
        ++clock_state.hours;
      }
    }
    show_clock();
    clock_state.ticks = 0;
  }
  video->mouse_present = mouse_present;
}

void exercise_start(ExerciseStats& stats, const char* title) {
  mouse_state.left_pressed = 0;
  clock_state = ElapsedClock{};
  stats = ExerciseStats{};
  if (seed_fixed) {
    run_seed = fixed_seed;
  } else {
    dos_get_time();
    const DosTime* time = dos_time();
    // For example, 42 hundredths at 10 minutes past the hour give seed 420.
    run_seed = static_cast<uint32_t>(time->hundredths) * static_cast<uint32_t>(time->minutes);
  }
  random_seed(run_seed);
  focus_start();

  const int16_t attr = colour_scheme.text_attr;
  screen_clear_area(attr, AREA_TOP, AREA_LEFT, AREA_BOTTOM, AREA_RIGHT);
  screen_write_text(attr, TITLE_ROW, TITLE_COLUMN, title);
  screen_write_text(attr, SCORE_ROW, 4, "Score:");
  screen_write_text(attr, SCORE_ROW, 54, "Elapsed Time:");
  screen_write_text(attr, SCORE_ROW, 32, "Retry Average:");
  draw_keyboard();
  // Installed last, so no tick advances the zeroed clock or draws it before the screen is ready.
  tick_install(clock_tick);
}

void show_score_line(const ExerciseStats& stats) {
  if (stats.tries <= 0) return;
  char text[64];
  std::snprintf(text, sizeof text, "%i of %i (%.2f%%)", stats.right, stats.tries,
                score_percentage(stats.right, stats.tries));
  screen_write_field(colour_scheme.text_attr, SCORE_ROW, SCORE_COLUMN, SCORE_WIDTH, text);
  std::snprintf(text, sizeof text, "%.2f", retry_average(stats.retries, stats.tries));
  screen_write_field(colour_scheme.text_attr, SCORE_ROW, RETRY_COLUMN, RETRY_WIDTH, text);
}

bool ask_retry(const char* text) {
  // Any answer other than 1 counts as no.
  return ask_yes_no(colour_scheme.text_attr, colour_scheme.screen_attr, 1, text) == 1;
}

void exercise_end(ExerciseKind kind, ExerciseStats& stats) {
  // Removed first, so the clock stands still while its three parts are copied.
  tick_remove();
  stats.hours = clock_state.hours;
  stats.minutes = clock_state.minutes;
  stats.seconds = clock_state.seconds;
  if (settings_get(SettingsField::log_enabled) != 0 && stats.tries > 0) {
    const LogRunFigures run{stats.right, stats.tries, stats.retries,
                            stats.hours, stats.minutes, stats.seconds};
    switch (kind) {
      case ExerciseKind::MELODIC: log_melodic_block(run); break;
      case ExerciseKind::HARMONIC: log_harmonic_block(run); break;
      case ExerciseKind::THREE_NOTE: log_three_note_block(run); break;
      case ExerciseKind::FOUR_NOTE: log_four_note_block(run); break;
      case ExerciseKind::RANDOM: log_random_block(run); break;
    }
  }
  show_score_screen();
}

void exercise_state_reset() {
  melodic_stats = harmonic_stats = three_note_stats = four_note_stats = random_stats =
      ExerciseStats{};
  clock_state = ElapsedClock{};
  random_state = 0;
  // Drops a fixed seed as well, so the next run seeds from the time of day.
  seed_fixed = false;
  fixed_seed = run_seed = 0;
  for (int& v : pick_history) v = 0;
  pick_position = 0;
  for (uint16_t& c : interval_counts) c = 0;
  question_counter = 0;
  for (ChordSteps& c : chord_step_table) c = ChordSteps{};
}
const pc::LoadStateReset load_state_reset(exercise_state_reset);
