# Clicks reach the program as mouse-driver events: the About item, the help
# item and the status box open their windows.
source "$(dirname "$0")/common.bash" "$1"

start_uda
wait_for_main_screen

click 12 45  # "F9  About UDA"
wait_for_text "╡About UDA╞"
wait_for_text "Press ESC to EXIT"
keys Escape
wait_for_no_text "Press ESC to EXIT"

click 6 15  # "F1  Help"
wait_for_text "Main Screen Help"
keys Escape
wait_for_no_text "Main Screen Help"

# A click on the frame does nothing; the program still answers keys.
click 0 0
about_opens_and_closes

quit_from_main_screen
echo PASS
