# Plays the real game under an X server as a player would, with xdotool.
# Sourced by tests/e2e/e2e.sh and scripts/screenshot; needs DISPLAY set.
#
#   E2E_GAME  the tumble executable
#   E2E_DIR   a scratch folder: logs, dumps, and the application data in
#             $E2E_DIR/data (XDG_DATA_HOME)

E2E_HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
GAME_PID=
GAME_WINDOW=
GAME_LOG=
GAME_W=0
GAME_H=0
E2E_LAST_DUMP=

e2e_fail() {
  echo "e2e: FAILED: $*" >&2
  if [ -n "$GAME_LOG" ] && [ -f "$GAME_LOG" ]; then
    echo "---- game log ($GAME_LOG) ----" >&2
    cat "$GAME_LOG" >&2
    echo "---- end of log ----" >&2
  fi
  e2e_dump failure >/dev/null 2>&1 || true
  [ -n "$E2E_LAST_DUMP" ] && echo "e2e: screenshot of the X screen: $E2E_LAST_DUMP (tests/e2e/xwdimage.py png makes a PNG of it)" >&2
  e2e_stop
  exit 1
}

# Starts the game; its output goes to $E2E_DIR/NAME.log.
e2e_start() {
  GAME_LOG=$E2E_DIR/$1.log
  : > "$GAME_LOG"
  mkdir -p "$E2E_DIR/data"
  E2E_STARTED=$(date +%s%N)
  XDG_DATA_HOME=$E2E_DIR/data "$E2E_GAME" > "$GAME_LOG" 2>&1 &
  GAME_PID=$!
  GAME_WINDOW=
}

e2e_alive() { [ -n "$GAME_PID" ] && kill -0 "$GAME_PID" 2>/dev/null; }

# Waits (polling the log) until a line matches the extended regex; prints it.
e2e_wait_log() {
  local pattern=$1 timeout=${2:-20} waited=0 line
  while :; do
    line=$(grep -E -m1 -- "$pattern" "$GAME_LOG" 2>/dev/null || true)
    if [ -n "$line" ]; then
      printf '%s\n' "$line"
      return 0
    fi
    e2e_alive || e2e_fail "the game ended before the log showed /$pattern/"
    [ "$waited" -ge $((timeout * 10)) ] && e2e_fail "no log line /$pattern/ within ${timeout} s"
    sleep 0.1
    waited=$((waited + 1))
  done
}

# Counts the lines matching a pattern (for waits on the next one).
e2e_count_log() { grep -c -E -- "$1" "$GAME_LOG" 2>/dev/null || true; }

# Waits until the log has more than COUNT lines matching the pattern.
e2e_wait_more() {
  local pattern=$1 count=$2 timeout=${3:-20} waited=0
  while [ "$(e2e_count_log "$pattern")" -le "$count" ]; do
    e2e_alive || e2e_fail "the game ended before the log showed /$pattern/"
    [ "$waited" -ge $((timeout * 10)) ] && return 1
    sleep 0.1
    waited=$((waited + 1))
  done
  return 0
}

# Finds the game's window and its size.
e2e_window() {
  local waited=0
  while [ -z "$GAME_WINDOW" ]; do
    GAME_WINDOW=$(xdotool search --onlyvisible --pid "$GAME_PID" 2>/dev/null | head -n1 || true)
    [ -n "$GAME_WINDOW" ] && break
    e2e_alive || e2e_fail "the game ended before its window showed"
    [ "$waited" -ge 200 ] && e2e_fail "no window of the game within 20 s"
    sleep 0.1
    waited=$((waited + 1))
  done
  local WIDTH HEIGHT X Y SCREEN WINDOW
  eval "$(xdotool getwindowgeometry --shell "$GAME_WINDOW")"
  GAME_W=$WIDTH
  GAME_H=$HEIGHT
  GAME_X=$X
  GAME_Y=$Y
}

# The game starts in full screen; without a window manager the X window
# keeps its size, and the game lays out for the window it has. Waits until
# the game's last layout is the window's, twice in a row.
e2e_windowed() {
  local waited=0 stable=0 last WIDTH HEIGHT X Y SCREEN WINDOW
  while [ "$stable" -lt 2 ]; do
    sleep 0.5
    # The window may change its size as the game leaves full screen.
    eval "$(xdotool getwindowgeometry --shell "$GAME_WINDOW")"
    GAME_W=$WIDTH GAME_H=$HEIGHT GAME_X=$X GAME_Y=$Y
    last=$(grep -o "Layout for [0-9]*x[0-9]*" "$GAME_LOG" | tail -n1)
    if [ "$last" = "Layout for ${GAME_W}x${GAME_H}" ]; then
      stable=$((stable + 1))
      continue
    fi
    stable=0
    waited=$((waited + 1))
    e2e_alive || e2e_fail "the game ended before it laid out for its window"
    [ "$waited" -ge 20 ] && e2e_fail "the game did not lay out for its ${GAME_W}x${GAME_H} window (${last:-no layout})"
  done
}

# Moves the pointer to (x, y) in the window, with time for a frame to see it.
e2e_move() {
  xdotool mousemove --window "$GAME_WINDOW" "$1" "$2"
  sleep "${E2E_STEP:-0.25}"
}

# A click at (x, y) of the window: the game acts on the release.
e2e_click() {
  e2e_move "$1" "$2"
  xdotool mousedown 1
  sleep "${E2E_STEP:-0.25}"
  xdotool mouseup 1
  sleep "${E2E_STEP:-0.25}"
}

# A quick click at (x, y), as a touchpad's tap or a fast finger gives it:
# the press and the release in one go, which mostly reach the game between
# two of its frames.
e2e_quick_click() {
  e2e_move "$1" "$2"
  xdotool click 1
  sleep "${E2E_STEP:-0.25}"
}

# Clicks (x, y) until the log shows one more line matching the pattern
# (a frame late under load may miss a click). E2E_CLICK names the click
# (e2e_click by default, or e2e_quick_click).
e2e_click_until() {
  local x=$1 y=$2 pattern=$3 tries=0 count
  count=$(e2e_count_log "$pattern")
  while :; do
    "${E2E_CLICK:-e2e_click}" "$x" "$y"
    e2e_wait_more "$pattern" "$count" 5 && return 0
    tries=$((tries + 1))
    [ "$tries" -ge 4 ] && e2e_fail "clicking ($x, $y) did not lead to /$pattern/"
  done
}

# A dump of the whole X screen as $E2E_DIR/NAME.xwd.
e2e_dump() {
  E2E_LAST_DUMP=$E2E_DIR/$1.xwd
  xwd -root -silent -out "$E2E_LAST_DUMP"
}

# Distinct colours inside the game's window in the last dump.
e2e_colours() {
  python3 "$E2E_HERE/xwdimage.py" colours "$E2E_LAST_DUMP" "$GAME_X" "$GAME_Y" "$GAME_W" "$GAME_H"
}

# The targets' purple in the last dump: count x0 y0 x1 y1 (window pixels).
e2e_targets() {
  python3 "$E2E_HERE/xwdimage.py" targets "$E2E_LAST_DUMP" "$GAME_X" "$GAME_Y" "$GAME_W" "$GAME_H"
}

# The layout of the game script, in window pixels -----------------------
# Title: Play, Settings and Quit below the centre.
e2e_title_play() { echo $((GAME_W / 2)) $((GAME_H / 2 + 20)); }
e2e_title_settings() { echo $((GAME_W / 2)) $((GAME_H / 2 + 90)); }
e2e_title_quit() { echo $((GAME_W / 2)) $((GAME_H / 2 + 160)); }
# Level selection: tile n of a 3-wide grid 110 pixels apart; Back.
e2e_select_tile() {
  local i=$(($1 - 1))
  echo $((GAME_W / 2 + (i % 3 - 1) * 110)) $((GAME_H / 2 - 40 + i / 3 * 110))
}
e2e_select_back() { echo $((GAME_W / 2)) $((GAME_H - 70)); }
# Settings: the sound switch, a point on the volume track, the full-screen
# switch, Back.
e2e_settings_sound() { echo $((GAME_W / 2 + 80)) $((GAME_H / 2 - 60)); }
e2e_settings_volume() { echo $((GAME_W / 2 - 20 + $1 * 2)) $((GAME_H / 2 + 22)); } # $1 in percent
e2e_settings_fullscreen() { echo $((GAME_W / 2)) $((GAME_H / 2 + 90)); }
e2e_settings_back() { echo $((GAME_W / 2)) $((GAME_H / 2 + 170)); }
# Playing: the pause button, and the pause panel's Levels button.
e2e_play_pause() { echo $((GAME_W - 50)) 46; }
e2e_pause_levels() { echo $((GAME_W / 2)) $((GAME_H / 2 + 100)); }
# The level-complete panel: Levels, left of Retry and Next, 90 apart and
# centred; without Next (a lost level, or the last one) the two close up.
e2e_done_levels() { echo $((GAME_W / 2 - 90)) $((GAME_H / 2 + 130)); }
e2e_done_levels_without_next() { echo $((GAME_W / 2 - 45)) $((GAME_H / 2 + 130)); }

# A point of the world (metres) in window pixels, by the game's camera: the
# level's view (left, right, top in metres; level 1's by default) as large as
# the window allows, centred across, its bottom 2.5 m below the ground line
# (8 m) on the window's bottom; 20 world pixels a metre.
e2e_world_to_window() {
  python3 - "$GAME_W" "$GAME_H" "$1" "$2" "${3:--2}" "${4:-35}" "${5:--2}" <<'EOF'
import sys
w, h, mx, my, left, right, top = (float(v) for v in sys.argv[1:])
px, bottom = 20, 8 + 2.5
world_w, world_h = (right - left) * px, (bottom - top) * px
s = min(w / world_w, h / world_h)
cam_left = left * px - (w / s - world_w) / 2
cam_top = bottom * px - h / s
print(round((mx * px - cam_left) * s), round((my * px - cam_top) * s))
EOF
}

# Aims from the launcher's rest point (6, 2.8 m) by a pull of (fx, fy) times
# the full pull (a quarter of the window's smaller side, at most 4.5 m of the
# level) and lets go.
e2e_launch() {
  local from to
  from=$(e2e_world_to_window 6 2.8)
  to=$(python3 - "$GAME_W" "$GAME_H" "$from" "$1" "$2" "$(e2e_world_to_window 10.5 2.8)" <<'EOF'
import sys
w, h = float(sys.argv[1]), float(sys.argv[2])
fx0, fy0 = (float(v) for v in sys.argv[3].split())
ax = float(sys.argv[6].split()[0])
full = min(0.25 * min(w, h), ax - fx0)
print(round(fx0 + float(sys.argv[4]) * full), round(fy0 + float(sys.argv[5]) * full))
EOF
)
  # shellcheck disable=SC2086
  e2e_move $from
  xdotool mousedown 1
  sleep "${E2E_STEP:-0.25}"
  local fx=${from% *} fy=${from#* } tx=${to% *} ty=${to#* }
  # The pull in a few steps, as a hand would.
  for k in 1 2 3 4; do
    e2e_move $((fx + (tx - fx) * k / 4)) $((fy + (ty - fy) * k / 4))
  done
  sleep "${E2E_STEP:-0.25}"
  xdotool mouseup 1
}

# The shot that wins level 1: flat into the target on the hut's roof. The
# physics steps at a fixed rate and the hut is at rest when it flies, so the
# same pull gives the same result.
e2e_launch_level1() { e2e_launch -0.8 0.3; }

# Aims at level 1's target and lets go until a shot is launched, at most
# three times: a frame lost under load may drop the aim before anything
# flies. Fails with the message given when none is.
e2e_launch_level1_until_launched() {
  local attempt before
  for attempt in 1 2 3; do
    before=$(e2e_count_log "Shot launched at")
    e2e_launch_level1
    e2e_wait_more "Shot launched at" "$before" 20 && return 0
    echo "e2e: aim $attempt did not launch, again"
  done
  e2e_fail "$1"
}

# Waits for the game to end by itself; fails if it does not, or not with 0.
e2e_wait_exit() {
  local timeout=${1:-20} waited=0 rc=0
  while e2e_alive; do
    if [ "$waited" -ge $((timeout * 10)) ]; then
      e2e_fail "the game did not end within ${timeout} s"
    fi
    sleep 0.1
    waited=$((waited + 1))
  done
  wait "$GAME_PID" || rc=$?
  GAME_PID=
  [ "$rc" -eq 0 ] || e2e_fail "the game ended with exit code $rc"
}

e2e_stop() {
  if e2e_alive; then
    kill "$GAME_PID" 2>/dev/null || true
    wait "$GAME_PID" 2>/dev/null || true
  fi
  GAME_PID=
}
