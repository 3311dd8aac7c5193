// Gathering the figures of `uda stats`.
#include "shell/stats_figures.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "log/result_items.h"

// The order matters: exercise_index returns the position here, and StatsTally::items sorts by it.
const char* const EXERCISE_NAMES[5] = {"melodic", "harmonic", "triad", "seventh", "random"};

int exercise_index(const std::string& name) {
  for (int i = 0; i < 5; ++i) {
    if (name == EXERCISE_NAMES[i]) return i;
  }
  return -1;
}

namespace {

// The order of an item within its exercise.
int item_order(const ResultRecord& r) {
  switch (r.kind) {
    case ItemKind::INTERVAL: return r.interval;
    case ItemKind::CHORD: return r.inversion;
    // Doubling the size leaves room for the scale: size 3 gives 6, or 7 when chromatic, and size 4
    // starts at 8. Groups of one size thus stay together.
    case ItemKind::GROUP: return r.size * 2 + (r.scale == "chromatic" ? 1 : 0);
  }
  return 0;
}

// A wrong answer as what was asked and what was heard: the step from the
// note before it in the question (harmonic intervals without direction).
// False for an answer to the first note, which has no note before it.
bool confusion_of(const ResultRecord& r, const ResultAnswer& a, std::string& asked,
                  std::string& heard) {
  const size_t p = static_cast<size_t>(a.position);
  // The position is tested for being below 1 before p is used, as a negative one would have turned
  // into a huge index.
  if (a.position < 1 || p >= r.notes.size()) return false;
  const bool direction = r.exercise != "harmonic";
  const int before = r.notes[p - 1];
  // Both steps start from the note that was really played before, not from the user's answer to
  // it. With notes 60 and 64 and the answer 65, the asked step is 4 and the heard one 5.
  asked = interval_item(r.notes[p] - before, direction);
  heard = interval_item(a.note - before, direction);
  return true;
}

}  // namespace

void AnswerTimes::add(uint32_t ms) {
  // 1234 ms goes to bucket 123, and 12345 ms to 1000 + 2345 / 100 = 1023. From 130000 ms on,
  // everything shares the last bucket, 2200.
  size_t bucket;
  if (ms < FINE * 10u) {
    bucket = ms / 10;
  } else if (ms < FINE * 10u + COARSE * 100u) {
    bucket = FINE + (ms - FINE * 10u) / 100;
  } else {
    bucket = FINE + COARSE;
  }
  ++buckets_[bucket];
  ++count_;
}

uint32_t AnswerTimes::median_ms() const {
  if (count_ == 0) return 0;
  // The rank of the lower median, counted from 1: the second of four times, the third of five.
  const uint64_t middle = (count_ + 1) / 2;
  uint64_t seen = 0;
  size_t bucket = 0;
  for (; bucket < buckets_.size(); ++bucket) {
    seen += buckets_[bucket];
    if (seen >= middle) break;
  }
  // Gives back the middle of the bucket: 123 becomes 1235 ms, and 1023 becomes 12350 ms by the
  // line below. The open last bucket reads as 130050 ms however long the answers were.
  if (bucket < FINE) return static_cast<uint32_t>(bucket * 10 + 5);
  return static_cast<uint32_t>(FINE * 10 + (bucket - FINE) * 100 + 50);
}

std::string day_before(const std::string& day, int count) {
  std::tm t{};
  char tail = 0;
  // The extra %c must find nothing: a fourth conversion would mean characters left over after the
  // day.
  if (day.size() != 10 || std::sscanf(day.c_str(), "%4d-%2d-%2d%c", &t.tm_year, &t.tm_mon,
                                      &t.tm_mday, &tail) != 3) {
    return "";
  }
  const int month = t.tm_mon;
  const int dom = t.tm_mday;
  // struct tm counts years from 1900 and months from 0.
  t.tm_year -= 1900;
  t.tm_mon -= 1;
  // Noon UTC, so that the arithmetic never meets a zone's change.
  t.tm_hour = 12;
  std::time_t at = ::timegm(&t);
  // timegm has rewritten t as a real date, so 31 February now reads as 3 March and its day no
  // longer matches. The month needs its own test, as month 13 would roll into January with the day
  // unchanged.
  if (month < 1 || month > 12 || dom < 1 || dom != t.tm_mday) return "";  // 2026-02-31
  at -= static_cast<std::time_t>(count) * 86400;
  std::tm back{};
  ::gmtime_r(&at, &back);
  char text[16];
  std::strftime(text, sizeof text, "%Y-%m-%d", &back);
  return text;
}

std::string host_today() {
  const std::time_t t = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&t, &local);
  char text[16];
  std::strftime(text, sizeof text, "%Y-%m-%d", &local);
  return text;
}

StatsTally::StatsTally(StatsFilter filter, const std::string& today) : filter_(std::move(filter)) {
  // Runs from 13 days back to 0, which puts the oldest day first and today last.
  for (int back = static_cast<int>(DAYS) - 1; back >= 0; --back) {
    days_.push_back(DayFigures{day_before(today, back), 0, 0});
  }
}

void StatsTally::add(const ResultRecord& r) {
  const std::string day = r.time.substr(0, 10);
  // Days written as YYYY-MM-DD sort as text in calendar order, so a plain string comparison is
  // enough. Both filters come before the unknown count, which therefore covers only records that
  // were asked for.
  if (!filter_.since_day.empty() && day < filter_.since_day) return;
  if (!filter_.exercise.empty() && r.exercise != filter_.exercise) return;
  if (exercise_index(r.exercise) < 0) {
    ++unknown_;
    return;
  }
  const std::string key = r.exercise + '\n' + r.item;
  auto found = item_index_.find(key);
  if (found == item_index_.end()) {
    // When the table is full, only new items are turned away; those already in it go on counting.
    if (items_.size() >= MAX_ITEMS) {
      ++unknown_;
      return;
    }
    // The index is stored, not a pointer, because items_ may move its elements as it grows. For
    // the same reason the pointers items() returns must not be kept across another add.
    found = item_index_.emplace(key, items_.size()).first;
    ItemFigures fresh;
    fresh.exercise = r.exercise;
    fresh.item = r.item;
    fresh.order = item_order(r);
    if (r.kind == ItemKind::CHORD) fresh.chord = r.chord;
    items_.push_back(std::move(fresh));
  }
  ++questions_;
  ItemFigures& item = items_[found->second];
  ++item.asked;
  item.first_try += r.first_try ? 1 : 0;
  // A negative count is taken as 0; cast to unsigned it would swamp the sum.
  item.retries += static_cast<uint64_t>(r.retries > 0 ? r.retries : 0);
  item.right += r.result == QuestionResult::RIGHT ? 1 : 0;
  item.gave_up += r.result == QuestionResult::GAVE_UP ? 1 : 0;
  item.left += r.result == QuestionResult::LEFT ? 1 : 0;
  for (const ResultAnswer& a : r.answers) {
    // Right and wrong answers both count towards the median time.
    item.times.add(a.ms);
    std::string asked, heard;
    if (!a.right && confusion_of(r, a, asked, heard) &&
        (confusions_.size() < MAX_ITEMS || confusions_.count({r.exercise, asked, heard}) != 0)) {
      ++confusions_[{r.exercise, asked, heard}];
    }
  }
  // A record older than the 14 days matches none of them, yet still counts in the item figures.
  for (DayFigures& d : days_) {
    if (d.day == day) {
      ++d.asked;
      d.first_try += r.first_try ? 1 : 0;
    }
  }
}

std::vector<const ItemFigures*> StatsTally::items() const {
  std::vector<const ItemFigures*> out;
  for (const ItemFigures& item : items_) out.push_back(&item);
  std::sort(out.begin(), out.end(), [](const ItemFigures* a, const ItemFigures* b) {
    const int ea = exercise_index(a->exercise), eb = exercise_index(b->exercise);
    if (ea != eb) return ea < eb;
    if (a->chord != b->chord) return a->chord < b->chord;
    if (a->order != b->order) return a->order < b->order;
    return a->item < b->item;
  });
  return out;
}

std::vector<ItemFigures> StatsTally::exercises() const {
  std::vector<ItemFigures> out;
  for (const char* name : EXERCISE_NAMES) {
    ItemFigures total;
    total.exercise = name;
    for (const ItemFigures& item : items_) {
      if (item.exercise != name) continue;
      total.asked += item.asked;
      total.first_try += item.first_try;
      total.retries += item.retries;
      total.right += item.right;
      total.gave_up += item.gave_up;
      total.left += item.left;
    }
    if (total.asked > 0) out.push_back(std::move(total));
  }
  return out;
}

std::vector<const ItemFigures*> StatsTally::most_missed(size_t count) const {
  std::vector<const ItemFigures*> out;
  for (const ItemFigures* item : items()) {
    if (item->missed() > 0) out.push_back(item);
  }
  // The stable sort leaves items with equal misses in the order of items(), so the cut at count
  // gives the same list each time.
  std::stable_sort(out.begin(), out.end(), [](const ItemFigures* a, const ItemFigures* b) {
    return a->missed() > b->missed();
  });
  if (out.size() > count) out.resize(count);
  return out;
}

std::vector<Confusion> StatsTally::confusions(size_t count) const {
  std::vector<Confusion> out;
  for (const auto& [key, times] : confusions_) out.push_back(Confusion{key[0], key[1], key[2], times});
  // Confusions with equal counts keep the map's order: by exercise, then asked, then heard, as
  // text.
  std::stable_sort(out.begin(), out.end(),
                   [](const Confusion& a, const Confusion& b) { return a.times > b.times; });
  if (out.size() > count) out.resize(count);
  return out;
}

std::vector<DayFigures> StatsTally::days() const { return days_; }
