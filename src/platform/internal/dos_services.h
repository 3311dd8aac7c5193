// What the machine offers the DOS file services (dos_files.cpp).
#pragma once

#include <cstdint>
#include <string>

#include "platform/backend.h"

namespace pc::detail {

// Entry of a non-polling service: ends the program when termination was
// requested and counts the call as activity (it keeps the idle logic awake).
void service_entry();

// Directory that relative DOS names start from ("" = the process's).
const std::string& working_directory();

// The errno the installed fault injector fails this file call with (0 =
// none, also when there is no injector).
int file_fault(const std::string& name, FileCall call, bool writing);

// Calls the critical-error vector as DOS does during a failing call and
// returns the action in AL (0 ignore, 1 retry, 2 abort, 3 fail); 3 when the
// vector was never hooked.
uint8_t raise_critical_error(uint16_t di, uint16_t ax);

// Closes every file the program opened (power-on state).
void dos_files_reset();

}  // namespace pc::detail
