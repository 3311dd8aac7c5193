// The results file writer: every question asked in an exercise appends one
// line (see log/result_record.h) with a single write when it ends. The file
// is opened at the first question and kept open; a file that cannot be
// opened or written never stops the exercise: the user is told once a run
// of the program (message 1008) and the next question tries again.
#pragma once

#include <string>

#include "log/result_record.h"

// Fixes the session stamp: the local time now, '#', the process id (at
// start-up; the first write does it when nothing has).
void results_start();
const std::string& results_session();
// The local time now as ISO 8601 with the offset: 2026-12-24T14:03:07+01:00.
std::string local_time_stamp();
// Stamps the record with the time and session and appends its line, unless
// the results file is switched off (UDA_RESULTS=none). False when the line
// could not be written.
bool results_write(ResultRecord& record);
// Closes the file and forgets the session and the failure told.
void results_state_reset();
