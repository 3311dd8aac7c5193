// The figures of `uda stats`, gathered one record at a time from the results
// file: per exercise and item the questions asked, right first time, retries
// and the median answer time; the items most often missed; the commonest
// confusions of wrong answers; and accuracy per day. Memory depends on the
// number of distinct items (bounded), never on the number of records.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "log/result_record.h"

// The five exercises as the results file names them, in menu order.
extern const char* const EXERCISE_NAMES[5];
// Index into EXERCISE_NAMES, or -1.
int exercise_index(const std::string& name);

// Answer times in buckets: 10 ms wide below 10 s, 100 ms wide below 130 s,
// then one bucket for anything longer.
class AnswerTimes {
 public:
  void add(uint32_t ms);
  uint64_t count() const { return count_; }
  // The middle of the bucket holding the median; 0 when empty.
  uint32_t median_ms() const;

 private:
  static constexpr int FINE = 1000, COARSE = 1200;
  std::array<uint32_t, FINE + COARSE + 1> buckets_{};
  uint64_t count_ = 0;
};

struct ItemFigures {
  std::string exercise, item;
  std::string chord;  // chords sort by kind, then inversion
  int order = 0;      // sorts items within an exercise: by interval, inversion, size
  uint64_t asked = 0, first_try = 0, retries = 0, right = 0, gave_up = 0, left = 0;
  AnswerTimes times;
  uint64_t missed() const { return asked - first_try; }
};

struct Confusion {
  std::string exercise, asked, heard;
  uint64_t times = 0;
};

struct DayFigures {
  std::string day;  // YYYY-MM-DD
  uint64_t asked = 0, first_try = 0;
};

// Which records count: on or after since_day ("" for all), of one exercise
// ("" for all).
struct StatsFilter {
  std::string since_day;
  std::string exercise;
};

class StatsTally {
 public:
  static constexpr size_t MAX_ITEMS = 4096;  // distinct (exercise, item) kept
  static constexpr size_t DAYS = 14;

  StatsTally(StatsFilter filter, const std::string& today);
  void add(const ResultRecord& record);

  uint64_t questions() const { return questions_; }
  // Records of an unknown exercise, or beyond MAX_ITEMS distinct items.
  uint64_t unknown() const { return unknown_; }
  // Items by exercise, then by their order.
  std::vector<const ItemFigures*> items() const;
  // The totals of each exercise that has records, in menu order.
  std::vector<ItemFigures> exercises() const;
  // Up to count items most often missed (not right first time), most first.
  std::vector<const ItemFigures*> most_missed(size_t count) const;
  // Up to count confusions, commonest first.
  std::vector<Confusion> confusions(size_t count) const;
  // The last DAYS days, oldest first, ending today.
  std::vector<DayFigures> days() const;

 private:
  StatsFilter filter_;
  std::vector<std::string> day_names_;  // the last DAYS days, oldest first
  std::vector<DayFigures> days_;
  std::vector<ItemFigures> items_;
  std::unordered_map<std::string, size_t> item_index_;
  std::map<std::array<std::string, 3>, uint64_t> confusions_;
  uint64_t questions_ = 0, unknown_ = 0;
};

// Calendar arithmetic on YYYY-MM-DD days: the day count days before day
// ("" when day is not a date).
std::string day_before(const std::string& day, int count);
// Today on the host's calendar.
std::string host_today();
