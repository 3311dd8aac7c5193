// The settings record: every user option, 172 bytes, stored raw as UDA.INI
// beside the program. The record is kept as its bytes; fields are read and
// written through masks and shifts so the file layout is exact.
#pragma once

#include <cstdint>

constexpr int SETTINGS_SIZE = 172;
constexpr int LOG_FILENAME_SIZE = 160;

// The one settings record, as stored in the file (little-endian words).
struct Settings {
  uint8_t bytes[SETTINGS_SIZE];
};
extern Settings settings;

// Fields of the record: where they live and how wide they are.
enum class SettingsField : uint8_t {
  melodic_note_duration,   // word 0
  random_note_duration,    // word 2
  melodic_range,           // word 4 bits 0-1
  melodic_reference,       // word 4 bit 2
  harmonic_range,          // word 4 bits 3-4
  harmonic_reference,      // word 4 bit 5
  three_note_reference,    // word 4 bit 6
  major_root,              // word 4 bit 7
  major_first_inversion,   // bit 8
  major_second_inversion,  // bit 9
  minor_root,              // bit 10
  minor_first_inversion,   // bit 11
  minor_second_inversion,  // bit 12
  diminished_triad,        // bit 13
  augmented_triad,         // bit 14
  four_note_reference,     // bit 15
  dominant_seventh,        // word 6 bits 0-3 (root, 1st, 2nd, 3rd inversion)
  major_seventh,           // word 6 bits 4-7
  minor_seventh,           // word 6 bits 8-11
  half_diminished_seventh, // word 6 bits 12-15
  diminished_seventh,      // word 8 bit 0
  random_range,            // word 8 bit 1
  random_chromatic,        // word 8 bit 2
  random_reference,        // word 8 bit 3
  random_group,            // word 8 bits 4-6
  midi_thru,               // word 8 bit 7
  midi_channel,            // word 8 bits 8-12
  log_enabled,             // word 8 bit 13
  midi_program,            // word 10, signed
};

// Reads a field (masked to its bits; midi_program sign-extended).
int settings_get(SettingsField field);
// Writes a field (value masked to its bits, the other bits kept).
void settings_set(SettingsField field, int value);

// The log file name: NUL-terminated inside its 160 bytes.
char* settings_log_filename();

// Puts the built-in defaults into the record.
void settings_defaults();
// The full name of the settings file: the one the record was read from, or
// the first one it is written to.
char* settings_path();
constexpr int SETTINGS_PATH_SIZE = 4096;
// Builds settings_path(): the program's drive and directory plus "UDA.INI";
// the bare "UDA.INI" before DOS 3 or when the path is too long for the buffer.
// There is no second place.
void settings_build_path(const char* program_path, int dos_major);
// Makes path (when it fits) settings_path(), with no second place.
void settings_use_file(const char* path);
// Puts a second place after settings_path() (nullptr or "": none): read when
// there is no file at the first, written when the first cannot be.
void settings_set_fallback(const char* path);
// The second place the last failed save tried ("" when it tried none).
const char* settings_fallback_tried();
// Brings values outside their ranges back into them (random_group 0-5,
// midi_channel 1-16, midi_program 0-128) and ends log_filename with a NUL.
void settings_sanitize();

// Reads settings_path() over the defaults; returns 0 or a file error code.
// Values outside their documented ranges are brought back into them.
int16_t settings_load();
// Writes the whole record to settings_path(); returns 0 or a file error code.
// The record goes to a file beside it first, which then replaces the old
// one, so the previous file survives a failed write; where that file cannot
// be made (a folder the user may not write), the old one is written in place.
// Missing folders on the way are made. When the first place cannot be
// written, the second is. A file that was there at
// start-up but could not be read is kept as it is (the load's error is
// returned), so a passing disk fault never costs the user's settings.
int16_t settings_save();
// Whether the save keeps, as it is, a file that could not be read at start-up.
bool settings_file_kept();
// The name the record is written to before it replaces the settings file.
constexpr const char* SETTINGS_NEW_NAME = "UDA.NEW";

// Puts the record and the path back to their load-time values.
void settings_state_reset();
