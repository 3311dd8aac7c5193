// The focus boxes from the state file and the results file's new lines.
#include "log/focus_state.h"

#include <cstdio>

#include <nlohmann/json.hpp>

#include "log/results_reader.h"
#include "platform/host.h"

namespace {

using json = nlohmann::json;

constexpr int STATE_VERSION = 1;
constexpr size_t MARK_BYTES = 256;  // the bytes before results_end the mark is taken of

// FNV-1a of the bytes of the results file before end, as 16 hex digits; ""
// when they cannot be read.
std::string mark_of(const pc::LineReader& file, uint64_t end) {
  const uint64_t from = end > MARK_BYTES ? end - MARK_BYTES : 0;
  std::string bytes;
  if (!file.read_at(from, static_cast<size_t>(end - from), bytes) || bytes.size() != end - from) {
    return "";
  }
  uint64_t hash = 14695981039346656037ull;
  for (unsigned char c : bytes) hash = (hash ^ c) * 1099511628211ull;
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
  return text;
}

// The saved boxes and the point of the results file they were taken at;
// false when there is no usable state.
bool read_state(const std::string& path, FocusBoxes& boxes, uint64_t& end, std::string& mark) {
  pc::LineReader lines;
  bool missing = false;
  std::string error;
  if (!lines.open(path, missing, error)) return false;
  std::string_view line;
  if (lines.next(line) != pc::LineReader::Line::OK) return false;
  const json head = json::parse(line, nullptr, false);
  if (!head.is_object() || head.value("v", 0) != STATE_VERSION || !head.contains("results_end") ||
      !head["results_end"].is_number_unsigned() || !head.contains("mark") || !head["mark"].is_string()) {
    return false;
  }
  end = head["results_end"].get<uint64_t>();
  mark = head["mark"].get<std::string>();
  for (;;) {
    const pc::LineReader::Line got = lines.next(line);
    if (got == pc::LineReader::Line::END) break;
    const json entry = json::parse(line, nullptr, false);
    if (got != pc::LineReader::Line::OK || !entry.is_array() || entry.size() != 4 ||
        !entry[0].is_string() || !entry[1].is_string() || !entry[2].is_number_integer() ||
        !entry[3].is_number_integer()) {
      return false;
    }
    const int box = entry[2].get<int>();
    if (box < 1 || box > FOCUS_BOXES) return false;
    boxes.put({entry[0].get<std::string>(), entry[1].get<std::string>()},
              {box, entry[3].get<int64_t>()});
  }
  return !lines.failed();
}

void write_state(const std::string& path, const FocusBoxes& boxes, uint64_t end, const std::string& mark) {
  std::string text = json{{"v", STATE_VERSION}, {"results_end", end}, {"mark", mark}}.dump() + "\n";
  for (const auto& [key, entry] : boxes.entries()) {
    text += json::array({key.first, key.second, entry.box, entry.asked})
                .dump(-1, ' ', false, json::error_handler_t::replace) +
            "\n";
  }
  std::string error;
  pc::host_replace_file(path, text, error);  // a state not written is built again next time
}

}  // namespace

std::string focus_state_path(const std::string& results_path) { return results_path + ".focus"; }

void focus_boxes_load(const std::string& results_path, FocusBoxes& boxes) {
  boxes.clear();
  if (results_path.empty()) return;
  ResultsReader reader;
  std::string error;
  if (reader.open(results_path, error) != ResultsReader::Opened::OK) return;

  const std::string state_path = focus_state_path(results_path);
  uint64_t start = 0, size = 0;
  std::string mark;
  const bool resumed = read_state(state_path, boxes, start, mark) && reader.file().size(size) &&
                       start <= size && mark == mark_of(reader.file(), start) && reader.seek(start);
  if (!resumed) {
    boxes.clear();
    start = 0;
  }
  ResultRecord record;
  while (reader.next(record)) {
    // A last line without its end may be being written: it is read again next time.
    if (reader.file().last_line_ended()) boxes.add(record);
  }
  const uint64_t end = reader.file().whole_lines_end();
  if (!reader.failed() && (!resumed || end != start)) {
    write_state(state_path, boxes, end, mark_of(reader.file(), end));
  }
}
