// The focus draw: weights from the boxes, keys as the item allows.
#include "exercises/focus.h"

#include <vector>

#include "exercises/piano.h"
#include "exercises/question_record.h"
#include "log/focus_state.h"
#include "log/result_items.h"
#include "log/results.h"
#include "platform/host.h"
#include "platform/load_state.h"

namespace {

bool enabled = false;
bool loaded = false;
FocusBoxes boxes;

// The machine's time now in UTC seconds, as the results file stamps it.
int64_t utc_now() { return pc::local_seconds() - pc::host_utc_offset_seconds(); }

void focus_state_reset() {
  enabled = loaded = false;
  boxes.clear();
}
const pc::LoadStateReset load_state_reset(focus_state_reset);

}  // namespace

void focus_enable() { enabled = true; }
bool focus_enabled() { return enabled; }

void focus_start() {
  if (!enabled || loaded) return;
  focus_boxes_load(results_file_path(), boxes);
  loaded = true;
}

int focus_draw(ExerciseKind exercise, int count, const std::function<std::string(int)>& item) {
  const std::string name = exercise_name(exercise);
  const int64_t now = utc_now();
  std::vector<int> weights(static_cast<size_t>(count));
  int total = 0;
  for (int i = 0; i < count; ++i) {
    weights[static_cast<size_t>(i)] = focus_weight(boxes.box(name, item(i), now));
    total += weights[static_cast<size_t>(i)];
  }
  // Two draws of the 15-bit generator make the share of each weight exact
  // enough for any total the exercises have.
  int r = static_cast<int>(((static_cast<uint32_t>(random_next()) << 15) | random_next()) %
                           static_cast<uint32_t>(total));
  for (int i = 0; i < count; ++i) {
    r -= weights[static_cast<size_t>(i)];
    if (r < 0) return i;
  }
  return count - 1;
}

void focus_interval_pair(bool melodic, int width, int& first, int& second) {
  const int sizes = width < 1 ? 1 : width;
  // Melodic: item 2s-2 is size s up, 2s-1 size s down; harmonic: item s-1.
  const int count = melodic ? 2 * sizes : sizes;
  const int drawn = focus_draw(melodic ? ExerciseKind::MELODIC : ExerciseKind::HARMONIC, count, [&](int i) {
    return melodic ? interval_item(i % 2 == 0 ? i / 2 + 1 : -(i / 2 + 1), true) : interval_item(i + 1, false);
  });
  const int size = melodic ? drawn / 2 + 1 : drawn + 1;
  const bool up_allowed = !melodic || drawn % 2 == 0;
  const bool down_allowed = !melodic || drawn % 2 == 1;
  // A first key in the lower half rises to the second; in the upper half it falls.
  std::vector<int> keys;
  for (int k = LOWEST_KEY; k <= HIGHEST_KEY; ++k) {
    const bool up = k <= 12 && k + size <= HIGHEST_KEY;
    const bool down = k > 12 && k - size >= LOWEST_KEY;
    if ((up && up_allowed) || (down && down_allowed)) keys.push_back(k);
  }
  first = pick_key_from(keys.data(), static_cast<int>(keys.size()));
  second = first > 12 ? first - size : first + size;
}

void focus_note(const ResultRecord& record) {
  if (!enabled) return;
  if (!record.time.empty()) {
    boxes.add(record);
    return;
  }
  // Without a results file the record was never stamped: it happened now.
  ResultRecord stamped = record;
  stamped.time = local_time_stamp();
  boxes.add(stamped);
}
