// `uda stats`: reads the results file and reports what the user gets wrong,
// as a table for the terminal, CSV for spreadsheets or one JSON object for
// plotting tools. Needs no terminal and no MIDI; never changes the file.
//
//   uda stats [--since 7d|30d|YYYY-MM-DD|all] [--exercise NAME] [--format table|csv|json]
#pragma once

#include <string>
#include <vector>

// The usage lines of the subcommand.
extern const char STATS_USAGE[];

// Runs the subcommand on its arguments (after "stats") with the results file
// at path and today's date; the report goes to out, complaints to err.
// Returns the exit code: 0 (also for no results yet), 1 when the file cannot
// be read, 2 for a bad argument.
int stats_command(const std::vector<std::string>& args, const std::string& path,
                  const std::string& today, std::string& out, std::string& err);
// The subcommand as the program runs it (argv[0] is "stats"): the results
// file of the environment, today's host date, standard output and error.
int stats_main(int argc, char** argv);
