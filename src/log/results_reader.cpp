// The results file as records.
#include "log/results_reader.h"

ResultsReader::Opened ResultsReader::open(const std::string& path, std::string& error) {
  bool missing = false;
  if (lines_.open(path, missing, error)) return Opened::OK;
  return missing ? Opened::MISSING : Opened::FAILED;
}

bool ResultsReader::next(ResultRecord& record) {
  for (;;) {
    std::string_view line;
    const pc::LineReader::Line got = lines_.next(line);
    if (got == pc::LineReader::Line::END) return false;
    // Blank lines (a hand edit) are passed over without counting.
    if (got == pc::LineReader::Line::OK && line.find_first_not_of(" \t\r") == std::string_view::npos) {
      continue;
    }
    if (got == pc::LineReader::Line::OK && parse_result_line(line, record)) return true;
    ++skipped_;
  }
}
