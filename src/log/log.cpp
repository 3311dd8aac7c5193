// The session log file: opening or creating it, its header and session
// lines, the exercise result blocks, and the one write they all go through.
// Other programs may have the same log open: every piece is written under
// the file's lock at the file's end as it is at that moment, and a failed
// piece is taken back while the lock is still held, so that no line of
// theirs is ever cut or written over.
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
constexpr int16_t LOCK_VIOLATION = 33, FILE_EXISTS = 80;
// While another program holds the lock, it is asked for again this many
// times, this many hundredths of a second apart (about three seconds).
constexpr int LOCK_TRIES = 100;
constexpr uint16_t LOCK_PAUSE = 3;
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

// Formats a piece of log text into a bounded buffer; returns its length.
int format_piece(char (&piece)[PIECE_SIZE], const char* format, va_list args) {
  const int n = std::vsnprintf(piece, sizeof piece, format, args);
  if (n < 0) return 0;
  return n < PIECE_SIZE ? n : PIECE_SIZE - 1;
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

// Text appended to the log under the file's lock, which is taken at the
// start (waiting while another program holds it) and let go at the end. The
// first piece finds the end of the file as it is now: a final end-of-file
// mark is written over, and after a line cut short the text starts on a line
// of its own. After the first failed piece no more is written, and the end
// takes back every byte this append wrote (putting back the mark it wrote
// over), so the file holds all of it or none.
class Append {
 public:
  Append() {
    if (log_handle == 0) return;
    int16_t r = LOCK_VIOLATION;
    for (int i = 0; i < LOCK_TRIES && r == LOCK_VIOLATION; ++i) {
      if (i > 0) delay_hundredths(LOCK_PAUSE);
      r = dos_lock_file(log_handle);
    }
    locked_ = r == 0;
    // A file system that keeps no locks is written unlocked all the same.
    if (r == LOCK_VIOLATION) result_ = r;
  }
  ~Append() { unlock(); }
  Append(const Append&) = delete;
  Append& operator=(const Append&) = delete;

  // One piece as it is (nothing when length is 0).
  void write(const char* text, int length) {
    if (log_handle == 0 || result_ != 0 || length <= 0) return;
    if (!placed_) {
      placed_ = true;
      bool needs_line_end = false;
      result_ = find_end(needs_line_end);
      if (result_ != 0) {
        end_unknown_ = true;
        return;
      }
      if (needs_line_end) put("\r\n", 2);
    }
    put(text, length);
  }
  int16_t result() const { return result_; }
  // Ends the append; a failure with a positive result shows its message once
  // the lock is let go: end_unknown_message when the end of the file could
  // not be found, else "Error writing LOG file".
  int16_t end(int16_t end_unknown_message = MSG_LOG_WRITE) {
    if (result_ != 0) take_back();
    unlock();
    if (result_ > 0) show_message(end_unknown_ ? end_unknown_message : MSG_LOG_WRITE);
    return result_;
  }

 private:
  // Puts the file pointer at the end, or over a final end-of-file mark.
  int16_t find_end(bool& needs_line_end) {
    uint32_t length = 0;
    int16_t r = dos_seek(log_handle, 0, 2, &length);
    if (r != 0 || length == 0) return r;
    r = dos_seek(log_handle, -1, 2);
    if (r != 0) return r;
    uint8_t last = 0;
    r = dos_read(log_handle, &last, 1);
    if (r != 0) return r;
    over_mark_ = last == END_OF_FILE;
    needs_line_end = !over_mark_ && last != '\n';
    return over_mark_ ? dos_seek(log_handle, -1, 1) : 0;
  }
  void put(const char* text, int length) {
    uint16_t done = 0;
    result_ = dos_write(log_handle, text, static_cast<uint16_t>(length), &done);
    written_ += done;
  }
  void take_back() {
    if (written_ == 0) return;
    if (dos_seek(log_handle, -static_cast<int32_t>(written_), 1) != 0) return;
    if (dos_write(log_handle, "", 0) != 0) return;
    if (over_mark_) dos_write(log_handle, "\x1A", 1);
    written_ = 0;
  }
  void unlock() {
    if (locked_) dos_unlock_file(log_handle);
    locked_ = false;
  }

  bool locked_ = false, placed_ = false, over_mark_ = false, end_unknown_ = false;
  uint32_t written_ = 0;
  int16_t result_ = 0;
};

// Pieces of log text, each formatted and written whole, in one append.
class Block {
 public:
  // One piece, formatted.
  __attribute__((format(printf, 2, 3))) void printf(const char* format, ...) {
    char piece[PIECE_SIZE];
    va_list args;
    va_start(args, format);
    const int n = format_piece(piece, format, args);
    va_end(args);
    append_.write(piece, n);
  }
  // The family line of the chord types tagged in its bits.
  void family(const char* label, int tagged) {
    char line[PIECE_SIZE];
    append_.write(line, family_line(line, label, tagged));
  }
  // The figures every block shows: score, retry average, elapsed time.
  void figures(const char* format, const LogRunFigures& run, const char* reference) {
    printf(format, SCORE_LABEL, run.right, run.tries, score_percentage(run.right, run.tries),
           RETRY_LABEL, retry_average(run.retries, run.tries), ELAPSED_LABEL, run.hours, run.minutes,
           run.seconds, REFERENCE_LABEL, reference);
  }
  int16_t end(int16_t end_unknown_message = MSG_LOG_WRITE) { return append_.end(end_unknown_message); }

 private:
  Append append_;
};

// One piece of log text, formatted; end_unknown_message as for Append::end.
__attribute__((format(printf, 2, 3))) int16_t write_formatted(int16_t end_unknown_message,
                                                              const char* format, ...) {
  char piece[PIECE_SIZE];
  va_list args;
  va_start(args, format);
  const int n = format_piece(piece, format, args);
  va_end(args);
  Append append;
  append.write(piece, n);
  return append.end(end_unknown_message);
}

int tagged(SettingsField a, SettingsField b, SettingsField c) {
  return settings_get(a) | settings_get(b) << 1 | settings_get(c) << 2;
}

}  // namespace

int16_t log_open() {
  Moment m = now();
  if (settings_get(SettingsField::log_enabled) == 0 || log_handle != 0) return 0;

  const char* name = settings_log_filename();
  uint16_t handle = 0;
  bool created = false;
  int16_t message = MSG_LOG_OPEN;
  int16_t outcome = dos_open(name, &handle, READ_WRITE);
  if (outcome == NOT_FOUND) {
    outcome = dos_create_new(name, &handle, ARCHIVE);
    created = outcome == 0;
    // Another program made it in the meantime: it is opened as any existing log.
    if (outcome == FILE_EXISTS) {
      outcome = dos_open(name, &handle, READ_WRITE);
    } else {
      message = MSG_LOG_CREATE;
    }
  }
  // A critical error the user cancelled (-1) has had its dialog: no message.
  if (outcome > 0) show_message(message);
  if (outcome == 0) {
    log_handle = handle;
    if (created) outcome = write_formatted(MSG_LOG_WRITE, HEADER_FORMAT, m.day_name, m.month_name, m.day, m.year);
  }
  if (outcome == 0) {
    outcome = write_formatted(MSG_LOG_OPEN, SESSION_START_FORMAT, m.day_name, m.month_name, m.day,
                              m.year, m.hours, m.minutes);
  }
  if (outcome != 0) switch_off();
  return outcome;
}

int16_t log_write(const char* text, uint16_t length) {
  Append append;
  append.write(text, length);
  return append.end();
}

int16_t log_close() {
  if (log_handle == 0) return 0;
  Moment m = now();
  int16_t written = write_formatted(MSG_LOG_WRITE, SESSION_END_FORMAT, m.day_name, m.month_name, m.day, m.year,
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
      MSG_LOG_WRITE, MELODIC_FORMAT, "Melodic Intervals", SCORE_LABEL, run.right, run.tries,
      score_percentage(run.right, run.tries), RETRY_LABEL, retry_average(run.retries, run.tries),
      ELAPSED_LABEL, run.hours, run.minutes, run.seconds, RANGE_LABEL,
      RANGE_NAMES[settings_get(SettingsField::melodic_range)], DURATION_LABEL,
      settings_get(SettingsField::melodic_note_duration), REFERENCE_LABEL,
      yes_no(SettingsField::melodic_reference));
}

int16_t log_harmonic_block(const LogRunFigures& run) {
  if (run.tries <= 0) return 0;
  return write_formatted(
      MSG_LOG_WRITE, HARMONIC_FORMAT, "Harmonic Intervals", SCORE_LABEL, run.right, run.tries,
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
      MSG_LOG_WRITE, RANDOM_FORMAT, "Random Notes", SCORE_LABEL, run.right, run.tries,
      score_percentage(run.right, run.tries), RETRY_LABEL, retry_average(run.retries, run.tries),
      ELAPSED_LABEL, run.hours, run.minutes, run.seconds, RANGE_LABEL,
      RANDOM_RANGE_NAMES[settings_get(SettingsField::random_range)], DURATION_LABEL,
      settings_get(SettingsField::random_note_duration), SCALE_LABEL,
      SCALE_NAMES[settings_get(SettingsField::random_chromatic)], REFERENCE_LABEL,
      yes_no(SettingsField::random_reference));
}

void log_state_reset() { log_handle = 0; }
const pc::LoadStateReset load_state_reset(log_state_reset);
