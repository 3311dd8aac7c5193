// The settings record kept as its 172 bytes, its fields read and written by
// masks and shifts, and the settings file beside the program.
#include "base/settings.h"

#include <cstdio>
#include <cstring>

#include "platform/load_state.h"
#include "tui/dos.h"
#include "tui/vectors.h"

namespace {

// The built-in defaults: as words 100, 100, 0xFFED, 0xFFFF, 0x0189, 0, then
// "UDA.LOG" and zeros.
constexpr Settings make_defaults() {
  Settings s{};
  const uint16_t words[6] = {100, 100, 0xFFED, 0xFFFF, 0x0189, 0};
  for (int i = 0; i < 6; ++i) {
    s.bytes[2 * i] = static_cast<uint8_t>(words[i] & 0xFF);
    s.bytes[2 * i + 1] = static_cast<uint8_t>(words[i] >> 8);
  }
  const char name[] = "UDA.LOG";
  for (int i = 0; name[i] != 0; ++i) s.bytes[12 + i] = static_cast<uint8_t>(name[i]);
  return s;
}
constexpr Settings DEFAULTS = make_defaults();

constexpr int LOG_FILENAME_OFFSET = 12;

// Where each field lives: the byte offset of its word, its lowest bit and
// its width in bits; midi_program is the one signed field.
struct FieldPlace {
  uint8_t offset, shift, width;
};
constexpr FieldPlace FIELD_PLACES[] = {
    {0, 0, 16},  // melodic_note_duration
    {2, 0, 16},  // random_note_duration
    {4, 0, 2},   // melodic_range
    {4, 2, 1},   // melodic_reference
    {4, 3, 2},   // harmonic_range
    {4, 5, 1},   // harmonic_reference
    {4, 6, 1},   // three_note_reference
    {4, 7, 1},   // major_root
    {4, 8, 1},   // major_first_inversion
    {4, 9, 1},   // major_second_inversion
    {4, 10, 1},  // minor_root
    {4, 11, 1},  // minor_first_inversion
    {4, 12, 1},  // minor_second_inversion
    {4, 13, 1},  // diminished_triad
    {4, 14, 1},  // augmented_triad
    {4, 15, 1},  // four_note_reference
    {6, 0, 4},   // dominant_seventh
    {6, 4, 4},   // major_seventh
    {6, 8, 4},   // minor_seventh
    {6, 12, 4},  // half_diminished_seventh
    {8, 0, 1},   // diminished_seventh
    {8, 1, 1},   // random_range
    {8, 2, 1},   // random_chromatic
    {8, 3, 1},   // random_reference
    {8, 4, 3},   // random_group
    {8, 7, 1},   // midi_thru
    {8, 8, 5},   // midi_channel
    {8, 13, 1},  // log_enabled
    {10, 0, 16}, // midi_program
};
static_assert(sizeof(FIELD_PLACES) / sizeof(FIELD_PLACES[0]) ==
              static_cast<size_t>(SettingsField::midi_program) + 1);

// Valid ranges of the fields whose bits can hold more than they may mean.
constexpr int MAX_RANDOM_GROUP = 5;  // groups of 4 to 9 notes
constexpr int MIN_CHANNEL = 1, MAX_CHANNEL = 16;
constexpr int MIN_PROGRAM = 0, MAX_PROGRAM = 128;

char path_buffer[SETTINGS_PATH_SIZE];
char fallback_buffer[SETTINGS_PATH_SIZE];
bool fallback_tried = false;

// The result of the last load when a settings file was there but could not
// be read (a hard error, a refused read); 0 otherwise. The save then keeps
// that file rather than replace the user's settings with the defaults.
int16_t unread_file_error = 0;

// A file that is missing, or too long to be a settings record, is replaced
// at exit; any other failure means a file is there that was not read.
bool file_left_unread(int16_t result) { return result != 0 && result != 2 && result != 3 && result != 255; }

uint16_t word_at(int offset) {
  return static_cast<uint16_t>(settings.bytes[offset] | (settings.bytes[offset + 1] << 8));
}

void set_word_at(int offset, uint16_t value) {
  settings.bytes[offset] = static_cast<uint8_t>(value & 0xFF);
  settings.bytes[offset + 1] = static_cast<uint8_t>(value >> 8);
}

// No settings file there (DOS: file or path not found).
bool missing(int16_t result) { return result == 2 || result == 3; }

// The name of a file in path's directory, in out (size bytes).
bool sibling_path(const char* path, const char* name, char* out, size_t size) {
  size_t dir_length = 0;
  for (size_t i = 0; path[i] != 0; ++i) {
    if (path[i] == '\\' || path[i] == '/' || path[i] == ':') dir_length = i + 1;
  }
  int n = std::snprintf(out, size, "%.*s%s", static_cast<int>(dir_length), path, name);
  return n > 0 && static_cast<size_t>(n) < size;
}

// Reads the record from path over a copy, so that a read that fails
// half-way leaves the record whole.
int16_t read_record(const char* path) {
  Settings read = settings;
  uint16_t size = SETTINGS_SIZE;
  const int16_t result = file_read_whole(path, read.bytes, &size);
  if (result == 0) settings = read;
  return result;
}

// Writes the record over the file at path as it stands, so its old bytes
// stay until the new ones are over them, and cuts it after the record; a
// file not there yet is made.
int16_t write_in_place(const char* path) {
  uint16_t handle = 0;
  int16_t result = dos_open(path, &handle, 1);
  if (missing(result)) return file_write_whole(path, settings.bytes, SETTINGS_SIZE);
  if (result != 0) return result;
  result = dos_write(handle, settings.bytes, SETTINGS_SIZE);
  if (result == 0) result = dos_write(handle, "", 0);
  const int16_t closed = dos_close(handle);
  return result != 0 ? result : closed;
}

// Writes the record over path through a new file beside it; in place when
// the new file cannot be made there (a read-only folder, a medium that
// takes no new file). The new file is the program's own business: its
// making and its removal fail without the critical-error dialog.
int16_t replace_file(const char* path) {
  char new_path[SETTINGS_PATH_SIZE];
  if (!sibling_path(path, SETTINGS_NEW_NAME, new_path, sizeof new_path)) return write_in_place(path);
  uint16_t handle = 0;
  int16_t result;
  {
    QuietCriticalErrors quiet;
    result = dos_create(new_path, &handle, FILE_ARCHIVE);
  }
  if (result != 0) return write_in_place(path);
  result = file_write_and_close(handle, settings.bytes, SETTINGS_SIZE);
  if (result == 0) result = dos_rename(new_path, path);
  if (result != 0) {
    QuietCriticalErrors quiet;
    dos_delete(new_path);
  }
  return result;
}

// The file path stands for: a symbolic link is written through, so the
// file it points at is replaced (beside itself) and the link stays.
const char* file_behind(const char* path, char (&target)[SETTINGS_PATH_SIZE]) {
  return dos_true_name(path, target, sizeof target) == 0 ? target : path;
}

// Makes the folders on the way to path that are not there yet.
void make_folders(const char* path) {
  char folder[SETTINGS_PATH_SIZE];
  for (size_t i = 1; path[i] != 0 && i < sizeof folder; ++i) {
    if (path[i] != '/') continue;
    std::memcpy(folder, path, i);
    folder[i] = 0;
    dos_make_directory(folder);
  }
}

// The second place becomes the settings file: the record stays where it
// was found, or where it went.
void use_fallback() {
  std::strcpy(path_buffer, fallback_buffer);
  fallback_buffer[0] = 0;
}

int16_t write_record(const char* path) {
  char target[SETTINGS_PATH_SIZE];
  int16_t result = replace_file(file_behind(path, target));
  if (result == 3) {
    make_folders(path);
    result = replace_file(path);
  }
  return result;
}

}  // namespace

Settings settings = DEFAULTS;

int settings_get(SettingsField field) {
  const FieldPlace& place = FIELD_PLACES[static_cast<int>(field)];
  uint16_t word = word_at(place.offset);
  if (field == SettingsField::midi_program) return static_cast<int16_t>(word);
  uint16_t mask = static_cast<uint16_t>((1u << place.width) - 1);
  return (word >> place.shift) & mask;
}

void settings_set(SettingsField field, int value) {
  const FieldPlace& place = FIELD_PLACES[static_cast<int>(field)];
  uint16_t mask = static_cast<uint16_t>(((1u << place.width) - 1) << place.shift);
  uint16_t word = word_at(place.offset);
  word = static_cast<uint16_t>((word & ~mask) | ((static_cast<unsigned>(value) << place.shift) & mask));
  set_word_at(place.offset, word);
}

char* settings_log_filename() {
  return reinterpret_cast<char*>(settings.bytes + LOG_FILENAME_OFFSET);
}

void settings_defaults() { settings = DEFAULTS; }

char* settings_path() { return path_buffer; }

void settings_build_path(const char* program_path, int dos_major) {
  static const char NAME[] = "UDA.INI";
  std::memset(path_buffer, 0, sizeof path_buffer);
  fallback_buffer[0] = 0;
  size_t length = program_path != nullptr ? std::strlen(program_path) : 0;
  size_t dir_length = 0;
  for (size_t i = 0; i < length; ++i) {
    char c = program_path[i];
    if (c == '\\' || c == '/' || c == ':') dir_length = i + 1;
  }
  if (dos_major < 3 || dir_length + sizeof NAME > sizeof path_buffer) {
    // No program path to go by (or one too long to hold): the current directory.
    std::memcpy(path_buffer, NAME, sizeof NAME);
    return;
  }
  // The directory keeps its case: on a file system that tells cases apart,
  // an upper-cased directory may name nothing.
  if (dir_length > 0) std::memcpy(path_buffer, program_path, dir_length);
  std::memcpy(path_buffer + dir_length, NAME, sizeof NAME);
}

void settings_use_file(const char* path) {
  if (std::strlen(path) < sizeof path_buffer) std::strcpy(path_buffer, path);
  fallback_buffer[0] = 0;
}

void settings_set_fallback(const char* path) {
  fallback_buffer[0] = 0;
  if (path != nullptr && std::strlen(path) < sizeof fallback_buffer) std::strcpy(fallback_buffer, path);
}

const char* settings_fallback_tried() { return fallback_tried ? fallback_buffer : ""; }

void settings_sanitize() {
  if (settings_get(SettingsField::random_group) > MAX_RANDOM_GROUP) {
    settings_set(SettingsField::random_group, MAX_RANDOM_GROUP);
  }
  int channel = settings_get(SettingsField::midi_channel);
  if (channel < MIN_CHANNEL) settings_set(SettingsField::midi_channel, MIN_CHANNEL);
  if (channel > MAX_CHANNEL) settings_set(SettingsField::midi_channel, MAX_CHANNEL);
  int program = settings_get(SettingsField::midi_program);
  if (program < MIN_PROGRAM) settings_set(SettingsField::midi_program, MIN_PROGRAM);
  if (program > MAX_PROGRAM) settings_set(SettingsField::midi_program, MAX_PROGRAM);
  settings.bytes[SETTINGS_SIZE - 1] = 0;
}

int16_t settings_load() {
  int16_t result = read_record(path_buffer);
  if (missing(result) && fallback_buffer[0] != 0) {
    const int16_t second = read_record(fallback_buffer);
    if (!missing(second)) {
      use_fallback();
      result = second;
    }
  }
  unread_file_error = file_left_unread(result) ? result : 0;
  settings_sanitize();
  return result;
}

int16_t settings_save() {
  if (unread_file_error != 0) return unread_file_error;
  int16_t result = write_record(path_buffer);
  // A refusal (not a disk fault the user has already been asked about)
  // sends the record to the second place.
  fallback_tried = result > 0 && fallback_buffer[0] != 0;
  if (fallback_tried && write_record(fallback_buffer) == 0) {
    fallback_tried = false;
    use_fallback();
    result = 0;
  }
  return result;
}

bool settings_file_kept() { return unread_file_error != 0; }

void settings_state_reset() {
  settings = DEFAULTS;
  unread_file_error = 0;
  std::memset(path_buffer, 0, sizeof path_buffer);
  fallback_buffer[0] = 0;
  fallback_tried = false;
}
const pc::LoadStateReset load_state_reset(settings_state_reset);
