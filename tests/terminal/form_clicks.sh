# Clicks in a form, as a quick hand makes them: a press where no field is,
# then its release and the next press on a field arriving together. The
# second press must reach its field (here it puts the file name's cursor
# where it was clicked).
source "$(dirname "$0")/common.bash" "$1"

sgr() { printf '\e[<0;%d;%d%s' $(($2 + 1)) $(($1 + 1)) "$3"; }

start_uda
wait_for_main_screen

keys F8
wait_for_text "╡MAIN OPTIONS╞"
until_true "$TIMEOUT" program_idle || fail "the form never waits for input"

bytes "$(sgr 16 40 M)"  # a blank cell of the window
until_true "$TIMEOUT" program_idle || fail "no wait while the button is down"
bytes "$(sgr 16 40 m)$(sgr 17 20 M)"  # let go, and press on the file name
until_true "$TIMEOUT" program_idle || fail "no wait after the second press"
bytes "$(sgr 17 20 m)"

cursor_on_click() { flag_is cursor_y 17 && flag_is cursor_x 20; }
until_true "$TIMEOUT" cursor_on_click ||
  fail "the cursor is at row $(flag cursor_y), column $(flag cursor_x), not on the click (17, 20)"
keys X
wait_for_text "Filename: UDA.LXG"

keys Escape
wait_for_text "LOG: OFF       FILENAME: UDA.LOG"
quit_from_main_screen
echo PASS
