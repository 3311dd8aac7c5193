# Every way out gives the terminal back: SIGTERM, SIGHUP and a crash signal;
# SIGINT and Ctrl-C do not end the program.
source "$(dirname "$0")/common.bash" "$1"

run_until_signal() {  # SIGNAL EXPECTED_CODES...
  local sig=$1
  shift
  rm -f "$WORK/exit"
  start_uda
  wait_for_main_screen
  wait_for_flag alternate_on 1
  local pid
  pid=$(uda_pid) || fail "no program process"
  kill -"$sig" "$pid"
  until_true "$TIMEOUT" exited || fail "SIG$sig did not end the program"
  local code
  code=$(exit_code)
  local ok=no c
  for c in "$@"; do [ "$code" = "$c" ] && ok=yes; done
  [ $ok = yes ] || fail "SIG$sig: exit code $code, expected one of $*"
  assert_restored
  t kill-server
  echo "ok SIG$sig ($code)"
}

# SIGINT from outside and the Ctrl-C key go to the break handlers.
start_uda
wait_for_main_screen
kill -INT "$(uda_pid)"
keys C-c
about_opens_and_closes
quit_from_main_screen
t kill-server
echo "ok SIGINT and Ctrl-C"

run_until_signal TERM 143
run_until_signal HUP 129
# A crash: the default action (139), or a sanitizer's report (exit 1).
run_until_signal SEGV 139 1
echo PASS
