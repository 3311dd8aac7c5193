// The figures of an exercise run as the exercise screen, the score screen and
// the session log show them, computed in one place so that they agree to the
// last digit: the share of right answers in per cent, and retries per try.
#pragma once

inline double score_percentage(int right, int tries) { return 100.0 * right / tries; }
inline double retry_average(int retries, int tries) { return static_cast<double>(retries) / tries; }
