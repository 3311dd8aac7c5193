// The synthesizer sink: FluidSynth playing through the system's audio output.
#include <fluidsynth.h>

#include "platform/mpu401/sinks/fluid.h"
#include "platform/mpu401/sinks/quiet.h"
#include "platform/mpu401/sinks/sinks.h"

namespace pc::sinks {
namespace {

// Tried in this order; the first that opens plays. PulseAudio first, since
// desktop sound servers (PipeWire included) offer it; the names this
// FluidSynth does not know simply fail.
constexpr const char* AUDIO_DRIVERS[] = {"pulseaudio", "pipewire", "jack", "alsa", "sdl2", "oss"};

constexpr double SAMPLE_RATE = 48000;
// Two periods of 256 frames: about 11 ms from note-on to sound.
constexpr int PERIOD_SIZE = 256;
constexpr int PERIODS = 2;

class SynthSink final : public MidiSink {
 public:
  SynthSink(std::unique_ptr<Fluid> fluid, fluid_audio_driver_t* driver)
      : fluid_(std::move(fluid)), driver_(driver) {}
  ~SynthSink() override { close(); }

  std::string name() const override { return "the synthesizer"; }

  void send(const MidiMessage& message) override {
    if (fluid_) fluid_play(*fluid_, message);
  }

  void close() override {
    if (driver_ != nullptr) delete_fluid_audio_driver(driver_);
    driver_ = nullptr;
    fluid_.reset();
  }

 private:
  std::unique_ptr<Fluid> fluid_;
  fluid_audio_driver_t* driver_;
};

}  // namespace

std::unique_ptr<MidiSink> make_synth_sink(std::string& error) {
  StderrMuted muted;
  fluid_settings_t* settings = make_fluid_settings(SAMPLE_RATE);
  if (settings != nullptr) {
    fluid_settings_setint(settings, "audio.period-size", PERIOD_SIZE);
    fluid_settings_setint(settings, "audio.periods", PERIODS);
    fluid_settings_setstr(settings, "audio.jack.id", "UDA");
    fluid_settings_setint(settings, "audio.jack.autoconnect", 1);
    fluid_settings_setstr(settings, "audio.pulseaudio.media-role", "music");
  }
  // The audio output is opened before the soundfont is loaded: on a machine
  // without sound every driver fails in a few milliseconds, and the load
  // (the longest step) is then not spent for nothing.
  const std::string soundfont = soundfont_path();
  std::unique_ptr<Fluid> fluid = start_fluid(settings, soundfont, error);
  if (!fluid) return nullptr;
  for (const char* name : AUDIO_DRIVERS) {
    if (fluid_settings_setstr(fluid->settings, "audio.driver", name) != FLUID_OK) continue;
    fluid_audio_driver_t* driver = new_fluid_audio_driver(fluid->settings, fluid->synth);
    if (driver == nullptr) continue;
    if (!load_soundfont(*fluid, soundfont, error)) {
      delete_fluid_audio_driver(driver);
      return nullptr;
    }
    return std::make_unique<SynthSink>(std::move(fluid), driver);
  }
  error = "no audio output could be opened for the synthesizer";
  return nullptr;
}

}  // namespace pc::sinks
