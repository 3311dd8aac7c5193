// Saving and restoring screen rectangles: the window protocol's base.
#pragma once

#include <cstdint>

// Values of the caller-owned save state byte.
constexpr uint8_t SAVE_AND_CLEAR = 0;    // next call saves and clears (then 1)
constexpr uint8_t SAVED_CLEARED = 1;     // next call restores (then 0)
constexpr uint8_t SAVE_ONLY = 0xFE;      // next call saves, screen unchanged (then 0xFF)
constexpr uint8_t SAVED_ONLY = 0xFF;     // next call restores (then 0xFE)

// Bytes a save buffer needs for a rectangle of rows x columns cells.
constexpr int save_buffer_size(int rows, int columns) { return rows * columns * 2; }

// Saves (and with state 0 clears in attr) or restores the rectangle by *state;
// buffer holds the cells row by row as (character, attribute) bytes.
void screen_save_area(int16_t attr, int16_t top, int16_t left, int16_t bottom, int16_t right,
                      uint8_t* state, uint8_t* buffer);
