// The sinks that can stand behind the MIDI interface. Each factory returns
// nullptr and a one-line reason in error when the sink cannot be opened;
// an opened sink never fails loudly later (a vanished port or a full disk
// only makes it drop what follows).
#pragma once

#include <memory>
#include <string>

#include "platform/mpu401/midi_sink.h"

namespace pc::sinks {

// FluidSynth playing through the first audio output that opens (PulseAudio,
// PipeWire, JACK, ALSA, SDL, OSS), with the soundfont of UDA_SOUNDFONT or
// the system General MIDI font.
std::unique_ptr<MidiSink> make_synth_sink(std::string& error);

// Which MIDI output port make_port_sink opens.
enum class PortChoice {
  NAMED,           // the port whose name contains the given text
  FIRST_OR_VIRTUAL,// the first real output port, else a virtual port "UDA"
  FIRST_EXISTING,  // the first real output port, else fail
};
// An RtMidi output port (ALSA sequencer, else JACK). "Midi Through" ports
// are not taken unless named.
std::unique_ptr<MidiSink> make_port_sink(PortChoice choice, const std::string& name,
                                         std::string& error);

// A Standard MIDI File (format 0, one tick per millisecond) of every message
// with its time, written whole at close through a temporary file, so an
// existing file is replaced only by a complete one.
std::unique_ptr<MidiSink> make_smf_sink(const std::string& path, std::string& error);

// FluidSynth rendering to a 44.1 kHz 16-bit stereo WAV file in step with the
// machine clock (advance); silences longer than MAX_WAV_SILENCE_US are cut to
// that length. Written through a temporary file renamed at close.
std::unique_ptr<MidiSink> make_wav_sink(const std::string& path, std::string& error);
constexpr uint64_t MAX_WAV_SILENCE_US = 2'000'000;

}  // namespace pc::sinks
