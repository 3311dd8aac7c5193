// A three-note chord run rendered to WAV through the MIDI interface, and the
// lowest note of every chord read back from the audio by aubio.
//
// A pitch detector cannot name the notes of a chord, but on a held piano
// chord the upper notes die away first and the comb detector settles on
// the lowest one: after about seven seconds it names it in almost every
// frame. So the user holds each chord that long before answering, and the
// test compares what the detector hears late in each chord with the lowest
// key the run sent.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "exercises/exercise.h"
#include "exercises/piano.h"
#include "exercises/session.h"
#include "platform/headless/headless.h"
#include "support/shot.h"
#include "platform/machine.h"
#include "platform/mpu401/mpu401.h"
#include "platform/pc.h"
#include "platform/mpu401/sinks/sinks.h"
#include "base/settings.h"

namespace {

namespace fs = std::filesystem;
using pc::headless::Session;

// Hands every message to the WAV sink and keeps a copy for the test (the
// machine's own capture is not behind the interface once it is replaced).
class TeeSink : public pc::MidiSink {
 public:
  TeeSink(std::unique_ptr<pc::MidiSink> wav, std::vector<pc::MidiMessage>& copy)
      : wav_(std::move(wav)), copy_(copy) {}
  std::string name() const override { return wav_->name(); }
  void send(const pc::MidiMessage& m) override {
    copy_.push_back(m);
    wav_->send(m);
  }
  void advance(uint64_t now_us) override { wav_->advance(now_us); }
  void close() override { wav_->close(); }

 private:
  std::unique_ptr<pc::MidiSink> wav_;
  std::vector<pc::MidiMessage>& copy_;
};

// One chord as the run sent it: its keys (lowest first) and when it was
// struck and switched off, in seconds of the WAV file.
struct Chord {
  std::vector<int> keys;
  double on = 0, off = 0;
};

// Groups the note-ons and note-offs sent at the same moment.
std::vector<Chord> chords_of(const std::vector<pc::MidiMessage>& messages, uint64_t origin_us) {
  std::vector<Chord> out;
  bool in_chord = false;
  for (const auto& m : messages) {
    if (m.size != 3) continue;
    const int kind = m.bytes[0] & 0xF0;
    const double t = double(m.time_us - origin_us) / 1e6;
    if (kind == 0x90) {
      if (!in_chord) out.push_back({{}, t, 0});
      in_chord = true;
      out.back().keys.push_back(m.bytes[1] - KEY_NOTE_OFFSET);
    } else if (kind == 0x80 && in_chord) {
      out.back().off = t;
      in_chord = false;
    }
  }
  return out;
}

bool have_aubio() { return std::system("command -v aubiopitch >/dev/null 2>&1") == 0; }

struct Frame {
  double time, pitch;
};

// aubiopitch with the comb detector, in MIDI note numbers. The silence gate
// is given as -100 dB: the late part of a chord is quiet, and -90 (its
// documented default) is taken as "not given", which gates at -50 dB.
std::vector<Frame> pitches_in(const fs::path& wav) {
  std::vector<Frame> frames;
  const std::string command = "aubiopitch -p mcomb -u midi -s -100 -i '" + wav.string() + "' 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return frames;
  char line[128];
  while (fgets(line, sizeof line, pipe) != nullptr) {
    Frame f{};
    if (std::sscanf(line, "%lf %lf", &f.time, &f.pitch) == 2) frames.push_back(f);
  }
  pclose(pipe);
  return frames;
}

// The note the detector names most often between from and to (seconds),
// with its share of the frames.
std::pair<int, double> settled_note(const std::vector<Frame>& frames, double from, double to) {
  std::map<int, int> count;
  int total = 0;
  for (const Frame& f : frames) {
    if (f.time < from || f.time >= to) continue;
    ++total;
    ++count[int(std::lround(f.pitch))];
  }
  std::pair<int, double> best{0, 0.0};
  for (const auto& [note, n] : count) {
    if (n > best.second * total) best = {note, double(n) / total};
  }
  return best;
}

constexpr uint32_t HOLD_MS = 12'000;  // how long the user listens before answering
constexpr double SETTLED_AFTER = 7.0;  // seconds after the strike the detector has settled
constexpr int CHORDS = 4;

const char* const LOWEST_PROMPT = "Use arrow keys or mouse to select chord's LOWEST note";
const char* const CHORD_PROMPTS[3] = {LOWEST_PROMPT, "Use arrow keys or mouse to select chord's SECOND note",
                                      "Use arrow keys or mouse to select chord's THIRD note"};

// The user: listens to each chord, then clicks its three keys from the
// lowest up; leaves with ESC once CHORDS chords are done and closes the
// score screen.
class Listener {
 public:
  Listener(Session& m, const std::vector<pc::MidiMessage>& sent) : m_(m), sent_(sent) {}
  void start() { m_.script().call([this] { turn(); }); }
  int chords_answered() const { return answered_; }
  bool left() const { return left_; }

 private:
  void turn() {
    auto& s = m_.script();
    if (shot(m_).row(19).find("Press any key...") != std::string::npos) {
      s.key(KEY_SPACE);
      left_ = true;
      return;
    }
    const std::string prompt = trim(shot(m_).text(20, 3, 74));
    int index = -1;
    for (int i = 0; i < 3; ++i) {
      if (prompt == CHORD_PROMPTS[i]) index = i;
    }
    ASSERT_GE(index, 0) << "no chord prompt at this turn:\n" << shot(m_).all();
    std::vector<int> ons;
    for (const auto& msg : sent_) {
      if (msg.size == 3 && (msg.bytes[0] & 0xF0) == 0x90) ons.push_back(msg.bytes[1] - KEY_NOTE_OFFSET);
    }
    ASSERT_GE(ons.size(), 3u);
    const int key = ons[ons.size() - 3 + size_t(index)];
    if (index == 0) {
      if (answered_ == CHORDS) {
        s.key(KEY_ESC);
        s.call([this] { turn(); });
        return;
      }
      s.wait_ms(HOLD_MS);
    }
    if (index == 2) ++answered_;
    const KeyGeometry& g = key_geometry[key];
    s.click(g.marker_row, g.marker_column);
    s.call([this] { turn(); });
  }

  Session& m_;
  const std::vector<pc::MidiMessage>& sent_;
  int answered_ = 0;
  bool left_ = false;
};

TEST(ChordWav, TheLowestNoteHeardIsTheChordsLowestKey) {
  if (!have_aubio()) GTEST_SKIP() << "aubio-tools is not installed";
  const fs::path dir = fs::temp_directory_path() / ("uda-chord-wav-" + std::to_string(getpid()));
  fs::create_directories(dir);
  const fs::path wav = dir / "chords.wav";

  Session m;
  std::vector<pc::MidiMessage> sent;
  uint64_t origin_us = 0;
  std::string error;
  Listener user(m, sent);
  user.start();
  m.run([&] {
    auto sink = pc::sinks::make_wav_sink(wav, error);
    if (!sink) pc::exit(1);
    origin_us = pc::now_us();  // the WAV file starts here
    pc::attach_port_device(pc::make_mpu401(std::make_unique<TeeSink>(std::move(sink), sent)));
    session::prepare();
    // A minor third at the bottom of a chord makes the detector hear the
    // note above it on some keys; the other shapes it always hears right.
    const SettingsField shapes[] = {SettingsField::major_root, SettingsField::major_second_inversion,
                                    SettingsField::minor_first_inversion,
                                    SettingsField::minor_second_inversion, SettingsField::augmented_triad};
    for (int f = int(SettingsField::major_root); f <= int(SettingsField::augmented_triad); ++f) {
      settings_set(SettingsField(f), 0);
    }
    for (SettingsField f : shapes) settings_set(f, 1);
    settings_set(SettingsField::three_note_reference, 0);
    run_three_note_chords();
  });
  ASSERT_TRUE(fs::exists(wav)) << error;
  EXPECT_TRUE(user.left()) << "the run ended before the score screen";
  ASSERT_EQ(user.chords_answered(), CHORDS);

  const std::vector<Chord> chords = chords_of(sent, origin_us);
  ASSERT_EQ(chords.size(), size_t(CHORDS) + 1) << "the answered chords and the one left with ESC";
  // No silence was cut from the file, so its seconds are the machine's.
  const double seconds = double(fs::file_size(wav) - 44) / (44100 * 4);
  EXPECT_GE(seconds, chords.back().off);
  EXPECT_LE(seconds, chords.back().off + 2.5);

  const std::vector<Frame> frames = pitches_in(wav);
  fs::remove_all(dir);
  ASSERT_FALSE(frames.empty());
  for (int i = 0; i < CHORDS; ++i) {
    const Chord& c = chords[size_t(i)];
    ASSERT_EQ(c.keys.size(), 3u);
    ASSERT_GE(c.off - c.on, HOLD_MS / 1000.0);
    const auto [note, share] = settled_note(frames, c.on + SETTLED_AFTER, c.off - 0.1);
    EXPECT_EQ(note, c.keys[0] + KEY_NOTE_OFFSET)
        << "chord " << i << " on keys " << c.keys[0] << " " << c.keys[1] << " " << c.keys[2] << " at "
        << c.on << " s (heard in " << int(share * 100) << "% of the frames)";
    EXPECT_GE(share, 0.6) << "chord " << i << " at " << c.on << " s";
  }
}

}  // namespace
