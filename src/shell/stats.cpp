// The `uda stats` subcommand: its options, and the report in three formats.
#include "shell/stats.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include <nlohmann/json.hpp>

#include "log/focus_boxes.h"
#include "log/results_reader.h"
#include "shell/stats_figures.h"

const char STATS_USAGE[] =
    "usage: uda stats [--since 7d|30d|YYYY-MM-DD|all] [--exercise NAME] [--format table|csv|json]\n"
    "  Reads the results file and shows, per exercise and item, how often it was asked,\n"
    "  right first time, retries per question and the median answer time; the items\n"
    "  most often missed, the commonest confusions and accuracy over the last 14 days;\n"
    "  and each item's Leitner box for uda --focus (1 asked most .. 5 least).\n"
    "  NAME is melodic, harmonic, triad, seventh or random.\n";

namespace {

using ordered = nlohmann::ordered_json;

constexpr size_t MISSED_SHOWN = 5;
constexpr size_t CONFUSIONS_SHOWN = 10;
constexpr int BAR_CELLS = 20;

enum class Format { TABLE, CSV, JSON };

// The focus box of each item as of today, from every record (whatever
// --since says), of the exercise chosen.
struct FocusBox {
  std::string exercise, item;
  int box;
};
std::vector<FocusBox> focus_boxes(const FocusBoxes& boxes, const StatsFilter& filter,
                                  const std::string& today) {
  // Noon UTC of today stands for the present, so the boxes depend on the date and not on the hour
  // of the run.
  const int64_t now = utc_seconds(today + "T12:00:00+00:00");
  std::vector<FocusBox> out;
  for (const auto& [key, entry] : boxes.entries()) {
    // The exercise filter is the only one applied here; since_day is deliberately not consulted.
    if (!filter.exercise.empty() && key.first != filter.exercise) continue;
    out.push_back({key.first, key.second, boxes.box(key.first, key.second, now)});
  }
  return out;
}

struct Options {
  StatsFilter filter;
  Format format = Format::TABLE;
};

std::string format_text(const char* format, double a) {
  char text[32];
  std::snprintf(text, sizeof text, format, a);
  return text;
}

// An empty whole gives 0 instead of a division by zero; 3 of 4 gives 75.
double percent(uint64_t part, uint64_t whole) {
  return whole == 0 ? 0.0 : 100.0 * static_cast<double>(part) / static_cast<double>(whole);
}
double per(uint64_t part, uint64_t whole) {
  return whole == 0 ? 0.0 : static_cast<double>(part) / static_cast<double>(whole);
}
// Rounded to the decimals a report shows, so every format gives one figure.
double rounded(double value, double scale) { return static_cast<double>(std::llround(value * scale)) / scale; }

// "--since" as the first day that counts ("" for all); false when unreadable.
bool since_day(const std::string& text, const std::string& today, std::string& day) {
  // An empty day is what StatsTally::add takes as no lower limit.
  if (text == "all") {
    day.clear();
    return true;
  }
  // The first character that is not a digit must be the last one, the d. The length limit allows
  // at most five digits, which keeps atoi within the range of int. A lone "d" is too short and
  // goes on to the date test, where it fails.
  if (text.size() >= 2 && text.back() == 'd' &&
      text.find_first_not_of("0123456789") == text.size() - 1 && text.size() <= 6) {
    const int count = std::atoi(text.c_str());
    if (count < 1) return false;
    // Today is the first of the days counted, hence the less one: 7d on 2026-03-10 starts at
    // 2026-03-04.
    day = day_before(today, count - 1);
    return !day.empty();
  }
  day = text;
  // A valid date comes back unchanged from a step of 0 days, while 2026-02-31 comes back as "" and
  // so differs from the text.
  return day_before(text, 0) == text;
}

// Reads the options; false with a complaint in err.
bool read_options(const std::vector<std::string>& args, const std::string& today, Options& options,
                  std::string& err) {
  // Takes both "--key=value" and "--key value". An option given twice keeps the later value, since
  // each one simply overwrites its field.
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& name = args[i];
    std::string value;
    const size_t equals = name.find('=');
    // Without an equals sign the position is npos, and substr then returns the whole argument.
    std::string key = name.substr(0, equals);
    if (equals != std::string::npos) {
      value = name.substr(equals + 1);
    } else if (key == "--since" || key == "--exercise" || key == "--format") {
      // Only the known options may take the next argument as their value; an unknown name falls
      // through to the complaint at the end without swallowing one.
      if (i + 1 >= args.size()) {
        err = "uda stats: " + key + " needs a value\n";
        return false;
      }
      // Moving i on keeps the loop from reading the value as an option of its own.
      value = args[++i];
    }
    if (key == "--since") {
      if (!since_day(value, today, options.filter.since_day)) {
        err = "uda stats: --since takes Nd, YYYY-MM-DD or all, not '" + value + "'\n";
        return false;
      }
    } else if (key == "--exercise") {
      // Checked here because an unknown name would otherwise match no record and look like an
      // empty results file.
      if (exercise_index(value) < 0) {
        err = "uda stats: unknown exercise '" + value + "'\n";
        return false;
      }
      options.filter.exercise = value;
    } else if (key == "--format") {
      if (value == "table") {
        options.format = Format::TABLE;
      } else if (value == "csv") {
        options.format = Format::CSV;
      } else if (value == "json") {
        options.format = Format::JSON;
      } else {
        err = "uda stats: --format takes table, csv or json, not '" + value + "'\n";
        return false;
      }
    } else {
      err = "uda stats: unknown option '" + name + "'\n";
      return false;
    }
  }
  return true;
}

// A bar of BAR_CELLS cells for a share of 0..100, in eighths of a cell.
std::string bar(double share) {
  static const char* const EIGHTHS[8] = {"", "▏", "▎", "▍", "▌", "▋", "▊", "▉"};
  // The whole bar is 20 * 8 = 160 eighths. A share of 33.3 gives 53 of them: six full cells, one
  // of five eighths and 13 spaces. The share must not exceed 100, or the padding below would go
  // negative; the tally keeps to this by counting each first try together with its question.
  const int eighths = static_cast<int>(std::lround(share / 100.0 * BAR_CELLS * 8));
  std::string out;
  for (int i = 0; i < eighths / 8; ++i) out += "█";
  out += EIGHTHS[eighths % 8];
  // The width is counted in cells because each block character takes several bytes in UTF-8, so
  // the length of the string says nothing about the columns it fills.
  const int cells = eighths / 8 + (eighths % 8 != 0 ? 1 : 0);
  out.append(static_cast<size_t>(BAR_CELLS - cells), ' ');
  return out;
}

std::string seconds(uint32_t ms) { return format_text("%.2f s", ms / 1000.0); }

// The attribute lets the compiler check the arguments against the format: parameter 2 is the
// format, and its values start at parameter 3.
void append(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
void append(std::string& out, const char* format, ...) {
  char line[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  out += line;
}

std::string heard_line(const Confusion& c) {
  return "heard " + c.asked + " as " + c.heard;
}

void table_report(const StatsTally& tally, const std::vector<FocusBox>& boxes, std::string& out) {
  append(out, "%-9s %-34s %6s %10s %10s %9s\n", "exercise", "item", "asked", "right 1st",
         "retries/q", "median");
  for (const ItemFigures* item : tally.items()) {
    // The column widths must match the heading's: "%9.1f%%" fills ten columns with its percent
    // sign, as "%10s" does above. The casts are there because uint64_t is not the same type as
    // unsigned long long on every platform, and %llu needs the latter.
    append(out, "%-9s %-34s %6llu %9.1f%% %10.2f %9s\n", item->exercise.c_str(),
           item->item.c_str(), static_cast<unsigned long long>(item->asked),
           percent(item->first_try, item->asked), per(item->retries, item->asked),
           seconds(item->times.median_ms()).c_str());
  }
  out += "\nMost often missed\n";
  for (const ItemFigures* item : tally.most_missed(MISSED_SHOWN)) {
    append(out, "  %-9s %-34s missed %llu of %llu\n", item->exercise.c_str(), item->item.c_str(),
           static_cast<unsigned long long>(item->missed()),
           static_cast<unsigned long long>(item->asked));
  }
  out += "\nCommonest confusions\n";
  for (const Confusion& c : tally.confusions(CONFUSIONS_SHOWN)) {
    append(out, "  %-9s %s: %llu time%s\n", c.exercise.c_str(), heard_line(c).c_str(),
           static_cast<unsigned long long>(c.times), c.times == 1 ? "" : "s");
  }
  out += "\nRight first time, last 14 days\n";
  for (const DayFigures& d : tally.days()) {
    // A day without questions gets a dash, so that it can't be taken for a day with 0% right. The
    // empty bar still prints its 20 spaces and keeps the columns in line.
    if (d.asked == 0) {
      append(out, "  %s  %s     -\n", d.day.c_str(), bar(0).c_str());
    } else {
      append(out, "  %s  %s %3.0f%%  (%llu)\n", d.day.c_str(), bar(percent(d.first_try, d.asked)).c_str(),
             percent(d.first_try, d.asked), static_cast<unsigned long long>(d.asked));
    }
  }
  out += "\nFocus boxes (uda --focus asks box 1 most, box 5 least)\n";
  for (const FocusBox& b : boxes) {
    append(out, "  %-9s %-34s box %d\n", b.exercise.c_str(), b.item.c_str(), b.box);
  }
}

// A CSV field, quoted when it holds a comma or a quote.
std::string csv_field(const std::string& text) {
  // A line break calls for quotes as well, since it would otherwise end the row. Quotes inside the
  // text are doubled: a"b becomes "a""b".
  if (text.find_first_of(",\"\n") == std::string::npos) return text;
  std::string out = "\"";
  for (char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

// One table: a section column says which part of the report a row is.
void csv_report(const StatsTally& tally, const std::vector<FocusBox>& boxes, std::string& out) {
  // There are eleven columns, so each row format below needs ten separators outside its quoted
  // fields; a column that does not apply is left empty. Adding a column means changing the heading
  // and all five formats together.
  out += "section,exercise,item,heard_as,day,asked,right_first_time_pct,retries_per_question,"
         "median_ms,times,box\n";
  for (const ItemFigures* item : tally.items()) {
    append(out, "item,%s,%s,,,%llu,%.1f,%.2f,%u,,\n", item->exercise.c_str(),
           csv_field(item->item).c_str(), static_cast<unsigned long long>(item->asked),
           percent(item->first_try, item->asked), per(item->retries, item->asked),
           item->times.median_ms());
  }
  for (const ItemFigures* item : tally.most_missed(MISSED_SHOWN)) {
    // The times column holds the number of misses in these rows, beside the number of times asked.
    append(out, "missed,%s,%s,,,%llu,,,,%llu,\n", item->exercise.c_str(),
           csv_field(item->item).c_str(), static_cast<unsigned long long>(item->asked),
           static_cast<unsigned long long>(item->missed()));
  }
  for (const Confusion& c : tally.confusions(CONFUSIONS_SHOWN)) {
    // Here the item column holds the interval asked and heard_as the one answered.
    append(out, "confusion,%s,%s,%s,,,,,,%llu,\n", c.exercise.c_str(), csv_field(c.asked).c_str(),
           csv_field(c.heard).c_str(), static_cast<unsigned long long>(c.times));
  }
  for (const DayFigures& d : tally.days()) {
    append(out, "day,,,,%s,%llu,%.1f,,,,\n", d.day.c_str(), static_cast<unsigned long long>(d.asked),
           percent(d.first_try, d.asked));
  }
  for (const FocusBox& b : boxes) {
    append(out, "box,%s,%s,,,,,,,,%d\n", b.exercise.c_str(), csv_field(b.item).c_str(), b.box);
  }
}

// The part shared by the exercise and item entries. The scales of 10 and 100 round to one and two
// decimals, as the table prints them: 1 of 3 becomes 33.3. The median is not included, because the
// exercise totals carry no answer times.
ordered figures_json(const ItemFigures& f) {
  return ordered{{"asked", f.asked},
                 {"first_try", f.first_try},
                 {"right_first_time_pct", rounded(percent(f.first_try, f.asked), 10)},
                 {"retries", f.retries},
                 {"retries_per_question", rounded(per(f.retries, f.asked), 100)},
                 {"right", f.right},
                 {"gave_up", f.gave_up},
                 {"left", f.left}};
}

void json_report(const StatsTally& tally, const std::vector<FocusBox>& boxes, uint64_t skipped,
                 std::string& out) {
  ordered report;
  report["questions"] = tally.questions();
  report["skipped_lines"] = skipped;
  ordered exercises = ordered::array();
  for (const ItemFigures& e : tally.exercises()) {
    ordered entry{{"exercise", e.exercise}};
    // update adds the figures after the keys already there, so the names come first in the output.
    entry.update(figures_json(e));
    exercises.push_back(std::move(entry));
  }
  report["exercises"] = std::move(exercises);
  ordered items = ordered::array();
  for (const ItemFigures* item : tally.items()) {
    ordered entry{{"exercise", item->exercise}, {"item", item->item}};
    entry.update(figures_json(*item));
    // Added for items alone; StatsTally::exercises sums the counters but leaves its times empty.
    entry["median_ms"] = item->times.median_ms();
    items.push_back(std::move(entry));
  }
  report["items"] = std::move(items);
  ordered missed = ordered::array();
  for (const ItemFigures* item : tally.most_missed(MISSED_SHOWN)) {
    missed.push_back(ordered{{"exercise", item->exercise}, {"item", item->item},
                             {"asked", item->asked}, {"missed", item->missed()}});
  }
  report["most_missed"] = std::move(missed);
  ordered confusions = ordered::array();
  for (const Confusion& c : tally.confusions(CONFUSIONS_SHOWN)) {
    confusions.push_back(ordered{{"exercise", c.exercise}, {"asked", c.asked}, {"heard", c.heard},
                                 {"times", c.times}});
  }
  report["confusions"] = std::move(confusions);
  ordered days = ordered::array();
  for (const DayFigures& d : tally.days()) {
    days.push_back(ordered{{"day", d.day},
                           {"asked", d.asked},
                           {"first_try", d.first_try},
                           {"right_first_time_pct", rounded(percent(d.first_try, d.asked), 10)}});
  }
  report["days"] = std::move(days);
  ordered box_list = ordered::array();
  for (const FocusBox& b : boxes) {
    box_list.push_back(ordered{{"exercise", b.exercise}, {"item", b.item}, {"box", b.box}});
  }
  report["focus_boxes"] = std::move(box_list);
  // The replace handler puts a substitute character in place of bytes that are not valid UTF-8;
  // with the default handler dump would throw on an odd name from the results file.
  out += report.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

}  // namespace

int stats_command(const std::vector<std::string>& args, const std::string& path,
                  const std::string& today, std::string& out, std::string& err) {
  // Help is looked for before anything is checked or opened, so it is answered with 0 even beside
  // a bad option.
  for (const std::string& a : args) {
    if (a == "--help" || a == "-h") {
      out += STATS_USAGE;
      return 0;
    }
  }
  Options options;
  if (!read_options(args, today, options, err)) {
    err += STATS_USAGE;
    return 2;
  }
  // An empty path means that recording is switched off, which counts as success and not as a read
  // error.
  if (path.empty()) {
    out += "no results yet (the results file is switched off: UDA_RESULTS=none)\n";
    return 0;
  }
  ResultsReader reader;
  std::string error;
  const ResultsReader::Opened opened = reader.open(path, error);
  if (opened == ResultsReader::Opened::FAILED) {
    err += "uda stats: " + error + "\n";
    return 1;
  }
  StatsTally tally(options.filter, today);
  FocusBoxes boxes;
  ResultRecord record;
  // A result other than OK or FAILED skips the loop and leaves the tally empty, which ends in "no
  // results yet" below.
  while (opened == ResultsReader::Opened::OK && reader.next(record)) {
    tally.add(record);
    // The boxes take each record read, while the tally applies the filters itself. That is why
    // --since narrows the figures but not the boxes.
    boxes.add(record);
  }
  // Asked after the loop, because next returning false does not by itself tell the end of the file
  // from an error. Nothing has been written to out yet, so a failed read leaves no partial report.
  if (reader.failed()) {
    err += "uda stats: " + path + ": read error\n";
    return 1;
  }
  // Adds the lines the reader passed over to the records the tally refused. Records left out by a
  // filter are in neither count.
  const uint64_t skipped = reader.skipped() + tally.unknown();
  if (skipped > 0) {
    // Goes to err so that CSV and JSON on standard output stay readable by programs.
    append(err, "uda stats: skipped %llu line%s that %s not a result\n",
           static_cast<unsigned long long>(skipped), skipped == 1 ? "" : "s",
           skipped == 1 ? "is" : "are");
  }
  // Nothing to show: said in words on the table's output, beside the
  // (empty) report of the machine formats so their readers still get one.
  if (tally.questions() == 0) {
    // The table stops here, without its headings or focus boxes; CSV and JSON carry on and still
    // list the boxes.
    if (options.format == Format::TABLE) {
      out += "no results yet\n";
      return 0;
    }
    err += "no results yet\n";
  }
  const std::vector<FocusBox> listed = focus_boxes(boxes, options.filter, today);
  switch (options.format) {
    case Format::TABLE: table_report(tally, listed, out); break;
    case Format::CSV: csv_report(tally, listed, out); break;
    case Format::JSON: json_report(tally, listed, skipped, out); break;
  }
  return 0;
}

int stats_main(int argc, char** argv) {
  // Skips argv[0], and copes with an argc of 0 by making an empty list.
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  std::string out, err;
  const int code = stats_command(args, results_file_path(), host_today(), out, err);
  std::fputs(out.c_str(), stdout);
  std::fputs(err.c_str(), stderr);
  return code;
}
