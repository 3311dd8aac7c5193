// The settings record and the settings file: defaults, field masks, files
// that are short, long, empty, unreadable or hold values out of range, and
// a save that fails without losing the previous file.
#include "base/settings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/headless/headless.h"

namespace {

using pc::headless::FaultKind;
using pc::headless::FileOp;
using pc::headless::Session;

// The default record as the file holds it: words 100, 100, 0xFFED, 0xFFFF,
// 0x0189, 0, then "UDA.LOG" and 153 zeros.
std::vector<uint8_t> default_bytes() {
  // Words are stored low byte first, so 0xFFED becomes 0xED, 0xFF and 0x0189 becomes 0x89, 0x01.
  std::vector<uint8_t> b = {100, 0, 100, 0, 0xED, 0xFF, 0xFF, 0xFF, 0x89, 0x01, 0, 0};
  const std::string name = "UDA.LOG";
  // Growing the vector before the copy supplies the room for the name and the zeros that end it:
  // 12 + 7 + 153 = 172 bytes.
  b.resize(SETTINGS_SIZE, 0);
  std::copy(name.begin(), name.end(), b.begin() + 12);
  return b;
}

// Returns a copy, so a later change to the global record does not alter a value already taken.
std::vector<uint8_t> record() { return {settings.bytes, settings.bytes + SETTINGS_SIZE}; }

// The path comes from the session's own program path, so load and save work on the files of that
// Session. It must be called again for each new one.
void point_at(Session& m) { settings_build_path(m.program_path().c_str(), 6); }

// Every case starts from the record as the program loads it.
struct Fresh : ::testing::Test {
  // Runs once per test, not per table row; tests that loop over loads call settings_defaults
  // themselves, because the global record outlives each Session.
  void SetUp() override { settings_state_reset(); }
};
using SettingsRecord = Fresh;
using SettingsPath = Fresh;
using SettingsLoad = Fresh;
using SettingsSave = Fresh;

TEST_F(SettingsRecord, DefaultsAreTheDocumentedBytes) {
  EXPECT_EQ(record(), default_bytes());
  // Spoils one byte so that settings_defaults has something to undo; the check above saw only the
  // state after the reset.
  settings.bytes[0] = 7;
  settings_defaults();
  EXPECT_EQ(record(), default_bytes());
}

// Reads the defaults through settings_get, so a wrong shift or mask shows even when the raw bytes
// are right.
TEST_F(SettingsRecord, DefaultFieldValues) {
  const struct {
    SettingsField field;
    int value;
  } cases[] = {
      {SettingsField::melodic_note_duration, 100}, {SettingsField::random_note_duration, 100},
      {SettingsField::melodic_range, 1},           {SettingsField::melodic_reference, 1},
      {SettingsField::harmonic_range, 1},          {SettingsField::harmonic_reference, 1},
      {SettingsField::three_note_reference, 1},    {SettingsField::major_root, 1},
      {SettingsField::minor_second_inversion, 1},  {SettingsField::augmented_triad, 1},
      {SettingsField::four_note_reference, 1},     {SettingsField::dominant_seventh, 15},
      {SettingsField::half_diminished_seventh, 15}, {SettingsField::diminished_seventh, 1},
      {SettingsField::random_range, 0},            {SettingsField::random_chromatic, 0},
      {SettingsField::random_reference, 1},        {SettingsField::random_group, 0},
      {SettingsField::midi_thru, 1},               {SettingsField::midi_channel, 1},
      {SettingsField::log_enabled, 0},             {SettingsField::midi_program, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.field));
    EXPECT_EQ(settings_get(c.field), c.value);
  }
  EXPECT_STREQ(settings_log_filename(), "UDA.LOG");
}

TEST_F(SettingsRecord, FieldsAreWrittenIntoTheirOwnBits) {
  // Log on, channel 10 and program 5 give 0x2A at byte 9 and 5, 0 at bytes 10-11.
  settings_set(SettingsField::log_enabled, 1);
  // The channel takes the low five bits of byte 9 and the log flag is the bit above them: 0x20 +
  // 10 = 0x2A.
  settings_set(SettingsField::midi_channel, 10);
  settings_set(SettingsField::midi_program, 5);
  EXPECT_EQ(settings.bytes[8], 0x89);
  EXPECT_EQ(settings.bytes[9], 0x2A);
  EXPECT_EQ(settings.bytes[10], 5);
  EXPECT_EQ(settings.bytes[11], 0);

  // A value too wide for its field is cut to its bits; the neighbours stay.
  settings_set(SettingsField::harmonic_range, 0xFF);
  // The field is two bits wide, so 0xFF is stored as 3.
  EXPECT_EQ(settings_get(SettingsField::harmonic_range), 3);
  EXPECT_EQ(settings_get(SettingsField::melodic_reference), 1);
  EXPECT_EQ(settings_get(SettingsField::harmonic_reference), 1);
  settings_set(SettingsField::minor_seventh, 0b0101);
  // The field is the low half of byte 7: 0xFF with 5 put there gives 0xF5, and the high half
  // belongs to a neighbour that must not move.
  EXPECT_EQ(settings.bytes[7], 0xF5);
  EXPECT_EQ(settings.bytes[6], 0xFF);

  // The program number is a signed word and settings_set does not limit it, so -3 must come back
  // with its sign. The limits are applied by settings_load.
  settings_set(SettingsField::midi_program, -3);
  EXPECT_EQ(settings_get(SettingsField::midi_program), -3);
}

// The name is cut after the last backslash, slash or drive colon and UDA.INI put in its place.
// Below DOS 3 the program's path is not used, so the bare name is expected even when a directory
// is given.
TEST_F(SettingsPath, BesideTheProgram) {
  const struct {
    const char* program;
    int dos_major;
    const char* path;
  } cases[] = {
      {"C:\\TOOLS\\UDA.EXE", 3, "C:\\TOOLS\\UDA.INI"},
      {"C:\\TOOLS\\UDA.EXE", 2, "UDA.INI"},
      {"/home/ann/bin/uda", 6, "/home/ann/bin/UDA.INI"},
      {"A:UDA.EXE", 5, "A:UDA.INI"},
      {"uda", 6, "UDA.INI"},
      {"", 6, "UDA.INI"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.program);
    settings_build_path(c.program, c.dos_major);
    EXPECT_STREQ(settings_path(), c.path);
  }
  // A null program name gives the same result as an empty one.
  settings_build_path(nullptr, 6);
  EXPECT_STREQ(settings_path(), "UDA.INI");
}

TEST_F(SettingsPath, TooLongForTheBufferFallsBackToTheCurrentDirectory) {
  const std::string program = "/" + std::string(SETTINGS_PATH_SIZE, 'd') + "/uda";
  settings_build_path(program.c_str(), 6);
  EXPECT_STREQ(settings_path(), "UDA.INI");
  // The longest path that fits: two slashes, SETTINGS_PATH_SIZE - 10 letters and the seven
  // characters of UDA.INI make SETTINGS_PATH_SIZE - 1, which leaves one byte for the NUL.
  const std::string fits = "/" + std::string(SETTINGS_PATH_SIZE - 10, 'd') + "/uda";
  settings_build_path(fits.c_str(), 6);
  EXPECT_EQ(std::strlen(settings_path()), SETTINGS_PATH_SIZE - 10 + 2 + 7);
}

// What a settings file holds, and the record it leaves after settings_load.
struct LoadCase {
  const char* name;
  std::vector<uint8_t> file;              // what UDA.INI holds
  // Zero also for short and empty files, which are accepted; a file longer than the record gives
  // 255.
  int16_t result;
  std::vector<uint8_t> expected;           // the record afterwards
};

// Works on its own copy of b, so the defaults can be patched again and again. There is no bounds
// check: at plus the number of new bytes must not pass the end of b.
std::vector<uint8_t> with(std::vector<uint8_t> b, size_t at, std::vector<uint8_t> bytes) {
  for (size_t i = 0; i < bytes.size(); ++i) b[at + i] = bytes[i];
  return b;
}

TEST_F(SettingsLoad, FilesOfEveryShape) {
  const auto d = default_bytes();
  std::vector<uint8_t> own(SETTINGS_SIZE);
  // Since 37 is odd, the 172 values are all different, and a byte read into the wrong place cannot
  // go unnoticed.
  for (int i = 0; i < SETTINGS_SIZE; ++i) own[i] = static_cast<uint8_t>(i * 37 + 11);
  // From here the bytes that settings_load would correct get values within range; otherwise the
  // record could not come back equal to the file.
  own[8] = 0x09;  // random_group 0, thru off, and a channel in range below
  own[9] = 0x03;
  own[10] = 12;
  own[11] = 0;
  own[SETTINGS_SIZE - 1] = 0;
  // Ten bytes cover the two durations and three flag words; the program number and the log name
  // that follow keep their defaults.
  const std::vector<uint8_t> ten = {1, 2, 3, 4, 5, 6, 7, 8, 0x09, 0x01};

  // Corrections change only the field at fault. Bits 4 to 6 of 0xF9 hold group 7, and 5 there
  // gives 0xD9; 0x31 is the log flag 0x20 plus channel 17, and becomes 0x20 + 16 = 0x30.
  const LoadCase cases[] = {
      {"a whole record", own, 0, own},
      {"ten bytes replace the durations and the flag words only", ten, 0,
       with(d, 0, ten)},
      {"an empty file changes nothing", {}, 0, d},
      {"173 bytes are not read at all", std::vector<uint8_t>(173, 0x55), 255, d},
      {"random group 7 is brought down to 5 (nine notes)", with(d, 8, {0xF9, 0x01}), 0,
       with(d, 8, {0xD9, 0x01})},
      {"channel 0 becomes 1", with(d, 8, {0x89, 0x00}), 0, with(d, 8, {0x89, 0x01})},
      {"channel 31 becomes 16", with(d, 8, {0x89, 0x1F}), 0, with(d, 8, {0x89, 0x10})},
      {"channel 17 with the log on becomes 16, the log stays on", with(d, 8, {0x89, 0x31}), 0,
       with(d, 8, {0x89, 0x30})},
      {"program 251 becomes 128", with(d, 10, {251, 0}), 0, with(d, 10, {128, 0})},
      {"program -1 becomes 0", with(d, 10, {0xFF, 0xFF}), 0, with(d, 10, {0, 0})},
      {"a file name without its NUL gets one in the last byte",
       with(d, 12, std::vector<uint8_t>(160, 'A')), 0,
       with(with(d, 12, std::vector<uint8_t>(160, 'A')), 171, {0})},
      {"the unused top bits of the third flag word are kept", with(d, 8, {0x89, 0xC1}), 0,
       with(d, 8, {0x89, 0xC1})},
  };
  for (const LoadCase& c : cases) {
    SCOPED_TRACE(c.name);
    Session m;
    // Puts back what the previous case loaded; a short file would otherwise be laid over that
    // record instead of the defaults.
    settings_defaults();
    m.write_file("UDA.INI", c.file);
    point_at(m);
    EXPECT_EQ(settings_load(), c.result);
    EXPECT_EQ(record(), c.expected);
  }
}

TEST_F(SettingsLoad, NoFileOrNoFileToReadLeavesTheDefaults) {
  {
    SCOPED_TRACE("missing");
    Session m;
    settings_defaults();
    point_at(m);
    // 2 is the usual file-not-found code; the cases below ask only for some error.
    EXPECT_EQ(settings_load(), 2);
    EXPECT_EQ(record(), default_bytes());
  }
  {
    SCOPED_TRACE("a directory of that name");
    Session m;
    settings_defaults();
    std::filesystem::create_directory(m.path("UDA.INI"));
    point_at(m);
    EXPECT_GT(settings_load(), 0);
    EXPECT_EQ(record(), default_bytes());
  }
  {
    SCOPED_TRACE("an unreadable file");
    Session m;
    settings_defaults();
    m.write_file("UDA.INI", std::vector<uint8_t>(SETTINGS_SIZE, 0x42));
    // Set after the file is written, so the file exists and only reading it fails. Its 0x42 bytes
    // would show in the record if any were taken over.
    m.fault("UDA.INI", FileOp::READ, FaultKind::IO_ERROR);
    point_at(m);
    EXPECT_NE(settings_load(), 0);
    EXPECT_EQ(record(), default_bytes());
  }
}

TEST_F(SettingsSave, WritesTheRecordAndReadsItBackByteForByte) {
  Session m;
  std::vector<uint8_t> own(SETTINGS_SIZE);
  for (int i = 0; i < SETTINGS_SIZE; ++i) own[i] = static_cast<uint8_t>(255 - i);
  // Bytes 8 to 11 and the last one are given values that settings_load accepts: group 5, channel
  // 7, program 100 and a closing NUL. Without them the load below would correct the record and the
  // comparison would fail.
  own[8] = 0x5B;
  own[9] = 0x07;
  own[10] = 100;
  own[11] = 0;
  own[SETTINGS_SIZE - 1] = 0;
  std::memcpy(settings.bytes, own.data(), SETTINGS_SIZE);
  // The old file is longer than a record, so a save that wrote over it without shortening it would
  // leave a tail of x's.
  m.write_file("UDA.INI", std::string(300, 'x'));
  point_at(m);
  EXPECT_EQ(settings_save(), 0);
  EXPECT_EQ(m.file_bytes("UDA.INI"), own);
  EXPECT_FALSE(m.file_exists(SETTINGS_NEW_NAME));

  // Clears the record first, so that what is compared below can only have come from the file.
  settings_defaults();
  EXPECT_EQ(settings_load(), 0);
  EXPECT_EQ(record(), own);
}

TEST_F(SettingsSave, AFailedWriteKeepsThePreviousFile) {
  const struct {
    const char* name;
    FaultKind kind;
  } cases[] = {{"disk full", FaultKind::DISK_FULL}, {"write fault", FaultKind::IO_ERROR}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Session m;
    const std::vector<uint8_t> previous(SETTINGS_SIZE, 0x33);
    m.write_file("UDA.INI", previous);
    // The whole disk is full (or failing): every write fails, whatever the name.
    m.fault("UDA.INI", FileOp::WRITE, c.kind);
    m.fault(SETTINGS_NEW_NAME, FileOp::WRITE, c.kind);
    point_at(m);
    settings_set(SettingsField::midi_channel, 9);
    EXPECT_NE(settings_save(), 0);
    // The old contents must survive whole, which rules out opening UDA.INI for writing before the
    // new data is complete.
    EXPECT_EQ(m.file_bytes("UDA.INI"), previous);
    m.clear_faults();
    // settings_save returned while the faults were still set, so it has to remove its unfinished
    // new file even when no write succeeds.
    EXPECT_FALSE(m.file_exists(SETTINGS_NEW_NAME));
  }
}

}  // namespace
