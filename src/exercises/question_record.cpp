// One results record a question.
#include "exercises/question_record.h"

#include "exercises/focus.h"
#include "exercises/piano.h"
#include "log/result_items.h"
#include "log/results.h"
#include "platform/load_state.h"

namespace {

ResultRecord record;
// True from record_begin to record_end, so a question is written at most once.
bool open = false;

// The item of q: the interval of its two notes, the chord type drawn, or
// the group's size and scale.
void describe_item(const Question& q, ResultRecord& r) {
  switch (q.exercise) {
    case ExerciseKind::MELODIC:
    case ExerciseKind::HARMONIC:
      r.kind = ItemKind::INTERVAL;
      // Signed: keys 8 then 13 give 5, keys 13 then 8 give -5.
      r.interval = q.notes[1] - q.notes[0];
      r.item = interval_item(r.interval, q.exercise == ExerciseKind::MELODIC);
      break;
    case ExerciseKind::THREE_NOTE:
    case ExerciseKind::FOUR_NOTE:
      r.kind = ItemKind::CHORD;
      // A question without a chord, or a chord without a name, is recorded with an empty name;
      // without a chord the inversion is 0.
      r.chord = q.chord != nullptr && q.chord->kind != nullptr ? q.chord->kind : "";
      r.inversion = q.chord != nullptr ? q.chord->inversion : 0;
      r.item = chord_item(r.chord, r.inversion);
      break;
    case ExerciseKind::RANDOM:
      r.kind = ItemKind::GROUP;
      r.size = q.count;
      r.scale = q.chromatic ? "chromatic" : "diatonic";
      r.item = group_item(q.count, q.chromatic);
      // Only the first count entries belong to this group; the array has room for nine.
      r.degrees.assign(q.degrees, q.degrees + q.count);
      break;
  }
}

// Drops a question in progress without writing it; a later record_end then does nothing until a
// new record begins.
void record_state_reset() {
  record = ResultRecord{};
  open = false;
}
const pc::LoadStateReset load_state_reset(record_state_reset);

}  // namespace

const char* exercise_name(ExerciseKind kind) {
  switch (kind) {
    case ExerciseKind::MELODIC: return "melodic";
    case ExerciseKind::HARMONIC: return "harmonic";
    case ExerciseKind::THREE_NOTE: return "triad";
    case ExerciseKind::FOUR_NOTE: return "seventh";
    case ExerciseKind::RANDOM: return "random";
  }
  return "";
}

// Starts from an empty record, so answers and counters of the previous question cannot carry over.
void record_begin(const Question& q) {
  record = ResultRecord{};
  record.exercise = exercise_name(q.exercise);
  describe_item(q, record);
  // Keys become MIDI notes here: key 1 is stored as 53, key 25 as 77.
  for (int i = 0; i < q.count; ++i) record.notes.push_back(q.notes[i] + KEY_NOTE_OFFSET);
  record.seed = exercise_seed();
  record.focus = focus_enabled();
  open = true;
}

void record_answer(int key, bool right, uint64_t ms, int position) {
  // Times beyond 32 bits, about 49.7 days, are held at the maximum instead of wrapping round to a
  // small value.
  const uint32_t shown = ms > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(ms);
  record.answers.push_back({key + KEY_NOTE_OFFSET, right, shown, position});
}

void record_retry() { ++record.retries; }
void record_repeat() { ++record.repeats; }
void record_help() { record.help = true; }

// Closes the record before writing it, so a second call for the same question returns at once.
void record_end(QuestionResult result) {
  if (!open) return;
  open = false;
  record.result = result;
  bool wrong = false;
  for (const ResultAnswer& a : record.answers) wrong = wrong || !a.right;
  // True only if the question ended right with no wrong answer on the way. Wrong, YES, then right
  // gives false, while repeats and help do not count against it.
  record.first_try = result == QuestionResult::RIGHT && !wrong;
  results_write(record);
  focus_note(record);
}
