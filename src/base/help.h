// The help viewer: shows one page of help_pages in its framed window until
// ESC or a click outside the page's list, then puts the screen back.
#pragma once

#include <cstdint>

// Shows page 0-23 and returns when the user closes it; the screen and the
// cursor are as before and no click is left pending. Other numbers show nothing.
void show_help(int16_t page);
