// The score screen.
#include "exercises/score.h"

#include <cstdio>

#include "exercises/exercise.h"
#include "platform/cp437.h"
#include "base/colour_scheme.h"
#include "base/figures.h"
#include "base/settings.h"
#include "tui/input.h"
#include "tui/screen.h"

namespace {

// A value column lies one blank past its labels: "Score:" starts at column 11 and ends at 16, so
// the value goes at 18. RIGHT_VALUES is the same place 39 columns further right, 18 + 39 = 57.
constexpr int16_t LEFT_VALUES = 18;
constexpr int16_t RIGHT_VALUES = 57;

const char* const INTERVAL_RANGES[4] = {CP437("½ 8ve."), "1 8ve.", CP437("1½ 8ve."), "2 8ve."};
const char* const RANDOM_RANGES[2] = {"1 8ve.", "2 8ve."};

const char* yes_no(int flag) { return flag != 0 ? "YES" : "NO"; }

void write(int16_t row, int16_t column, const char* text) {
  screen_write_text(colour_scheme.text_attr, row, column, text);
}

// Score, retry average and elapsed time from row on, when the exercise has tries.
void write_statistics(const ExerciseStats& stats, int16_t row, int16_t column) {
  // Without tries the three labels stay on screen with nothing beside them.
  if (stats.tries <= 0) return;
  char text[64];
  std::snprintf(text, sizeof text, "%i of %i (%.2f%%)", stats.right, stats.tries,
                score_percentage(stats.right, stats.tries));
  write(row, column, text);
  std::snprintf(text, sizeof text, "%.2f", retry_average(stats.retries, stats.tries));
  write(static_cast<int16_t>(row + 1), column, text);
  // Each part is padded to two digits, so 1 hour, 2 minutes and 3 seconds show as 01:02:03.
  std::snprintf(text, sizeof text, "%02u:%02u:%02u", stats.hours, stats.minutes, stats.seconds);
  write(static_cast<int16_t>(row + 2), column, text);
}

// The three statistics labels of a box whose title is on row - 1; offset is
// 0 for the left column, 39 for the right one.
void write_statistics_labels(int16_t row, int16_t offset) {
  // The start columns differ so that the three colons line up: 11 + 6, 3 + 14 and 4 + 13
  // characters all end just before column 17, or 56 with offset 39.
  write(row, static_cast<int16_t>(11 + offset), "Score:");
  write(static_cast<int16_t>(row + 1), static_cast<int16_t>(3 + offset), "Retry Average:");
  write(static_cast<int16_t>(row + 2), static_cast<int16_t>(4 + offset), "Elapsed Time:");
}

void write_number(int16_t row, int16_t column, int value) {
  char text[16];
  std::snprintf(text, sizeof text, "%i", value);
  write(row, column, text);
}

}  // namespace

// Frames are drawn first and text after, because the screen title and each box title are written
// over a frame's top row. Within a box, the labels and the values are written by separate calls,
// so both must be given the same first row. Range, duration and reference come from the current
// settings, not from the statistics.
void show_score_screen() {
  const int16_t attr = colour_scheme.text_attr;
  screen_clear_area(attr, 0, 0, 24, 79);
  frame_draw(attr, 4, 0, 0, 24, 79);
  frame_draw(attr, 1, 1, 1, 8, 39);
  frame_draw(attr, 1, 1, 40, 8, 78);
  frame_draw(attr, 1, 9, 1, 14, 39);
  frame_draw(attr, 1, 9, 40, 14, 78);
  // The fifth box fills only the left half; the space to its right holds the key prompt.
  frame_draw(attr, 1, 15, 1, 23, 39);
  const char* title = CP437("╡SCORE╞");
  write(0, text_centre_column(title), title);

  // Melodic intervals.
  write(1, 4, "Melodic Intervals");
  write_statistics_labels(2, 0);
  write(5, 3, "Note Duration:");
  write(6, 11, "Range:");
  write(7, 7, "Reference:");
  write_statistics(melodic_stats, 2, LEFT_VALUES);
  write_number(5, LEFT_VALUES, settings_get(SettingsField::melodic_note_duration));
  // The mask keeps the index inside the four names whatever the setting holds: 5 & 3 reads entry
  // 1.
  write(6, LEFT_VALUES, INTERVAL_RANGES[settings_get(SettingsField::melodic_range) & 3]);
  write(7, LEFT_VALUES, yes_no(settings_get(SettingsField::melodic_reference)));

  // Harmonic intervals.
  write(1, 43, "Harmonic Intervals");
  write_statistics_labels(2, 39);
  // This exercise has no note duration line, so range and reference sit one row higher than in the
  // melodic box.
  write(5, 50, "Range:");
  write(6, 46, "Reference:");
  write_statistics(harmonic_stats, 2, RIGHT_VALUES);
  write(5, RIGHT_VALUES, INTERVAL_RANGES[settings_get(SettingsField::harmonic_range) & 3]);
  write(6, RIGHT_VALUES, yes_no(settings_get(SettingsField::harmonic_reference)));

  // Three-note chords.
  write(9, 4, "Three Notes Chords");
  write_statistics_labels(10, 0);
  write(13, 7, "Reference:");
  write_statistics(three_note_stats, 10, LEFT_VALUES);
  write(13, LEFT_VALUES, yes_no(settings_get(SettingsField::three_note_reference)));

  // Four-note chords.
  write(9, 43, "Four Notes Chords");
  write_statistics_labels(10, 39);
  write(13, 46, "Reference:");
  write_statistics(four_note_stats, 10, RIGHT_VALUES);
  write(13, RIGHT_VALUES, yes_no(settings_get(SettingsField::four_note_reference)));

  // Random notes.
  write(15, 4, "Random Notes");
  write_statistics_labels(16, 0);
  write(19, 3, "Note Duration:");
  write(20, 11, "Range:");
  write(21, 6, "Scale Type:");
  write(22, 7, "Reference:");
  write_statistics(random_stats, 16, LEFT_VALUES);
  write_number(19, LEFT_VALUES, settings_get(SettingsField::random_note_duration));
  // There are two names here, so only the lowest bit picks one: 2 & 1 reads entry 0.
  write(20, LEFT_VALUES, RANDOM_RANGES[settings_get(SettingsField::random_range) & 1]);
  write(21, LEFT_VALUES, settings_get(SettingsField::random_chromatic) != 0 ? "Chromatic" : "Diatonic");
  write(22, LEFT_VALUES, yes_no(settings_get(SettingsField::random_reference)));

  write(19, 49, "Press any key...");
  wait_key_or_click();
}
