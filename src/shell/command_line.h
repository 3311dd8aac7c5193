// The command line: --help and --version, the options that stand in for the
// machine variables, the seed of the exercises, and the subcommands.
#pragma once

#include <optional>
#include <string>

// The exit status of a command line that cannot be used.
constexpr int EXIT_USAGE = 2;

// Reads the command line (and UDA_SEED) before anything else starts.
// Prints the help or the version, runs a subcommand, or reports a bad
// command line in one line on standard error, and returns the exit status.
// Otherwise applies the options (each one sets the machine variable it
// stands for, the seed goes to the exercises) and returns nothing: the
// program runs. terminal_library names the curses library for --version.
std::optional<int> command_line_run(int argc, char** argv, const std::string& terminal_library);
