// The results record of the question being asked: begun with the question,
// each answer noted as it is judged, and written to the results file when
// the question ends (answered, given up, or left with ESC).
#pragma once

#include <cstdint>

#include "exercises/question.h"
#include "log/result_record.h"

// The exercise as the results file names it: melodic, harmonic, triad,
// seventh, random.
const char* exercise_name(ExerciseKind kind);
// A new record for q: its exercise, item and MIDI notes, the run's seed.
void record_begin(const Question& q);
// The key chosen for note position of the question, right or not, ms after
// it was asked.
void record_answer(int key, bool right, uint64_t ms, int position);
void record_retry();   // YES to the retry question
void record_repeat();  // SPACE
void record_help();    // F1
// Writes the record with its result; nothing when no question is open.
void record_end(QuestionResult result);
