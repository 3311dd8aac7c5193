// Focus mode (uda --focus, UDA_FOCUS=1): each question's item is drawn with
// the weight of its Leitner box (log/focus_boxes.h), learnt from the results
// file at the first run and from every question asked since, within what
// the option screen allows; the keys are then chosen as ever, uniformly
// where the item allows. Without it nothing here draws.
#pragma once

#include <functional>
#include <string>

#include "exercises/exercise.h"
#include "log/result_record.h"

void focus_enable();
bool focus_enabled();
// At the start of a run in focus mode: the boxes read from the results file
// the first time in a program run.
void focus_start();
// One of count items, item(i) naming the i-th as the results file does,
// drawn with the weights of their boxes in exercise.
int focus_draw(ExerciseKind exercise, int count, const std::function<std::string(int)>& item);
// The keys of an interval question of at most width semitones (melodic:
// with its direction), the interval drawn by its box.
void focus_interval_pair(bool melodic, int width, int& first, int& second);
// The question just ended moves its boxes (nothing when focus mode is off).
void focus_note(const ResultRecord& record);
