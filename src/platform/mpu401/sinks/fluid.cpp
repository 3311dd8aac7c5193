// The FluidSynth pieces both synthesizer sinks use.
#include "platform/mpu401/sinks/fluid.h"

#include <sys/stat.h>

#include <cstdlib>

#include "platform/mpu401/sinks/quiet.h"

namespace pc::sinks {

namespace {
constexpr const char* SYSTEM_SOUNDFONT = "/usr/share/sounds/sf2/default-GM.sf2";
// The default gain (0.2) is too quiet to practise with; a four-note chord at
// full velocity still stays clear of clipping at this one.
constexpr double GAIN = 0.7;
}  // namespace

Fluid::~Fluid() {
  if (synth != nullptr) delete_fluid_synth(synth);
  if (settings != nullptr) delete_fluid_settings(settings);
}

std::string soundfont_path() {
  const char* chosen = std::getenv("UDA_SOUNDFONT");
  return chosen != nullptr && *chosen != '\0' ? chosen : SYSTEM_SOUNDFONT;
}

fluid_settings_t* make_fluid_settings(double sample_rate) {
  silence_library_logs();
  fluid_settings_t* settings = new_fluid_settings();
  if (settings == nullptr) return nullptr;
  fluid_settings_setnum(settings, "synth.sample-rate", sample_rate);
  fluid_settings_setnum(settings, "synth.gain", GAIN);
  // Loads only the samples of the chosen presets: a fraction of the time
  // and memory of the whole General MIDI font.
  fluid_settings_setint(settings, "synth.dynamic-sample-loading", 1);
  // Channel 10 plays the drum kit, as General MIDI wants.
  fluid_settings_setstr(settings, "synth.midi-bank-select", "gm");
  // A dry sound: pitches are easier to tell apart, and the reverb alone
  // would cost more than half a percent of a core while nothing plays.
  fluid_settings_setint(settings, "synth.reverb.active", 0);
  return settings;
}

std::unique_ptr<Fluid> open_fluid(fluid_settings_t* settings, const std::string& soundfont,
                                  std::string& error) {
  std::unique_ptr<Fluid> fluid = start_fluid(settings, soundfont, error);
  if (!fluid || !load_soundfont(*fluid, soundfont, error)) return nullptr;
  return fluid;
}

std::unique_ptr<Fluid> start_fluid(fluid_settings_t* settings, const std::string& soundfont,
                                   std::string& error) {
  auto fluid = std::make_unique<Fluid>();
  fluid->settings = settings;
  if (settings == nullptr) {
    error = "the synthesizer could not be set up";
    return nullptr;
  }
  struct stat info {};
  if (stat(soundfont.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
    error = "soundfont " + printable(soundfont) + " not found";
    return nullptr;
  }
  fluid->synth = new_fluid_synth(settings);
  if (fluid->synth == nullptr) {
    error = "the synthesizer could not be started";
    return nullptr;
  }
  return fluid;
}

bool load_soundfont(Fluid& fluid, const std::string& soundfont, std::string& error) {
  fluid.presets = PresetFonts::open(fluid.synth, fluid.settings, soundfont);
  if (fluid.presets || fluid_synth_sfload(fluid.synth, soundfont.c_str(), 1) != FLUID_FAILED) return true;
  error = "soundfont " + printable(soundfont) + " could not be loaded";
  return false;
}

namespace {

// Gives the channel its program: loads the preset first when presets are
// loaded one at a time. FluidSynth keeps the drum bank on channel 10 and
// takes no bank select in General MIDI mode, so the bank follows the channel.
void choose_program(Fluid& fluid, int channel, int program) {
  if (fluid.presets) fluid.presets->load(channel == Fluid::DRUM_CHANNEL ? 128 : 0, program);
  fluid_synth_program_change(fluid.synth, channel, program);
  fluid.program[channel] = program;
  fluid.chosen[channel] = true;
}

}  // namespace

void fluid_play(Fluid& fluid, const MidiMessage& m) {
  if (m.size < 2) return;
  fluid_synth_t* synth = fluid.synth;
  const int channel = m.bytes[0] & 0x0F, a = m.bytes[1], b = m.bytes[2];
  switch (m.bytes[0] & 0xF0) {
    case 0x80:
      fluid_synth_noteoff(synth, channel, a);
      break;
    case 0x90:
      if (b == 0) {
        fluid_synth_noteoff(synth, channel, a);
      } else {
        if (!fluid.chosen[channel]) choose_program(fluid, channel, fluid.program[channel]);
        fluid_synth_noteon(synth, channel, a, b);
      }
      break;
    case 0xA0:
      fluid_synth_key_pressure(synth, channel, a, b);
      break;
    case 0xB0:
      fluid_synth_cc(synth, channel, a, b);
      break;
    case 0xC0:
      choose_program(fluid, channel, a);
      break;
    case 0xD0:
      fluid_synth_channel_pressure(synth, channel, a);
      break;
    case 0xE0:
      fluid_synth_pitch_bend(synth, channel, a | (b << 7));
      break;
    default:
      break;
  }
}

}  // namespace pc::sinks
