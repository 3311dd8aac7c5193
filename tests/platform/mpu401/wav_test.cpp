// Notes rendered through the WAV sink on the machine clock, and their
// pitches and onsets read back by aubio.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <sstream>

#include "midi/mpu.h"
#include "platform/headless/headless.h"
#include "platform/machine.h"
#include "platform/mpu401/mpu401.h"
#include "platform/pc.h"
#include "platform/mpu401/sinks/sinks.h"
#include "base/settings.h"
#include "tui/dos.h"

namespace {

namespace fs = std::filesystem;

struct Note {
  double pitch, onset, offset;
};

// aubionotes prints "pitch onset offset" for every note it finds.
std::vector<Note> notes_in(const fs::path& wav) {
  std::vector<Note> notes;
  const std::string command = "aubionotes -i '" + wav.string() + "' 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return notes;
  char line[256];
  while (fgets(line, sizeof line, pipe) != nullptr) {
    Note n{};
    if (std::sscanf(line, "%lf %lf %lf", &n.pitch, &n.onset, &n.offset) == 3) notes.push_back(n);
  }
  pclose(pipe);
  return notes;
}

bool have_aubio() { return std::system("command -v aubionotes >/dev/null 2>&1") == 0; }

TEST(WavSink, KeysSoundAtTheirNotesInStepWithTheMachineClock) {
  if (!have_aubio()) GTEST_SKIP() << "aubio-tools is not installed";
  const fs::path dir = fs::temp_directory_path() / ("uda-wav-" + std::to_string(getpid()));
  fs::create_directories(dir);
  const fs::path wav = dir / "keys.wav";
  pc::headless::Session m;
  std::string error;
  m.run([&] {
    auto sink = pc::sinks::make_wav_sink(wav, error);
    if (!sink) pc::exit(1);
    pc::attach_port_device(pc::make_mpu401(std::move(sink)));
    settings_defaults();
    if (mpu_command(MPU_CMD_RESET) != 0) pc::exit(2);
    delay_hundredths(20);
    // The lowest, middle and highest piano keys, one a second.
    for (int key : {1, 13, 25}) {
      midi_message(note_on_status, int16_t(key + 52), 127);
      delay_hundredths(60);
      midi_message(note_off_status, int16_t(key + 52), 127);
      delay_hundredths(40);
    }
    pc::exit(0);  // shuts the interface down: the file is finished
  });
  ASSERT_TRUE(fs::exists(wav)) << error;
  const std::vector<Note> notes = notes_in(wav);
  fs::remove_all(dir);
  ASSERT_EQ(notes.size(), 3u);
  const double pitches[] = {53, 65, 77};
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(notes[i].pitch, pitches[i], 0.5) << "note " << i;
    EXPECT_NEAR(notes[i].onset, 0.2 + i, 0.05) << "note " << i;
  }
}

TEST(WavSink, LongSilenceIsCutShort) {
  const fs::path dir = fs::temp_directory_path() / ("uda-wav-silence-" + std::to_string(getpid()));
  fs::create_directories(dir);
  const fs::path wav = dir / "idle.wav";
  std::string error;
  auto sink = pc::sinks::make_wav_sink(wav, error);
  ASSERT_TRUE(sink) << error;
  pc::MidiMessage on{0, 3, {0x90, 60, 127}}, off{500'000, 3, {0x80, 60, 127}};
  sink->send(on);
  sink->send(off);
  sink->advance(3'600'000'000);  // an idle hour
  on.time_us = 3'600'000'000;
  off.time_us = 3'600'500'000;
  sink->send(on);
  sink->send(off);
  sink->close();
  const auto bytes = fs::file_size(wav);
  fs::remove_all(dir);
  const double seconds = double(bytes - 44) / (44100 * 4);
  EXPECT_GT(seconds, pc::sinks::MAX_WAV_SILENCE_US / 1e6);
  EXPECT_LT(seconds, pc::sinks::MAX_WAV_SILENCE_US / 1e6 + 10);
}

// A missing folder, a folder, a FIFO nobody reads: refused when the sink
// opens, and the FIFO and the folder stay as they were.
TEST(WavSink, AnUnwritablePlaceIsReportedAtOnce) {
  char pattern[] = "/tmp/uda-wav-XXXXXX";
  const std::filesystem::path dir = mkdtemp(pattern);
  ASSERT_EQ(::mkfifo((dir / "pipe.wav").c_str(), 0644), 0);
  for (const std::string& path : {std::string("/nonexistent-dir/x.wav"), dir.string() + "/", (dir / "pipe.wav").string()}) {
    std::string error;
    auto sink = pc::sinks::make_wav_sink(path, error);
    EXPECT_FALSE(sink) << path;
    EXPECT_NE(error.find(path), std::string::npos) << error;
  }
  EXPECT_TRUE(std::filesystem::is_fifo(dir / "pipe.wav"));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1) << "no temporary file is left";
  std::filesystem::remove_all(dir);
}

}  // namespace
