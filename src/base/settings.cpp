// The settings record kept as its 172 bytes, its fields read and written by
// masks and shifts, and the settings file beside the program.
#include "base/settings.h"

#include <cstdio>
#include <cstring>

#include "platform/load_state.h"
#include "tui/dos.h"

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

// The name of a file in the settings file's directory, in out (size bytes).
bool sibling_path(const char* name, char* out, size_t size) {
  const char* path = path_buffer;
  size_t dir_length = 0;
  for (size_t i = 0; path[i] != 0; ++i) {
    if (path[i] == '\\' || path[i] == '/' || path[i] == ':') dir_length = i + 1;
  }
  int n = std::snprintf(out, size, "%.*s%s", static_cast<int>(dir_length), path, name);
  return n > 0 && static_cast<size_t>(n) < size;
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
  // Read over a copy, so that a read that fails half-way leaves the record whole.
  Settings read = settings;
  uint16_t size = SETTINGS_SIZE;
  int16_t result = file_read_whole(path_buffer, read.bytes, &size);
  if (result == 0) settings = read;
  unread_file_error = file_left_unread(result) ? result : 0;
  settings_sanitize();
  return result;
}

int16_t settings_save() {
  if (unread_file_error != 0) return unread_file_error;
  char new_path[SETTINGS_PATH_SIZE];
  if (!sibling_path(SETTINGS_NEW_NAME, new_path, sizeof new_path)) {
    return file_write_whole(path_buffer, settings.bytes, SETTINGS_SIZE);
  }
  int16_t result = file_write_whole(new_path, settings.bytes, SETTINGS_SIZE);
  if (result == 0) result = dos_rename(new_path, path_buffer);
  if (result != 0) dos_delete(new_path);
  return result;
}

void settings_state_reset() {
  settings = DEFAULTS;
  unread_file_error = 0;
  std::memset(path_buffer, 0, sizeof path_buffer);
}
const pc::LoadStateReset load_state_reset(settings_state_reset);
