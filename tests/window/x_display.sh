#!/usr/bin/env bash
# One virtual X display for a whole test run.
#   x_display.sh start DIR        starts Xvfb, which picks a free display
#                                 number itself and writes it once it
#                                 accepts clients; DIR keeps the number
#                                 and the server's process id
#   x_display.sh run DIR CMD...   CMD with DISPLAY set to that server
#   x_display.sh stop DIR         ends the server
# Two runs started together (two build folders, two checkouts) get two
# servers: the number comes from the server, not from a guess. `start`
# first ends a server an interrupted run left behind in DIR.
# Exit 77 (skipped) when Xvfb is not installed or the display is not there.
set -u
command=${1:-}
dir=${2:-}
[ -n "$command" ] && [ -n "$dir" ] || { echo "usage: x_display.sh start|run|stop DIR [CMD...]" >&2; exit 2; }

stop_server() {
  [ -f "$dir/xvfb.pid" ] || return 0
  local pid
  pid=$(cat "$dir/xvfb.pid")
  # Only our own server: the process must still be an Xvfb.
  if [ -n "$pid" ] && grep -qs Xvfb "/proc/$pid/cmdline"; then
    kill -TERM "$pid" 2>/dev/null
    for _ in $(seq 50); do
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
    kill -KILL "$pid" 2>/dev/null
  fi
  rm -f "$dir/xvfb.pid" "$dir/display"
}

case "$command" in
  start)
    command -v Xvfb >/dev/null || { echo "Xvfb is not installed" >&2; exit 77; }
    mkdir -p "$dir"
    stop_server
    fifo="$dir/displayfd"
    rm -f "$fifo"
    mkfifo "$fifo"
    # Detached from the test's own output, so that CTest does not wait for
    # the server when this step ends.
    setsid Xvfb -displayfd 3 -nolisten tcp -screen 0 1280x1024x24 3>"$fifo" </dev/null >"$dir/xvfb.log" 2>&1 &
    echo $! >"$dir/xvfb.pid"
    number=""
    read -r -t 30 number <"$fifo"
    rm -f "$fifo"
    if [ -z "$number" ]; then
      echo "Xvfb did not start:" >&2
      cat "$dir/xvfb.log" >&2
      stop_server
      exit 1
    fi
    echo ":$number" >"$dir/display"
    echo "virtual X display :$number"
    ;;
  run)
    shift 2
    [ -s "$dir/display" ] || { echo "no virtual X display running" >&2; exit 77; }
    DISPLAY=$(cat "$dir/display") exec "$@"
    ;;
  stop)
    stop_server
    ;;
  *)
    echo "usage: x_display.sh start|run|stop DIR [CMD...]" >&2
    exit 2
    ;;
esac
