// The score screen: the last run of each exercise and its settings.
#pragma once

// Draws the whole screen, waits for a key or a click, then returns; the
// caller redraws what it needs.
void show_score_screen();
