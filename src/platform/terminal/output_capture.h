// While the screen is taken, standard output and standard error (where they
// are the terminal) go into a pipe instead, so nothing a library prints ever
// lands on the picture; what was caught is written out when the screen is
// given back.
#pragma once

namespace pc::terminal::capture {

// Starts catching (for each of fds 1 and 2 that is a terminal).
void begin();
// Stops catching, puts the descriptors back and writes the catch to stderr.
void end();
// Readable when something was caught (-1 when not catching).
int fd();
// Moves what is in the pipe into the held catch (bounded).
void drain();
// end() for crash paths: async-signal-safe.
void emergency_end();

}  // namespace pc::terminal::capture
