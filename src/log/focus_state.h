// The focus boxes of a results file, kept up to date in a small state file
// beside it (the results file's path + ".focus") so that a start reads only
// the lines appended since the last one. The state names where in the
// results file it was taken and a fingerprint of the bytes before that
// point; when it is missing, unreadable, from another version, or the
// results file no longer matches it (shortened, replaced), the boxes are
// built again from the whole results file. Nothing here is ever reported:
// without a usable file every item is in box 1.
//
//   {"v":1,"results_end":123456,"mark":"9f1c0a2b33d4e5f6"}
//   ["melodic","m6 up",1,1766580187]
//   ...   (exercise, item, box, UTC seconds last asked)
#pragma once

#include <string>

#include "log/focus_boxes.h"

std::string focus_state_path(const std::string& results_path);
// The boxes of the results file at results_path ("" for none: empty). The
// state file is written again when lines were read from the results file.
void focus_boxes_load(const std::string& results_path, FocusBoxes& boxes);
