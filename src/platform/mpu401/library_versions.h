// The versions of the libraries behind the MIDI interface's sinks, for
// `uda --version`.
#pragma once

#include <string>

namespace pc::sinks {

// "FluidSynth X, RtMidi Y, libsndfile Z", as the libraries report them.
std::string library_versions();

}  // namespace pc::sinks
