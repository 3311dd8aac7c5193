# The same keys work under each terminal type: the decoder does not depend
# on terminfo for input. A type terminfo does not know, or one that cannot
# place the cursor, is driven as an xterm.
source "$(dirname "$0")/common.bash" "$1"

for term in xterm-256color tmux-256color screen-256color no-such-terminal dumb; do
  rm -f "$WORK/exit"
  start_uda TERM=$term
  wait_for_main_screen
  keys F1
  wait_for_text "Main Screen Help"
  keys Escape
  wait_for_no_text "Main Screen Help"
  about_opens_and_closes
  # Keys the main screen does not use are taken and do nothing.
  keys Home End C-Left a Tab BTab
  keys F1
  wait_for_text "Main Screen Help"
  keys Escape
  wait_for_no_text "Main Screen Help"
  quit_from_main_screen
  t kill-server
  echo "ok $term"
done
echo PASS
