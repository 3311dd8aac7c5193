// The results file: its path, session stamp and the one append a question.
#include "log/results.h"

#include <cstdio>
#include <ctime>

#include "base/app_messages.h"
#include "platform/host.h"
#include "platform/load_state.h"
#include "tui/dialogs.h"

namespace {

// Stays open between questions; a failed append or results_state_reset closes it.
pc::AppendFile results_file;
std::string session;
bool failure_told = false;

void tell_failure() {
  if (failure_told) return;
  failure_told = true;
  show_message(MSG_RESULTS_WRITE);
}

}  // namespace

std::string local_time_stamp() {
  const std::time_t local = static_cast<std::time_t>(pc::local_seconds());
  std::tm t{};
  ::gmtime_r(&local, &t);  // already local: broken down without a zone
  const int offset = pc::host_utc_offset_seconds();
  // The sign is printed apart, so the division works on the absolute offset: -12600 seconds is 210
  // minutes, shown as "-03:30".
  const int minutes = (offset < 0 ? -offset : offset) / 60;
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d%c%02d:%02d", t.tm_year + 1900,
                t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, offset < 0 ? '-' : '+',
                minutes / 60, minutes % 60);
  return text;
}

// The time only goes down to the second; the process id tells apart two programs started within
// the same one.
void results_start() { session = local_time_stamp() + "#" + std::to_string(pc::host_process_id()); }

const std::string& results_session() { return session; }

// The record keeps its new time and session even when the write fails; with the file switched off
// it is left untouched and the result is true.
bool results_write(ResultRecord& record) {
  const std::string path = results_file_path();
  if (path.empty()) return true;
  if (session.empty()) results_start();
  record.time = local_time_stamp();
  record.session = session;
  std::string error;
  // The path matters only when the file is not open: a changed path is taken up after the next
  // close.
  if (!results_file.is_open() && !results_file.open(path, error)) {
    tell_failure();
    return false;
  }
  const std::string line = result_line(record);
  if (results_file.append(line.data(), line.size())) return true;
  // Opened again at the next question: the file may have been replaced.
  results_file.close();
  tell_failure();
  return false;
}

void results_state_reset() {
  results_file.close();
  session.clear();
  // The next failure after a reset is told again.
  failure_told = false;
}
const pc::LoadStateReset load_state_reset(results_state_reset);
