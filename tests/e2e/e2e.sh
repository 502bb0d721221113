#!/usr/bin/env bash
# End-to-end test of the real game: under a virtual X server of its own it
# opens the menu, changes the settings, plays a shot of level 1 into a block,
# quits, and starts again to find the settings and the play count kept.
#
#   e2e.sh TUMBLE_EXECUTABLE
set -euo pipefail

if [ -z "${E2E_INNER:-}" ]; then
  export E2E_INNER=1
  exec xvfb-run -a -s "-screen 0 1280x1024x24" bash "$0" "$@"
fi

E2E_GAME=$(realpath "$1")
E2E_DIR=$(mktemp -d "${TMPDIR:-/tmp}/tumble-e2e.XXXXXX")
export LIBGL_ALWAYS_SOFTWARE=1
# shellcheck source=tests/e2e/driver.sh
source "$(dirname "$0")/driver.sh"
trap 'e2e_stop' EXIT
echo "e2e: scratch folder $E2E_DIR"

# First run: the title screen shows more than its background.
e2e_start first
e2e_wait_log "Screen title" 30
e2e_wait_log "First frame presented" 30
e2e_window
e2e_windowed
echo "e2e: window ${GAME_W}x${GAME_H} at ${GAME_X},${GAME_Y}"
sleep 0.5
e2e_dump title
colours=$(e2e_colours)
echo "e2e: the title screen shows $colours colours"
[ "$colours" -ge 16 ] || e2e_fail "the title screen shows only $colours colours"

# Settings: the volume to 30%, the sound off, back to the title.
# shellcheck disable=SC2046
e2e_click_until $(e2e_title_settings) "Screen settings"
# shellcheck disable=SC2046
e2e_click $(e2e_settings_volume 30)
# shellcheck disable=SC2046
e2e_click $(e2e_settings_sound)
# shellcheck disable=SC2046
e2e_click_until $(e2e_settings_back) "Screen title"

# Level 1 from the level selection.
# shellcheck disable=SC2046
e2e_click_until $(e2e_title_play) "Screen select"
# shellcheck disable=SC2046
e2e_click_until $(e2e_select_tile 1) "Level level01 started"

# Aim and release: a shot flies into the structure. A frame lost under load
# may drop the aim; level 1 has three shots.
launched=0
for attempt in 1 2 3; do
  before=$(e2e_count_log "Shot launched at")
  e2e_launch -3.9 0.5
  if e2e_wait_more "Shot launched at" "$before" 5; then
    launched=1
    break
  fi
  echo "e2e: aim $attempt did not launch, again"
done
[ "$launched" -eq 1 ] || e2e_fail "three aims and releases at the launcher launched nothing"
e2e_wait_log "Shot launched at" 1
e2e_wait_log "Shot shot[0-9]+ hit (wood|target)[0-9]+" 20
e2e_dump level
colours=$(e2e_colours)
echo "e2e: the level shows $colours colours"
[ "$colours" -ge 16 ] || e2e_fail "the level shows only $colours colours"

# Quit the player's way: pause, Levels, Back, Quit.
tries=0
while :; do
  count=$(e2e_count_log "Screen select")
  # shellcheck disable=SC2046
  e2e_click $(e2e_play_pause)
  # shellcheck disable=SC2046
  e2e_click $(e2e_pause_levels)
  e2e_wait_more "Screen select" "$count" 5 && break
  tries=$((tries + 1))
  [ "$tries" -ge 4 ] && e2e_fail "pause and Levels did not lead to the level selection"
done
# shellcheck disable=SC2046
e2e_click_until $(e2e_select_back) "Screen title"
# shellcheck disable=SC2046
e2e_click $(e2e_title_quit)
e2e_wait_exit 20
for f in settings.lua bi_data.lua; do
  [ -s "$E2E_DIR/data/tumble/$f" ] || e2e_fail "quitting left no $E2E_DIR/data/tumble/$f"
done

# Second run: the saves come back.
e2e_start second
e2e_wait_log "Saves read:" 30
grep -q "Saves read: sound off, volume 30%, session 2," "$GAME_LOG" ||
  e2e_fail "the second start did not read back the settings of the first: $(grep 'Saves read' "$GAME_LOG")"
e2e_wait_log "Screen title" 30
e2e_window
e2e_windowed
# shellcheck disable=SC2046
e2e_click $(e2e_title_quit)
e2e_wait_exit 20
echo "e2e: passed"
rm -rf "$E2E_DIR"
