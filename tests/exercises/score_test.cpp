// The score screen: the figures of the last run of each exercise and the
// current settings.
#include "exercises/score.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "exercises/exercise.h"
#include "session.h"

namespace {

using pc::headless::Session;
using pc::headless::Options;
using session::prepare;

// Shows the score screen, reads it, and closes it with a key.
struct Score : ::testing::Test {
  Session m;
  // GoogleTest builds the fixture without arguments, so the options need a default; MonoScore
  // passes its own through here.
  explicit Score(Options o = {}) : m(o) {}
  // Filled by the queued call while show() runs, so value() and direct reads of it mean something
  // only after show() has returned.
  Shot shown;
  void show(const std::function<void()>& set) {
    m.script().call(keep_shot(m, shown));
    m.script().key(0x1E61);
    m.run([&] {
      prepare();
      set();
      // Waits for input, so the script is queued before the run: first the shot, taken while the
      // screen is still up, then the key that ends it. The values from set() are in place before
      // anything is drawn.
      show_score_screen();
    });
  }
  // The text from (row, column) up to the next blank pair or the box's edge.
  std::string value(int row, int column) const {
    // The width stops short of the box's right border, in column 39 or 78: from column 18 it is 39
    // - 18 = 21 cells, from column 57 it is 78 - 57 = 21.
    return trim(shown.text(row, column, column < 40 ? 39 - column : 78 - column));
  }
};

// Rows and columns count from 0, with the screen's last cell at (24, 79).
struct Label {
  int row, column;
  const char* text;
};
// Labels with a colon end in column 16 or 55, whatever their length: "Score:" starts at 11, "Retry
// Average:" at 3. After one blank the value starts at 18 or 57, the columns the tests read.
const Label LABELS[] = {
    {1, 4, "Melodic Intervals"},  {2, 11, "Score:"},        {3, 3, "Retry Average:"},
    {4, 4, "Elapsed Time:"},      {5, 3, "Note Duration:"}, {6, 11, "Range:"},
    {7, 7, "Reference:"},         {9, 4, "Three Notes Chords"}, {10, 11, "Score:"},
    {11, 3, "Retry Average:"},    {12, 4, "Elapsed Time:"}, {13, 7, "Reference:"},
    {15, 4, "Random Notes"},      {16, 11, "Score:"},       {17, 3, "Retry Average:"},
    {18, 4, "Elapsed Time:"},     {19, 3, "Note Duration:"}, {20, 11, "Range:"},
    {21, 6, "Scale Type:"},       {22, 7, "Reference:"},    {1, 43, "Harmonic Intervals"},
    {2, 50, "Score:"},            {3, 42, "Retry Average:"}, {4, 43, "Elapsed Time:"},
    {5, 50, "Range:"},            {6, 46, "Reference:"},    {9, 43, "Four Notes Chords"},
    {10, 50, "Score:"},           {11, 42, "Retry Average:"}, {12, 43, "Elapsed Time:"},
    {13, 46, "Reference:"},       {19, 49, "Press any key..."}, {0, 36, "╡SCORE╞"},
};

TEST_F(Score, AtProgramStartOnlyLabelsAndSettingsShow) {
  show([] {});
  for (const Label& l : LABELS) {
    EXPECT_TRUE(shown.shows_at(l.row, l.column, l.text)) << l.row << "," << l.column << ": " << shown.row(l.row);
  }
  // Frames: the whole screen in style 4, five boxes in style 1.
  EXPECT_EQ(shown.text(0, 0, 1), "╒");
  EXPECT_EQ(shown.text(24, 79, 1), "┘");
  // Opposite corners fix a box's place and size: (1, 1) and (8, 39) enclose the melodic figures,
  // (15, 1) and (23, 39) those of the random notes.
  EXPECT_EQ(shown.text(1, 1, 1), "┌");
  EXPECT_EQ(shown.text(8, 39, 1), "┘");
  EXPECT_EQ(shown.text(1, 40, 1), "┌");
  EXPECT_EQ(shown.text(14, 78, 1), "┘");
  EXPECT_EQ(shown.text(15, 1, 1), "┌");
  EXPECT_EQ(shown.text(23, 39, 1), "┘");
  // Settings are shown; statistics are not.
  EXPECT_EQ(value(5, 18), "100");
  EXPECT_EQ(value(6, 18), "1 8ve.");
  EXPECT_EQ(value(7, 18), "YES");
  EXPECT_EQ(value(5, 57), "1 8ve.");
  EXPECT_EQ(value(6, 57), "YES");
  EXPECT_EQ(value(13, 18), "YES");
  EXPECT_EQ(value(13, 57), "YES");
  EXPECT_EQ(value(19, 18), "100");
  EXPECT_EQ(value(20, 18), "1 8ve.");
  EXPECT_EQ(value(21, 18), "Diatonic");
  EXPECT_EQ(value(22, 18), "YES");
  for (int row : {2, 3, 4, 10, 11, 12, 16, 17, 18}) {
    EXPECT_EQ(value(row, 18), "") << row;
    // The right half has no box below row 14, so rows 16 to 18 hold statistics on the left only.
    if (row < 15) {
      EXPECT_EQ(value(row, 57), "") << row;
    }
  }
  // Characters and attributes alternate in the cells, so the odd indices are the attributes.
  // ASSERT stops at the first wrong one instead of reporting a whole screen of them.
  for (size_t i = 1; i < shown.cells.size(); i += 2) ASSERT_EQ(shown.cells[i], 0x03);
}

TEST_F(Score, FiguresOfTheLastRunsAndOtherSettings) {
  show([] {
    // The fields go by position: right, tries, retries, hours, minutes, seconds. Here 3 of 4 gives
    // 75.00%, 2 retries over 4 tries give 0.50, and the time is 00:01:05.
    melodic_stats = {3, 4, 2, 0, 1, 5};
    four_note_stats = {0, 8, 100, 1, 2, 3};
    random_stats = {400, 500, 6250, 10, 59, 59};
    // Range values are read per exercise: 0 is half an octave here, while for the random notes 1
    // is already two octaves.
    settings_set(SettingsField::melodic_range, 0);
    settings_set(SettingsField::melodic_note_duration, 999);
    settings_set(SettingsField::melodic_reference, 0);
    settings_set(SettingsField::harmonic_range, 2);
    settings_set(SettingsField::random_range, 1);
    settings_set(SettingsField::random_chromatic, 1);
    settings_set(SettingsField::random_note_duration, 0);
    settings_set(SettingsField::three_note_reference, 0);
  });
  EXPECT_EQ(value(2, 18), "3 of 4 (75.00%)");
  EXPECT_EQ(value(3, 18), "0.50");
  EXPECT_EQ(value(4, 18), "00:01:05");
  EXPECT_EQ(value(5, 18), "999");
  EXPECT_EQ(value(6, 18), "½ 8ve.");
  EXPECT_EQ(value(7, 18), "NO");
  EXPECT_EQ(value(2, 57), "") << "the harmonic exercise has not run";
  EXPECT_EQ(value(5, 57), "1½ 8ve.");
  EXPECT_EQ(value(13, 18), "NO");
  // A run without one right answer still shows its figures, unlike an exercise that has not run.
  EXPECT_EQ(value(10, 57), "0 of 8 (0.00%)");
  EXPECT_EQ(value(11, 57), "12.50") << "shown whole here";
  EXPECT_EQ(value(12, 57), "01:02:03");
  // 100 x 400 does not fit 16 bits: computed in floating point.
  EXPECT_EQ(value(16, 18), "400 of 500 (80.00%)");
  EXPECT_EQ(value(17, 18), "12.50");
  EXPECT_EQ(value(18, 18), "10:59:59");
  // A duration of zero is printed as a number, not left blank.
  EXPECT_EQ(value(19, 18), "0");
  EXPECT_EQ(value(20, 18), "2 8ve.");
  EXPECT_EQ(value(21, 18), "Chromatic");
}

TEST_F(Score, AClickClosesItAsAKeyDoes) {
  m.script().click(3, 60);
  // Set only once the screen function has come back, which shows that the click alone ended the
  // wait; no key is queued.
  bool returned = false;
  m.run([&] {
    prepare();
    show_score_screen();
    returned = true;
  });
  EXPECT_TRUE(returned);
}

struct MonoScore : Score {
  MonoScore() : Score(Options{.mono = true}) {}
};

TEST_F(MonoScore, NormalVideoOnMonochrome) {
  show([] {});
  for (size_t i = 1; i < shown.cells.size(); i += 2) ASSERT_EQ(shown.cells[i], 0x07);
}

}  // namespace
