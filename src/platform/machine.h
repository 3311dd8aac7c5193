// The one virtual PC of the process: which backend stands behind it and which
// device sits at the MIDI ports. Backends and the test harness use this;
// the program itself only sees pc.h.
#pragma once

#include <memory>

#include "platform/backend.h"

namespace pc {

// Puts a backend behind the machine (the terminal in the program, the
// headless machine in tests), set up as config says, with file faults from
// faults when given, and the machine back to its power-on state: empty key
// buffer, no hooked vectors, empty exit list, closed files. nullptr: the real
// clock, no screen, no input, the default configuration.
void install_backend(std::unique_ptr<Backend> backend, MachineConfig config = {},
                     std::unique_ptr<FaultInjector> faults = nullptr);
Backend* backend();

// The machine clock in microseconds (monotonic; virtual on the headless machine).
uint64_t now_us();

// Attaches the device answering at 0x330/0x331 (nullptr: no interface, the
// ports read 0xFF).
void attach_port_device(std::unique_ptr<PortDevice> device);
PortDevice* port_device();

// From any thread (a MIDI IN callback): input is there for the program. A
// wait in progress ends, and the next poll with nothing new does not wait.
void wake_machine();

// Asks the program to leave as ESC leaves (async-signal-safe; the first
// request counts): from the next poll on, every wait for input finds ESC in
// the key buffer and held buttons let go, and waits for time pass at once,
// until the program ends through pc::exit, which ends it with 128 + signal.
void request_leave(int signal_number);
// Asks for the end at once (async-signal-safe), when leaving in order is
// stuck: the next platform call restores the terminal, silences and closes
// the MIDI sink and ends the process with 128 + signal, without the exit list.
void request_terminate(int signal_number);

// Silences and closes the MIDI device and gives the screen back without
// running the exit list: for fatal signals, after which the caller re-raises.
void emergency_shutdown();

}  // namespace pc
