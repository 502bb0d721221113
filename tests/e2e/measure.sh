#!/usr/bin/env bash
# Measures the real game once on Mesa's software renderer: the time from the
# process's start to its first presented frame, and the CPU time per frame
# of level 1 with a shot breaking into it, in a 1280x720 window (80% of a
# 1600x900 virtual screen).
#
#   measure.sh TUMBLE_EXECUTABLE
set -euo pipefail
if [ -z "${E2E_INNER:-}" ]; then
  export E2E_INNER=1
  exec xvfb-run -a -s "-screen 0 1600x900x24" bash "$0" "$@"
fi
E2E_GAME=$(realpath "$1")
E2E_DIR=$(mktemp -d "${TMPDIR:-/tmp}/tumble-measure.XXXXXX")
export LIBGL_ALWAYS_SOFTWARE=1
# shellcheck source=tests/e2e/driver.sh
source "$(dirname "$0")/driver.sh"
trap 'e2e_stop; rm -rf "$E2E_DIR"' EXIT

e2e_start measure
e2e_wait_log "First frame presented" 30
e2e_window
e2e_windowed
# shellcheck disable=SC2046
e2e_click_until $(e2e_title_play) "Screen select"
# shellcheck disable=SC2046
e2e_click_until $(e2e_select_tile 1) "Level level01 started"
sleep 1
e2e_launch -3.9 0.5
e2e_wait_log "Shot launched" 10 > /dev/null
ticks() { awk '{ print $14 + $15 }' "/proc/$GAME_PID/stat"; }
hz=$(getconf CLK_TCK)
t0=$(ticks); w0=$(date +%s%N)
sleep 4
t1=$(ticks); w1=$(date +%s%N)
python3 - "$t0" "$t1" "$w0" "$w1" "$hz" "$GAME_W" "$GAME_H" <<'PY'
import sys
t0, t1, w0, w1, hz, w, h = (int(v) for v in sys.argv[1:])
cpu = (t1 - t0) / hz
wall = (w1 - w0) / 1e9
print(f"measure: {w}x{h} window, level 1 in play: {cpu / wall * 100:.0f}% of a core, "
      f"{cpu / wall / 60 * 1000:.1f} ms CPU per frame at 60 frames a second (all threads)")
PY
