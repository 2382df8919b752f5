# Starting and stopping the stand-in CAD host (korvelin-host.exe) for the tests under Wine.
# Sourced by test-windows.sh, after WINEPREFIX and the rest of the Wine environment are set.
#
#   standin_start EXE LOG   starts the host in the background, its output to LOG, and waits
#                           (up to 30 s) until it is announced in the running object table;
#                           fails when it ends or does not get there
#   standin_stop EXE        asks it to quit (`korvelin-host /quit`) and waits (up to 20 s) for
#                           it to end; ends it when it does not, and then prints what
#                           `/quit` said
# standin_status: the exit status of the host that ended (124 when its 300 s bound ended it).
standin_pid=
standin_status=

standin_start() {
  local exe=$1 log=$2
  : >"$log"
  timeout 300 wine "$exe" >"$log" 2>&1 &
  standin_pid=$!
  for _ in $(seq 1 300); do
    if grep -q '^korvelin-host: running' "$log"; then return 0; fi
    if ! kill -0 "$standin_pid" 2>/dev/null; then break; fi
    sleep 0.1
  done
  echo "     the stand-in host did not start:"
  sed 's/^/     /' "$log"
  standin_stop "$exe" >/dev/null 2>&1 || true
  return 1
}

standin_stop() {
  local exe=$1
  [ -n "$standin_pid" ] || return 0
  # A host that has to be ended leaves no status, whatever an earlier host left here.
  standin_status=
  local said
  said=$(timeout 20 wine "$exe" /quit 2>&1) || said="$said (exit status $?)"
  for _ in $(seq 1 200); do
    if ! kill -0 "$standin_pid" 2>/dev/null; then
      standin_status=0
      wait "$standin_pid" 2>/dev/null || standin_status=$?
      standin_pid=
      return 0
    fi
    sleep 0.1
  done
  echo "     the stand-in host did not end within 20 s of \`/quit\`, which said: ${said:-nothing}"
  kill "$standin_pid" 2>/dev/null || true
  wait "$standin_pid" 2>/dev/null || true
  standin_pid=
  return 1
}
