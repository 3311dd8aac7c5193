// The application's message table, searched by the message box before the
// library's table of DOS and file error codes.
#pragma once

#include <cstdint>

#include "tui/dialogs.h"

constexpr int16_t MSG_LOG_OPEN = 1001;         // "Unable to open LOG file"
constexpr int16_t MSG_LOG_CREATE = 1002;       // "Unable to create LOG file"
constexpr int16_t MSG_LOG_WRITE = 1003;        // "Error writing LOG file"
constexpr int16_t MSG_LOG_NAME_EDITED = 1004;  // the new log name is used from the next start
constexpr int16_t MSG_NO_CHORD = 1005;         // no chord type tagged
constexpr int16_t MSG_BAD_CHANNEL = 1006;      // a MIDI channel outside 1-16 was typed
constexpr int16_t MSG_BAD_PROGRAM = 1007;      // a MIDI program above 128 was typed
constexpr int16_t MSG_RESULTS_WRITE = 1008;    // the results file could not be written

// Codes 1001-1008, ended by an entry with code 0.
extern const MessageEntry app_messages[];
