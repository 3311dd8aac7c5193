// Leitner boxes from the results file's records.
#include "log/focus_boxes.h"

#include <cstdlib>

#include "log/result_items.h"

namespace {

// The digits of text from at, count of them; -1 when one is not a digit.
int digits(const std::string& text, size_t at, size_t count) {
  // Checked before the loop, so that no index in it can pass the end of the text.
  if (at + count > text.size()) return -1;
  int value = 0;
  for (size_t i = at; i < at + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return -1;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

// Days from 1970-01-01 to the date (proleptic Gregorian calendar).
int64_t days_from_civil(int64_t y, int m, int d) {
  // Years are counted from March, which puts the leap day last; January and February belong to the
  // year before.
  y -= m <= 2 ? 1 : 0;
  // Rounds down for negative years too: y = -1 gives (-1 - 399) / 400 = -1, where plain division
  // would give 0.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  // Day of the March-based year, from 0: 1 March gives 0, 1 January (1530 + 2) / 5 = 306.
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // A 400-year era has 146097 days. For 1970-01-01, era 4 and doe 135080 make 719468, so the
  // result is 0.
  return era * 146097 + doe - 719468;
}

bool is_interval_exercise(const std::string& e) { return e == "melodic" || e == "harmonic"; }
bool is_chord_exercise(const std::string& e) { return e == "triad" || e == "seventh"; }

}  // namespace

// Each box halves the weight. The box must be at least 1, since a negative shift is undefined.
int focus_weight(int box) { return 16 >> (box - 1); }

int64_t utc_seconds(const std::string& time) {
  // YYYY-MM-DDTHH:MM:SS+hh:mm
  if (time.size() != 25 || time[4] != '-' || time[7] != '-' || time[10] != 'T' || time[13] != ':' ||
      time[16] != ':' || (time[19] != '+' && time[19] != '-') || time[22] != ':') {
    return -1;
  }
  const int year = digits(time, 0, 4), month = digits(time, 5, 2), day = digits(time, 8, 2);
  const int hour = digits(time, 11, 2), minute = digits(time, 14, 2), second = digits(time, 17, 2);
  const int off_h = digits(time, 20, 2), off_m = digits(time, 23, 2);
  // A field with a non-digit came back as -1 and fails here as well. Second 60 is let through for
  // leap seconds.
  if (year < 0 || month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 || hour > 23 ||
      minute < 0 || minute > 59 || second < 0 || second > 60 || off_h < 0 || off_m < 0) {
    return -1;
  }
  // Local time is ahead of UTC for a plus sign, so the offset is subtracted: 14:03 at +01:00 is
  // 13:03 UTC.
  const int64_t offset = (off_h * 3600 + off_m * 60) * (time[19] == '-' ? -1 : 1);
  return days_from_civil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second - offset;
}

int FocusBoxes::box(const std::string& exercise, const std::string& item, int64_t now) const {
  const auto it = entries_.find({exercise, item});
  if (it == entries_.end()) return 1;
  const int64_t weeks = now > it->second.asked ? (now - it->second.asked) / FOCUS_DRIFT_SECONDS : 0;
  // Box 4 asked two whole weeks ago gives 2; from three weeks on it gives 1. Comparing before the
  // cast keeps a huge week count out of the int.
  return weeks >= it->second.box - 1 ? 1 : it->second.box - static_cast<int>(weeks);
}

void FocusBoxes::move(const std::string& exercise, const std::string& item, bool right, int64_t when) {
  // The drift must be worked out before asked changes below. Box 4 answered right after two weeks
  // counts as 2 and is stored as 3.
  const int now_in = box(exercise, item, when);
  Entry& e = entries_[{exercise, item}];
  e.box = right ? (now_in < FOCUS_BOXES ? now_in + 1 : FOCUS_BOXES) : 1;
  // A record older than the last one does not set the clock back.
  if (when > e.asked) e.asked = when;
}

bool FocusBoxes::add(const ResultRecord& r) {
  const int64_t when = utc_seconds(r.time);
  if (when < 0) return false;
  bool wrong = r.result == QuestionResult::GAVE_UP;
  for (const ResultAnswer& a : r.answers) wrong = wrong || !a.right;
  switch (r.kind) {
    case ItemKind::INTERVAL:
      // The item text is built again from the interval and must match, so a record that
      // contradicts itself moves nothing.
      if (!is_interval_exercise(r.exercise) || r.item != interval_item(r.interval, r.exercise == "melodic")) {
        return false;
      }
      break;
    case ItemKind::CHORD:
      if (!is_chord_exercise(r.exercise) || r.item != chord_item(r.chord, r.inversion)) return false;
      break;
    case ItemKind::GROUP: {
      const bool chromatic = r.scale == "chromatic";
      if (r.exercise != "random" || (!chromatic && r.scale != "diatonic") ||
          r.degrees.size() != r.notes.size()) {
        return false;
      }
      // Each note answered moves its degree: wrong when any answer to it was.
      for (size_t i = 0; i < r.degrees.size(); ++i) {
        bool answered = false, missed = false;
        for (const ResultAnswer& a : r.answers) {
          if (a.position != static_cast<int>(i)) continue;
          answered = true;
          missed = missed || !a.right;
        }
        if (answered) move(r.exercise, degree_item(r.degrees[i], chromatic), !missed, when);
      }
      return true;
    }
  }
  // A question left with ESC before any wrong answer tells nothing.
  if (r.first_try || wrong) move(r.exercise, r.item, r.first_try, when);
  return true;
}
