// The learner's Leitner boxes, one per (exercise, item), moved by the
// questions of the results file: an item answered right first time goes up
// a box (to 5 at most), one answered wrong or given up goes back to box 1.
// An item never asked is in box 1, and an item not asked for a week drifts
// a box down for each whole week. Focus mode draws the next item with the
// weight of its box: 16, 8, 4, 2, 1 for boxes 1 to 5.
//
// Items are those of the results file; a random-notes question moves the
// box of each note's degree ("degree 3", or chromatic "G#3") by how that
// note was answered.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>

#include "log/result_record.h"

constexpr int FOCUS_BOXES = 5;
constexpr int64_t FOCUS_DRIFT_SECONDS = 7 * 24 * 3600;  // a box down a week

// 16, 8, 4, 2, 1 for boxes 1..5.
int focus_weight(int box);
// Seconds since 1970 (UTC) of an ISO 8601 time with offset
// ("2026-12-24T14:03:07+01:00"); -1 when the text is not one.
int64_t utc_seconds(const std::string& time);

class FocusBoxes {
 public:
  using Key = std::pair<std::string, std::string>;  // exercise, item
  struct Entry {
    int box = 1;
    int64_t asked = 0;  // UTC seconds of the last answer that moved it
  };

  // Moves the boxes of the record's items; false when the record names no
  // item of its exercise (another version's or a hand-edited line) or has
  // no readable time, and then nothing moves.
  bool add(const ResultRecord& record);
  // The item's box at now (UTC seconds), drift included.
  int box(const std::string& exercise, const std::string& item, int64_t now) const;
  const std::map<Key, Entry>& entries() const { return entries_; }
  // Puts an entry as read back from a saved state.
  void put(const Key& key, Entry entry) { entries_[key] = entry; }
  void clear() { entries_.clear(); }

 private:
  void move(const std::string& exercise, const std::string& item, bool right, int64_t when);
  std::map<Key, Entry> entries_;
};
