// The rendering sink: FluidSynth playing into a WAV file, in step with the
// machine clock.
#include <sndfile.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/machine.h"
#include "platform/mpu401/sinks/fluid.h"
#include "platform/mpu401/sinks/quiet.h"
#include "platform/mpu401/sinks/sinks.h"
#include "platform/mpu401/sinks/target.h"

namespace pc::sinks {
namespace {

constexpr int SAMPLE_RATE = 44100;
constexpr int BLOCK_FRAMES = 512;
// After the last message the notes are let ring out for at most this long.
constexpr uint64_t TAIL_FRAMES = 2 * SAMPLE_RATE;
constexpr uint64_t MAX_SILENCE_FRAMES = MAX_WAV_SILENCE_US * SAMPLE_RATE / 1'000'000;

class WavSink final : public MidiSink {
 public:
  WavSink(std::unique_ptr<Fluid> fluid, SNDFILE* file, std::string path, RecordingTarget target)
      : fluid_(std::move(fluid)), file_(file), path_(std::move(path)), target_(std::move(target)) {
    if (backend() != nullptr) start(pc::now_us());
  }
  ~WavSink() override { close(); }

  std::string name() const override { return printable(path_); }

  void send(const MidiMessage& message) override {
    if (!fluid_) return;
    render_to(message.time_us);
    fluid_play(*fluid_, message);
  }

  void advance(uint64_t now) override {
    if (fluid_) render_to(now);
  }

  void close() override {
    if (!fluid_) return;
    // Let the last notes ring out, then finish the file and put it in place.
    for (uint64_t tail = 0; tail < TAIL_FRAMES && fluid_synth_get_active_voice_count(fluid_->synth) > 0;
         tail += BLOCK_FRAMES) {
      write_block(BLOCK_FRAMES);
    }
    const bool closed = sf_close(file_) == 0;
    file_ = nullptr;
    fluid_.reset();
    target_.finish(!failed_ && closed);
  }

 private:
  void start(uint64_t now) {
    origin_us_ = now;
    started_ = true;
  }

  // Renders up to the machine time now; silence beyond MAX_SILENCE_FRAMES is
  // left out, so an idle hour neither fills the disk nor keeps the
  // synthesizer rendering.
  void render_to(uint64_t now) {
    if (!started_) start(now);
    if (now <= origin_us_) return;
    const uint64_t clock_frames = (now - origin_us_) * SAMPLE_RATE / 1'000'000;
    if (clock_frames <= skipped_frames_) return;
    const uint64_t target = clock_frames - skipped_frames_;
    while (rendered_frames_ < target) {
      if (fluid_synth_get_active_voice_count(fluid_->synth) == 0) {
        if (silent_frames_ >= MAX_SILENCE_FRAMES) {
          skipped_frames_ += target - rendered_frames_;
          return;
        }
      } else {
        silent_frames_ = 0;
      }
      const uint64_t left = target - rendered_frames_;
      const int frames = left < BLOCK_FRAMES ? int(left) : BLOCK_FRAMES;
      if (fluid_synth_get_active_voice_count(fluid_->synth) == 0) silent_frames_ += uint64_t(frames);
      write_block(frames);
    }
  }

  void write_block(int frames) {
    fluid_synth_write_s16(fluid_->synth, frames, block_, 0, 2, block_, 1, 2);
    rendered_frames_ += uint64_t(frames);
    if (failed_) return;
    if (sf_writef_short(file_, block_, frames) != frames) {
      failed_ = true;  // the disk is full: the rest is not recorded
      return;
    }
    // Keeps the header right as the file grows, so a file cut off by a hard
    // end of the process still plays up to there.
    if ((frames_since_header_ += uint64_t(frames)) >= SAMPLE_RATE) {
      frames_since_header_ = 0;
      sf_command(file_, SFC_UPDATE_HEADER_NOW, nullptr, 0);
    }
  }

  std::unique_ptr<Fluid> fluid_;
  SNDFILE* file_;
  std::string path_;
  RecordingTarget target_;  // sndfile closes a straight target's descriptor
  bool started_ = false, failed_ = false;
  uint64_t origin_us_ = 0;
  uint64_t rendered_frames_ = 0, skipped_frames_ = 0, silent_frames_ = 0, frames_since_header_ = 0;
  short block_[BLOCK_FRAMES * 2] = {};
};

}  // namespace

std::unique_ptr<MidiSink> make_wav_sink(const std::string& path, std::string& error) {
  StderrMuted muted;
  fluid_settings_t* settings = make_fluid_settings(SAMPLE_RATE);
  std::unique_ptr<Fluid> fluid = open_fluid(settings, soundfont_path(), error);
  if (!fluid) return nullptr;
  RecordingTarget target;
  if (!open_recording_target(path, target, error)) return nullptr;
  SF_INFO info{};
  info.samplerate = SAMPLE_RATE;
  info.channels = 2;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  errno = 0;
  SNDFILE* file = target.straight() ? sf_open_fd(target.fd, SFM_WRITE, &info, SF_TRUE)
                                     : sf_open(target.temporary.c_str(), SFM_WRITE, &info);
  if (file == nullptr) {
    error = "cannot write " + printable(path) + ": " + (errno != 0 ? std::strerror(errno) : sf_strerror(nullptr));
    if (!target.straight()) target.finish(false);
    return nullptr;
  }
  // From here on the descriptor of a straight target belongs to sndfile.
  target.fd = -1;
  return std::make_unique<WavSink>(std::move(fluid), file, path, std::move(target));
}

}  // namespace pc::sinks
