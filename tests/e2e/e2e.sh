#!/usr/bin/env bash
# End-to-end test of the real game: under a virtual X server of its own it
# opens the menu, changes the settings, wins level 1 with one shot, leaves
# through the level-complete panel and quits, and starts again to find the
# settings, the play count and level 1's high score kept (in the log, in the
# saved high scores, and on the level selection); a quick click (xdotool's
# press and release in one go) works as a click. Later runs start on a saved
# language without texts, and win level 1 while its high scores cannot be
# saved.
#
#   e2e.sh TUMBLE_EXECUTABLE TUMBLE_CIPHER
#
# TUMBLE_CIPHER (tools/cipher) reads the enciphered high-score file back.
set -euo pipefail

if [ -z "${E2E_INNER:-}" ]; then
  export E2E_INNER=1
  exec xvfb-run -a -s "-screen 0 1280x1024x24" bash "$0" "$@"
fi

E2E_GAME=$(realpath "$1")
E2E_CIPHER=$(realpath "$2")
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
# The sky fills the window: the band above the clouds (they drift 24 pixels
# and more below the top), across the middle half, is a gradient, not the
# flat clear colour.
sky=$(python3 "$E2E_HERE/xwdimage.py" colours "$E2E_LAST_DUMP" $((GAME_X + GAME_W / 4)) "$GAME_Y" $((GAME_W / 2)) 20)
echo "e2e: the sky above the clouds shows $sky colours"
[ "$sky" -ge 3 ] || e2e_fail "the title screen's sky is one flat colour ($sky colours at the top)"

# Settings: the volume to 30%, the sound off, a window instead of full
# screen, back to the title.
# shellcheck disable=SC2046
e2e_click_until $(e2e_title_settings) "Screen settings"
# shellcheck disable=SC2046
e2e_click $(e2e_settings_volume 30)
# shellcheck disable=SC2046
e2e_click $(e2e_settings_sound)
# shellcheck disable=SC2046
e2e_click_until $(e2e_settings_fullscreen) "Full screen off asked"
e2e_windowed
# shellcheck disable=SC2046
e2e_click_until $(e2e_settings_back) "Screen title"

# Level 1 from the level selection.
# shellcheck disable=SC2046
e2e_click_until $(e2e_title_play) "Screen select"
# shellcheck disable=SC2046
e2e_click_until $(e2e_select_tile 1) "Level level01 started"

# The level fills the window: its target stands inside the middle band
# (a tenth of the window off each side), not small at the bottom.
sleep 1
e2e_dump start
read -r count x0 y0 x1 y1 <<< "$(e2e_targets)"
echo "e2e: the target shows in $count pixels, ($x0, $y0) to ($x1, $y1)"
[ "$count" -ge 400 ] || e2e_fail "the target shows in only $count pixels"
[ "$x0" -ge $((GAME_W / 10)) ] && [ "$x1" -le $((GAME_W * 9 / 10)) ] &&
  [ "$y0" -ge $((GAME_H / 10)) ] && [ "$y1" -le $((GAME_H * 9 / 10)) ] ||
  e2e_fail "the target ($x0, $y0)-($x1, $y1) lies outside the window's middle band"

# Aim and release: the shot flies into the target on the hut's roof.
e2e_launch_level1_until_launched "three aims and releases at the launcher launched nothing"
e2e_wait_log "Shot launched at" 1
e2e_wait_log "Shot shot[0-9]+ hit " 20
e2e_dump level
colours=$(e2e_colours)
echo "e2e: the level shows $colours colours"
[ "$colours" -ge 16 ] || e2e_fail "the level shows only $colours colours"
# The level's sky too, between the HUD's middle and the pause button.
sky=$(python3 "$E2E_HERE/xwdimage.py" colours "$E2E_LAST_DUMP" $((GAME_X + GAME_W / 2 + 60)) "$GAME_Y" $((GAME_W / 2 - 180)) 20)
echo "e2e: the level's sky shows $sky colours at the top"
[ "$sky" -ge 2 ] || e2e_fail "the level's sky is one flat colour at the top"

# The same shot wins every time: no second try once one has flown.
e2e_wait_more "Level level01 complete" 0 60 ||
  e2e_fail "the first shot did not win level 1: $(grep -E 'Shot|Level level01' "$GAME_LOG" | tr '\n' ';')"
won=$(grep -E -m1 "Level level01 complete: score [0-9]+, stars [1-3]$" "$GAME_LOG" || true)
[ -n "$won" ] || e2e_fail "level 1 reported no score and stars: $(grep 'Level level01 complete' "$GAME_LOG")"
score=$(sed -E 's/.*score ([0-9]+), stars ([0-9])$/\1/' <<< "$won")
stars=$(sed -E 's/.*score ([0-9]+), stars ([0-9])$/\2/' <<< "$won")
echo "e2e: level 1 won with $score points and $stars stars"

# Leave through the panel's Levels button: level 1 shows its best there.
# shellcheck disable=SC2046
e2e_click_until $(e2e_done_levels) "Screen select"
e2e_wait_log "Level level01 best: " 5 > /dev/null
grep -q "Level level01 best: score $score, stars $stars" "$GAME_LOG" ||
  e2e_fail "the level selection after the win does not show level 1's score $score"
[ -s "$E2E_DIR/data/tumble/highscores.lua" ] || e2e_fail "the win left no $E2E_DIR/data/tumble/highscores.lua"
# Back with a quick click: the press and the release in one frame are a
# click too.
# shellcheck disable=SC2046
E2E_CLICK=e2e_quick_click e2e_click_until $(e2e_select_back) "Screen title"
# shellcheck disable=SC2046
e2e_click $(e2e_title_quit)
e2e_wait_exit 20
for f in settings.lua bi_data.lua highscores.lua; do
  [ -s "$E2E_DIR/data/tumble/$f" ] || e2e_fail "quitting left no $E2E_DIR/data/tumble/$f"
done
# The saved high score is the one the level reported.
saved=$("$E2E_CIPHER" decrypt --save "$E2E_DIR/data/tumble/highscores.lua" - | tr -s ' \n' ' ') ||
  e2e_fail "the saved high scores do not decipher"
echo "e2e: saved high scores: $saved"
grep -Eq "level01 = \{ (score = $score, stars = $stars,|stars = $stars, score = $score,) \}" <<< "$saved" ||
  e2e_fail "the saved high scores are not level 1's $score points and $stars stars: $saved"

# Second run: the saves come back.
e2e_start second
e2e_wait_log "Saves read:" 30
grep -q "Saves read: sound off, volume 30%, full screen off, session 2, 1 high scores" "$GAME_LOG" ||
  e2e_fail "the second start did not read back the saves of the first: $(grep 'Saves read' "$GAME_LOG")"
e2e_wait_log "Screen title" 30
e2e_window
e2e_windowed
# The level selection (a quick click on Play) shows level 1's best from the
# first run.
# shellcheck disable=SC2046
E2E_CLICK=e2e_quick_click e2e_click_until $(e2e_title_play) "Screen select"
e2e_wait_log "Level selection: " 5 > /dev/null
grep -q "Level level01 best: score $score, stars $stars" "$GAME_LOG" ||
  e2e_fail "the level selection of the second start does not show level 1's $score points and $stars stars"
grep -q "Level selection: 2 of 6 levels open, $stars stars" "$GAME_LOG" ||
  e2e_fail "the second start does not open level 2 after level 1 was won: $(grep 'Level selection' "$GAME_LOG")"
# shellcheck disable=SC2046
e2e_click_until $(e2e_select_back) "Screen title"
# shellcheck disable=SC2046
e2e_click $(e2e_title_quit)
e2e_wait_exit 20

# Third run: a saved language that the game has no texts for. The game
# starts in English and the exit saves the language it shows, so the
# next start works as well.
settings=$("$E2E_CIPHER" decrypt --save "$E2E_DIR/data/tumble/settings.lua" -) ||
  e2e_fail "the saved settings do not decipher"
{ grep -v '^locale = ' <<< "$settings" || true; echo 'locale = "fr_FR"'; } |
  "$E2E_CIPHER" encrypt --save - "$E2E_DIR/data/tumble/settings.lua"
e2e_start third
e2e_wait_log "Locale fr_FR has no texts: the game uses en_EN" 30
e2e_wait_log "Screen title" 30
e2e_window
e2e_windowed
# shellcheck disable=SC2046
e2e_click $(e2e_title_quit)
e2e_wait_exit 20
saved=$("$E2E_CIPHER" decrypt --save "$E2E_DIR/data/tumble/settings.lua" - | tr -s ' \n' ' ') ||
  e2e_fail "the settings saved by the third run do not decipher"
echo "e2e: settings saved by the third run: $saved"
grep -q 'locale = "en_EN"' <<< "$saved" || e2e_fail "the third run did not save the language it used: $saved"
# Fourth run: the high scores cannot be saved when level 1 is won again (a
# folder stands at their temporary name, as a full or read-only disk would
# refuse them). The panel shows all the same, the log says which file and
# why, the earlier high scores stay whole, and the game goes on to its end.
scores_before=$(sha256sum < "$E2E_DIR/data/tumble/highscores.lua")
mkdir -p "$E2E_DIR/data/tumble/highscores.lua.tmp/inside"
e2e_start fourth
e2e_wait_log "Screen title" 30
e2e_window
e2e_windowed
# shellcheck disable=SC2046
e2e_click_until $(e2e_title_play) "Screen select"
# shellcheck disable=SC2046
e2e_click_until $(e2e_select_tile 1) "Level level01 started"
sleep 1
e2e_launch_level1_until_launched "the fourth run's aims launched nothing"
e2e_wait_more "Level level01 complete" 0 60 ||
  e2e_fail "the fourth run did not win level 1: $(grep -E 'Shot|Level level01|ERROR' "$GAME_LOG" | tr '\n' ';')"
e2e_wait_log "^\[ERROR\]: Unable to save highscores.lua: Failed to open .*/highscores.lua for writing, with errno 21 \(Is a directory\); any earlier file stays as it was$" 30 > /dev/null
# shellcheck disable=SC2046
e2e_click_until $(e2e_done_levels) "Screen select"
# shellcheck disable=SC2046
e2e_click_until $(e2e_select_back) "Screen title"
# shellcheck disable=SC2046
e2e_click $(e2e_title_quit)
e2e_wait_exit 20
[ "$(sha256sum < "$E2E_DIR/data/tumble/highscores.lua")" = "$scores_before" ] ||
  e2e_fail "the high scores changed although they could not be saved"
[ -d "$E2E_DIR/data/tumble/highscores.lua.tmp/inside" ] || e2e_fail "the folder at highscores.lua.tmp was removed"
echo "e2e: passed"
rm -rf "$E2E_DIR"
