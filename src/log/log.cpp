// The session log file: opening or creating it, its header and session
// lines, the exercise result blocks, and the one write they all go through.
#include "log/log.h"

#include <cstdarg>
#include <cstdio>

#include "platform/cp437.h"
#include "base/app_messages.h"
#include "base/figures.h"
#include "base/settings.h"
#include "platform/load_state.h"
#include "tui/dialogs.h"
#include "tui/dos.h"

const char* const day_names[7] = {"Sunday",   "Monday", "Tuesday",  "Wednesday",
                                  "Thursday", "Friday", "Saturday"};
const char* const month_names[13] = {"",        "January",  "February", "March",  "April",
                                     "May",     "June",     "July",     "August", "September",
                                     "October", "November", "December"};

namespace {

constexpr uint8_t END_OF_FILE = 0x1A;
constexpr int16_t ARCHIVE = 0x20;
constexpr int16_t READ_WRITE = 2;
constexpr int16_t NOT_FOUND = 2;
constexpr uint32_t SIZE_FAILED = 0xFFFFFFFF;
// Every line and block is formatted into a buffer of this size.
constexpr int PIECE_SIZE = 256;

constexpr const char HEADER_FORMAT[] =
    "            UDA version 2.0 LOG FILE, created %s, %s %i %i\r\n\r\n";
constexpr const char SESSION_START_FORMAT[] =
    "|========= NEW SESSION        %s, %s %i %i, %02i:%02i\r\n\r\n";
constexpr const char SESSION_END_FORMAT[] =
    "|========= END OF SESSION    %s, %s %i %i, %02i:%02i\r\n\r\n\x1A";

constexpr const char MELODIC_FORMAT[] =
    "|== %s\r\n\r\n        %s %i of %i (%.2f%%)\r\n%s %.2f\r\n %s %02i:%02i:%02i\r\n"
    "        %s %s\r\n%s %i\r\n    %s %s\r\n\r\n";
constexpr const char HARMONIC_FORMAT[] =
    "|== %s\r\n\r\n        %s %i of %i (%.2f%%)\r\n%s %.2f\r\n %s %02i:%02i:%02i\r\n"
    "        %s %s\r\n    %s %s\r\n\r\n";
constexpr const char RANDOM_FORMAT[] =
    "|== %s\r\n\r\n        %s %i of %i (%.2f%%)\r\n%s %.2f\r\n %s %02i:%02i:%02i\r\n"
    "        %s %s\r\n%s %i\r\n   %s %s\r\n    %s %s\r\n\r\n";
constexpr const char TITLE_FORMAT[] = "|== %s\r\n\r\n";
constexpr const char THREE_NOTE_FIGURES_FORMAT[] =
    "        %s %i of %i (%.2f%%)\r\n%s %.2f\r\n %s %02i:%02i:%02i\r\n    %s %s\r\n";
constexpr const char FOUR_NOTE_FIGURES_FORMAT[] =
    "        %s %i of %i (%.2f%%)\r\n%s %.2f\r\n %s %02i:%02i:%02i\r\n    %s %s\r\n\r\n";

constexpr const char SCORE_LABEL[] = "Score:";
constexpr const char RETRY_LABEL[] = "Retry Average:";
constexpr const char ELAPSED_LABEL[] = "Elapsed Time:";
constexpr const char RANGE_LABEL[] = "Range:";
constexpr const char DURATION_LABEL[] = "Note Duration:";
constexpr const char SCALE_LABEL[] = "Scale Type:";
constexpr const char REFERENCE_LABEL[] = "Reference:";

const char* const RANGE_NAMES[4] = {CP437("½ 8ve."), "1 8ve.", CP437("1½ 8ve."), "2 8ve."};
const char* const RANDOM_RANGE_NAMES[2] = {"1 8ve.", "2 8ve."};
const char* const SCALE_NAMES[2] = {"Diatonic", "Chromatic"};
const char* const INVERSION_NAMES[4] = {"Root Position", "1st Inversion", "2nd Inversion",
                                        "3rd Inversion"};

uint16_t log_handle = 0;
// Where the next write starts: the file's content that is known to be good.
uint32_t log_position = 0;

// The clock and calendar at one moment, copied out of the DOS records.
struct Moment {
  const char* day_name;
  const char* month_name;
  int day, year, hours, minutes;
};

Moment now() {
  dos_get_time();
  const DosTime* time = dos_time();
  const DosDate* date = dos_get_date();
  Moment m{};
  m.day_name = date->weekday >= 0 && date->weekday < 7 ? day_names[date->weekday] : "";
  m.month_name = date->month >= 1 && date->month <= 12 ? month_names[date->month] : "";
  m.day = date->day;
  m.year = date->year;
  m.hours = time->hours;
  m.minutes = time->minutes;
  return m;
}

// A piece of log text, formatted into a bounded buffer and written whole.
__attribute__((format(printf, 1, 2))) int16_t write_formatted(const char* format, ...) {
  char piece[PIECE_SIZE];
  va_list args;
  va_start(args, format);
  int n = std::vsnprintf(piece, sizeof piece, format, args);
  va_end(args);
  if (n < 0) return 0;
  if (n >= PIECE_SIZE) n = PIECE_SIZE - 1;
  return log_write(piece, static_cast<uint16_t>(n));
}

// Puts the write position after the last good byte of an existing file:
// over a final end-of-file mark, else at the end. Returns 0, or non-zero
// when the file's length or position cannot be had.
int16_t position_at_end(bool& needs_line_end) {
  needs_line_end = false;
  uint32_t size = dos_file_size(log_handle);
  if (size == SIZE_FAILED) return 1;
  log_position = size;
  if (size == 0) return dos_seek(log_handle, 0);
  int16_t r = dos_seek(log_handle, size - 1);
  if (r != 0) return r;
  uint8_t last = 0;
  r = dos_read(log_handle, &last, 1);
  if (r != 0) return r;
  if (last == END_OF_FILE) log_position = size - 1;
  // A file cut short in the middle of a line: the session starts on a line of its own.
  else if (last != '\n') needs_line_end = true;
  return dos_seek(log_handle, log_position);
}

void switch_off() {
  if (log_handle != 0) dos_close(log_handle);
  log_handle = 0;
  settings_set(SettingsField::log_enabled, 0);
}

const char* yes_no(SettingsField flag) { return settings_get(flag) != 0 ? "YES" : "NO"; }

// Appends formatted text to a line of PIECE_SIZE bytes; n is its length so far.
__attribute__((format(printf, 3, 4))) void append(char* line, int& n, const char* format, ...) {
  if (n < 0 || n >= PIECE_SIZE - 1) return;
  va_list args;
  va_start(args, format);
  int added = std::vsnprintf(line + n, static_cast<size_t>(PIECE_SIZE - n), format, args);
  va_end(args);
  if (added > 0) n = n + added < PIECE_SIZE ? n + added : PIECE_SIZE - 1;
}

// The chord types of one family as its log line ("Major: Root Position
// 2nd Inversion" and CR LF): the label, then the name of each type whose bit
// is set in tagged (bit 0 root position). Returns the length, 0 when none is.
int family_line(char* line, const char* label, int tagged) {
  if (tagged == 0) return 0;
  int n = 0;
  append(line, n, "%s", label);
  for (int i = 0; i < 4; ++i) {
    if ((tagged >> i) & 1) append(line, n, " %s", INVERSION_NAMES[i]);
  }
  append(line, n, "\r\n");
  return n;
}

// Cuts the file back to position, dropping what was written after it.
void take_back_to(uint32_t position) {
  if (dos_seek(log_handle, position) == 0 && dos_write(log_handle, "", 0) == 0) {
    log_position = position;
  }
}

// A result block written piece by piece: after the first failed piece no
// more is written, and the pieces already written are taken back, so the
// file holds the whole block or none of it.
class Block {
 public:
  Block() : start_(log_position) {}
  // One piece, formatted.
  __attribute__((format(printf, 2, 3))) void printf(const char* format, ...) {
    if (result_ != 0) return;
    char piece[PIECE_SIZE];
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(piece, sizeof piece, format, args);
    va_end(args);
    if (n > 0) write(piece, n < PIECE_SIZE ? n : PIECE_SIZE - 1);
  }
  // One piece as it is (nothing when length is 0).
  void write(const char* text, int length) {
    if (result_ == 0 && length > 0) result_ = log_write(text, static_cast<uint16_t>(length));
  }
  // The family line of the chord types tagged in its bits.
  void family(const char* label, int tagged) {
    char line[PIECE_SIZE];
    write(line, family_line(line, label, tagged));
  }
  // The figures every block shows: score, retry average, elapsed time.
  void figures(const char* format, const LogRunFigures& run, const char* reference) {
    printf(format, SCORE_LABEL, run.right, run.tries, score_percentage(run.right, run.tries),
           RETRY_LABEL, retry_average(run.retries, run.tries), ELAPSED_LABEL, run.hours, run.minutes,
           run.seconds, REFERENCE_LABEL, reference);
  }
  int16_t end() {
    if (result_ > 0 && log_handle != 0) take_back_to(start_);
    return result_;
  }

 private:
  uint32_t start_;
  int16_t result_ = 0;
};

int tagged(SettingsField a, SettingsField b, SettingsField c) {
  return settings_get(a) | settings_get(b) << 1 | settings_get(c) << 2;
}

}  // namespace

int16_t log_open() {
  Moment m = now();
  if (settings_get(SettingsField::log_enabled) == 0 || log_handle != 0) return 0;

  const char* name = settings_log_filename();
  uint16_t handle = 0;
  bool needs_line_end = false;
  int16_t outcome = dos_open(name, &handle, READ_WRITE);
  if (outcome == 0) {
    log_handle = handle;
    const int16_t r = position_at_end(needs_line_end);
    // A critical error the user cancelled (-1) has had its dialog: no message.
    if (r > 0) {
      show_message(MSG_LOG_OPEN);
      outcome = MSG_LOG_OPEN;
    } else if (r < 0) {
      outcome = r;
    }
  } else if (outcome == NOT_FOUND) {
    outcome = dos_create(name, &handle, ARCHIVE);
    if (outcome == 0) {
      log_handle = handle;
      log_position = 0;
      outcome = write_formatted(HEADER_FORMAT, m.day_name, m.month_name, m.day, m.year);
    } else if (outcome > 0) {
      show_message(MSG_LOG_CREATE);
    }
  } else if (outcome > 0) {
    show_message(MSG_LOG_OPEN);
  }

  if (outcome == 0 && needs_line_end) outcome = log_write("\r\n", 2);
  if (outcome == 0) {
    outcome = write_formatted(SESSION_START_FORMAT, m.day_name, m.month_name, m.day, m.year,
                              m.hours, m.minutes);
  }
  if (outcome != 0) switch_off();
  return outcome;
}

int16_t log_write(const char* text, uint16_t length) {
  if (log_handle == 0) return 0;
  int16_t result = dos_write(log_handle, text, length);
  if (result == 0) {
    log_position += length;
    return 0;
  }
  if (result > 0) {
    show_message(MSG_LOG_WRITE);
    // Take back whatever part of the text reached the file, so that the
    // next write does not continue a broken line.
    take_back_to(log_position);
  }
  return result;
}

int16_t log_close() {
  if (log_handle == 0) return 0;
  Moment m = now();
  int16_t written = write_formatted(SESSION_END_FORMAT, m.day_name, m.month_name, m.day, m.year,
                                    m.hours, m.minutes);
  int16_t closed = dos_close(log_handle);
  if (written == 0 && closed > 0) show_message(MSG_LOG_WRITE);
  log_handle = 0;
  return written != 0 ? written : closed;
}

int16_t log_is_open() { return log_handle != 0 ? 1 : 0; }

int16_t log_melodic_block(const LogRunFigures& run) {
  if (run.tries <= 0) return 0;
  return write_formatted(
      MELODIC_FORMAT, "Melodic Intervals", SCORE_LABEL, run.right, run.tries,
      score_percentage(run.right, run.tries), RETRY_LABEL, retry_average(run.retries, run.tries),
      ELAPSED_LABEL, run.hours, run.minutes, run.seconds, RANGE_LABEL,
      RANGE_NAMES[settings_get(SettingsField::melodic_range)], DURATION_LABEL,
      settings_get(SettingsField::melodic_note_duration), REFERENCE_LABEL,
      yes_no(SettingsField::melodic_reference));
}

int16_t log_harmonic_block(const LogRunFigures& run) {
  if (run.tries <= 0) return 0;
  return write_formatted(
      HARMONIC_FORMAT, "Harmonic Intervals", SCORE_LABEL, run.right, run.tries,
      score_percentage(run.right, run.tries), RETRY_LABEL, retry_average(run.retries, run.tries),
      ELAPSED_LABEL, run.hours, run.minutes, run.seconds, RANGE_LABEL,
      RANGE_NAMES[settings_get(SettingsField::harmonic_range)], REFERENCE_LABEL,
      yes_no(SettingsField::harmonic_reference));
}

int16_t log_three_note_block(const LogRunFigures& run) {
  if (run.tries <= 0) return 0;
  Block block;
  block.printf(TITLE_FORMAT, "Three Notes Chords");
  block.family("Major:", tagged(SettingsField::major_root, SettingsField::major_first_inversion,
                                SettingsField::major_second_inversion));
  block.family("Minor:", tagged(SettingsField::minor_root, SettingsField::minor_first_inversion,
                                SettingsField::minor_second_inversion));
  if (settings_get(SettingsField::diminished_triad)) block.printf("Diminished\r\n");
  if (settings_get(SettingsField::augmented_triad)) block.printf("Augmented\r\n");
  block.printf("\r\n");
  block.figures(THREE_NOTE_FIGURES_FORMAT, run, yes_no(SettingsField::three_note_reference));
  block.printf("\r\n");
  return block.end();
}

int16_t log_four_note_block(const LogRunFigures& run) {
  if (run.tries <= 0) return 0;
  Block block;
  block.printf(TITLE_FORMAT, "Four Notes Chords");
  block.family("Dominant Seventh:", settings_get(SettingsField::dominant_seventh));
  block.family("Major Seventh:", settings_get(SettingsField::major_seventh));
  block.family("Minor Seventh:", settings_get(SettingsField::minor_seventh));
  block.family("Half-Diminished Seventh:", settings_get(SettingsField::half_diminished_seventh));
  if (settings_get(SettingsField::diminished_seventh)) block.printf("Diminished Seventh\r\n");
  block.printf("\r\n");
  block.figures(FOUR_NOTE_FIGURES_FORMAT, run, yes_no(SettingsField::four_note_reference));
  return block.end();
}

int16_t log_random_block(const LogRunFigures& run) {
  if (run.tries <= 0) return 0;
  return write_formatted(
      RANDOM_FORMAT, "Random Notes", SCORE_LABEL, run.right, run.tries,
      score_percentage(run.right, run.tries), RETRY_LABEL, retry_average(run.retries, run.tries),
      ELAPSED_LABEL, run.hours, run.minutes, run.seconds, RANGE_LABEL,
      RANDOM_RANGE_NAMES[settings_get(SettingsField::random_range)], DURATION_LABEL,
      settings_get(SettingsField::random_note_duration), SCALE_LABEL,
      SCALE_NAMES[settings_get(SettingsField::random_chromatic)], REFERENCE_LABEL,
      yes_no(SettingsField::random_reference));
}

void log_state_reset() {
  log_handle = 0;
  log_position = 0;
}
const pc::LoadStateReset load_state_reset(log_state_reset);
