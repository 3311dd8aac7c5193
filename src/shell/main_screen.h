// The main screen: the outer frame and title, the menu box with its ten
// mouse-sensitive items, and the status box with the MIDI and log settings.
#pragma once

#include <cstdint>

#include "tui/input.h"

constexpr int MAIN_MENU_ITEM_COUNT = 10;

// One hot spot per command, in command order (item i gives command i + 1).
extern HotSpot main_menu_items[MAIN_MENU_ITEM_COUNT];

// The status box's inside, where a click opens the main options.
constexpr int16_t STATUS_TOP = 19, STATUS_LEFT = 3, STATUS_BOTTOM = 21, STATUS_RIGHT = 76;

// Draws the whole main screen, ending with the status values.
void draw_main_screen();
// Draws the ten items in menu_attr.
void draw_menu_items();
// Writes the five values of the status box (not the labels).
void draw_status_values();
