# A terminal smaller than 80 x 25 shows one line; keys typed then wait and
# act once the screen is back (ESC too), and at full size the screen is
# repainted.
source "$(dirname "$0")/common.bash" "$1"

start_uda
wait_for_main_screen

t resize-window -t "$SESSION" -x 70 -y 20
wait_for_text "UDA needs a terminal of 80 x 25; this one is 70 x 20."
wait_for_no_text "UDA Version"
send_and_wait_read F9
screen_lacks "╡About UDA╞" || fail "the program drew while the screen cannot be shown"

t resize-window -t "$SESSION" -x 100 -y 30
wait_for_text "╡About UDA╞"  # the key typed while too small, now
wait_for_no_text "needs a terminal"

t resize-window -t "$SESSION" -x 79 -y 25
wait_for_text "UDA needs a terminal of 80 x 25; this one is 79 x 25."
send_and_wait_read Escape
t resize-window -t "$SESSION" -x 100 -y 30
wait_for_text "« UDA Version 2.0 »"
wait_for_no_text "╡About UDA╞"  # closed by the ESC typed while too small

t resize-window -t "$SESSION" -x 80 -y 25
wait_for_text "« UDA Version 2.0 »"
about_opens_and_closes
quit_from_main_screen
echo PASS
