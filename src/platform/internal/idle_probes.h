// What the headless machine asks about the program's waiting, to hand its
// scripted input over only when a user would.
#pragma once

#include <cstdint>

namespace pc::detail {

// Machine time of the last thing the program did (a service that changes
// something, a key read, a change on screen) or of the last input that
// arrived; tick-time activity does not count. The program has been waiting
// since then.
uint64_t program_active_at();

// Whether the current wait comes from a program that keeps polling while it
// changes something on every turn (it waits for input all the same).
bool busy_wait();

// Whether the BIOS key buffer (and the queue behind it) is empty.
bool key_buffer_empty();

}  // namespace pc::detail
