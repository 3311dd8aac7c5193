// The results file's line format, through nlohmann::json (ordered, so the
// fields keep their documented order).
#include "log/result_record.h"

#include <limits>
#include <type_traits>

#include <nlohmann/json.hpp>

#include "platform/host.h"

namespace {

using ordered = nlohmann::ordered_json;
using json = nlohmann::json;

constexpr const char* RESULT_NAMES[3] = {"right", "gave_up", "left"};

// A value as type T, or false when it is another type.
template <typename T>
bool value_of(const json& value, T& out) {
  if constexpr (std::is_same_v<T, bool>) {
    if (!value.is_boolean()) return false;
  } else if constexpr (std::is_same_v<T, std::string>) {
    if (!value.is_string()) return false;
  } else {
    // Integers outside T's range (a hand-edited line) make the line invalid.
    if (!value.is_number_integer()) return false;
    if (value.is_number_unsigned()) {
      const auto v = value.get<uint64_t>();
      if (v > static_cast<uint64_t>(std::numeric_limits<T>::max())) return false;
    } else {
      const auto v = value.get<int64_t>();
      if (v < static_cast<int64_t>(std::numeric_limits<T>::min()) ||
          v > static_cast<int64_t>(std::numeric_limits<T>::max())) {
        return false;
      }
    }
  }
  out = value.get<T>();
  return true;
}

// The member name of object as type T, or false when missing or another type.
template <typename T>
bool take(const json& object, const char* name, T& out) {
  const auto it = object.find(name);
  return it != object.end() && value_of(*it, out);
}

bool take_result(const json& object, QuestionResult& out) {
  std::string name;
  if (!take(object, "result", name)) return false;
  for (int i = 0; i < 3; ++i) {
    if (name == RESULT_NAMES[i]) {
      out = static_cast<QuestionResult>(i);
      return true;
    }
  }
  return false;
}

// The array member name of object, each element read by element (false
// when one does not read).
template <typename T, typename Read>
bool take_array(const json& object, const char* name, std::vector<T>& out, Read element) {
  const auto it = object.find(name);
  if (it == object.end() || !it->is_array()) return false;
  out.clear();
  for (const json& value : *it) {
    T item{};
    if (!element(value, item)) return false;
    out.push_back(item);
  }
  return true;
}

bool take_answer(const json& a, ResultAnswer& answer) {
  if (!a.is_object() || !take(a, "note", answer.note) || !take(a, "right", answer.right) ||
      !take(a, "ms", answer.ms)) {
    return false;
  }
  take(a, "position", answer.position);  // absent in hand-written lines: the first note
  return true;
}

bool take_item(const json& object, ResultRecord& r) {
  if (take(object, "interval", r.interval)) {
    r.kind = ItemKind::INTERVAL;
    return true;
  }
  if (take(object, "chord", r.chord)) {
    r.kind = ItemKind::CHORD;
    return take(object, "inversion", r.inversion);
  }
  r.kind = ItemKind::GROUP;
  r.degrees.clear();
  return take(object, "size", r.size) && take(object, "scale", r.scale) &&
         (!object.contains("degrees") || take_array(object, "degrees", r.degrees, value_of<int>));
}

// "focus" is written only when true; absent means false.
bool take_focus(const json& object, bool& focus) {
  focus = false;
  return !object.contains("focus") || take(object, "focus", focus);
}

}  // namespace

const char* question_result_name(QuestionResult result) {
  return RESULT_NAMES[static_cast<int>(result)];
}

std::string result_line(const ResultRecord& r) {
  ordered line;
  line["v"] = RESULTS_VERSION;
  line["time"] = r.time;
  line["session"] = r.session;
  line["exercise"] = r.exercise;
  line["item"] = r.item;
  switch (r.kind) {
    case ItemKind::INTERVAL: line["interval"] = r.interval; break;
    case ItemKind::CHORD:
      line["chord"] = r.chord;
      line["inversion"] = r.inversion;
      break;
    case ItemKind::GROUP:
      line["size"] = r.size;
      line["scale"] = r.scale;
      line["degrees"] = r.degrees;
      break;
  }
  line["notes"] = r.notes;
  ordered answers = ordered::array();
  for (const ResultAnswer& a : r.answers) {
    answers.push_back(ordered{{"note", a.note}, {"right", a.right}, {"ms", a.ms}, {"position", a.position}});
  }
  line["answers"] = std::move(answers);
  line["retries"] = r.retries;
  line["repeats"] = r.repeats;
  line["help"] = r.help;
  line["result"] = question_result_name(r.result);
  line["first_try"] = r.first_try;
  line["seed"] = r.seed;
  if (r.focus) line["focus"] = true;
  // Text that is not UTF-8 (a hand-made item name) is replaced, never thrown over.
  return line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

bool parse_result_line(std::string_view line, ResultRecord& r) {
  const json object = json::parse(line, nullptr, false);
  if (object.is_discarded() || !object.is_object()) return false;
  int version = 0;
  return take(object, "v", version) && version == RESULTS_VERSION && take(object, "time", r.time) &&
         take(object, "session", r.session) && take(object, "exercise", r.exercise) &&
         take(object, "item", r.item) && take_item(object, r) && take_array(object, "notes", r.notes, value_of<int>) &&
         take_array(object, "answers", r.answers, take_answer) && take(object, "retries", r.retries) &&
         take(object, "repeats", r.repeats) && take(object, "help", r.help) &&
         take_result(object, r.result) && take(object, "first_try", r.first_try) &&
         take(object, "seed", r.seed) && take_focus(object, r.focus);
}

std::string results_file_path() {
  const std::string named = pc::host_environment("UDA_RESULTS");
  if (named == "none") return "";
  if (!named.empty()) return named;
  const std::string state = pc::host_environment("XDG_STATE_HOME");
  // A relative XDG_STATE_HOME is invalid and ignored.
  if (!state.empty() && state[0] == '/') return state + "/uda/results.jsonl";
  const std::string home = pc::host_home();
  return (home.empty() ? std::string(".") : home) + "/.local/state/uda/results.jsonl";
}
