// Which settings file the program reads and writes:
// - the file UDA_SETTINGS names (--settings sets it);
// - for an installed program (share/doc/uda beside its bin/), UDA.INI in
//   the user's configuration folder, uda/ in it;
// - for any other copy, UDA.INI beside the program, with the user's file as
//   the second place: read when there is none beside it, written when it
//   cannot be written beside it.
#pragma once

// Sets the settings' places for the program at program_path.
void settings_locate(const char* program_path, int dos_major);

// The line for standard error when the settings could not be saved.
void settings_report_unsaved();
