#!/usr/bin/env bash
# Makes one contact sheet of every screen of the game from the pictures the
# screen tests draw offscreen: full size in the build folder
# (<build>/screens.png) and a small JPEG for the docs
# (docs/pictures/screens.jpg). Run ./test first (or pass the build folder
# whose tests ran).
#   scripts/contact-sheet.sh [build folder]     (default build/release)
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build/release}"
pics="$build/tests"
if ! command -v montage >/dev/null; then
  echo "contact-sheet: installing imagemagick"
  sudo=""; [ "$(id -u)" -ne 0 ] && sudo="sudo"
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends imagemagick >/dev/null
fi

# label|picture (a glob below the build's tests folder), in the order a player meets them.
sheet=(
  "Daily reward|game_menus/pictures/FirstScreenTest.TheSignInWhenItIsDue*_sign in.png"
  "Mode|game_menus/pictures/MenusTest.TheModeScreen*_mode.png"
  "Chapters|game_menus/pictures/MenusTest.ChaptersOpen*_one chapter open.png"
  "Stages|game_menus/pictures/MenusTest.StagesShow*_two stages open.png"
  "Difficulty|game_menus/pictures/MenusTest.TheDifficultyDialog*_difficulty, two open.png"
  "Items|game_menus/pictures/ItemSelectTest.Buying*_story items.png"
  "Item guide|game_menus/pictures/ItemSelectTest.TheGuide*_first visit guide.png"
  "Not enough coins|game_menus/pictures/ItemSelectTest.TooFew*_not enough coins.png"
  "Story dialog|game_battle_screen/pictures/BattlePictures.TheDialogAndTheStartOfTheBattle_dialog.png"
  "Battle|game_battle_screen/pictures/BattlePictures.MidFightAndThePausePanel_midfight.png"
  "Tutorial|game_battle_screen/pictures/BattlePictures.TheFirstFightsTutorial_tutorial.png"
  "Pause|game_battle_screen/pictures/BattlePictures.MidFightAndThePausePanel_pause.png"
  "Challenge battle|game_battle_screen/pictures/*_challenge.png"
  "Endless prize|game_battle_screen/pictures/*_prize_card.png"
  "Stage won|game_results/pictures/*_won with new equipment.png"
  "Stage lost|game_results/pictures/*_lost.png"
  "Story finished|game_results/pictures/*_story finished.png"
  "Challenge result|game_results/pictures/*_challenge doubled.png"
  "Role info|game_results/pictures/RoleInfoTest.Wearing*_weapons.png"
  "Prize board|game_results/pictures/*_four prizes.png"
  "Settings|game_screens/pictures/SmallScreensPictures.Settings*.png"
  "Purchase|game_screens/pictures/SmallScreensPictures.APurchaseToConfirm_confirm.png"
  "Interlude|game_screens/pictures/SmallScreensPictures.*Interlude*.png"
  "Farewell|game_screens/pictures/SmallScreensPictures.*Exit*.png"
)
args=()
missing=()
for entry in "${sheet[@]}"; do
  label="${entry%%|*}"; glob="${entry#*|}"
  file=$(compgen -G "$pics/$glob" | sort | head -n 1 || true)
  if [ -z "$file" ]; then missing+=("$label"); continue; fi
  args+=(-label "$label" "$file")
done
[ ${#args[@]} -gt 0 ] || { echo "contact-sheet: no pictures in $pics (run ./test first)" >&2; exit 1; }
montage "${args[@]}" -geometry 240x360+8+8 -tile 6x -pointsize 20 -background '#160e2a' \
  -fill '#fff6e0' "$build/screens.png"
# The docs keep a light copy: half size, JPEG.
convert "$build/screens.png" -resize 60% -strip -quality 80 docs/pictures/screens.jpg
echo "contact-sheet: $build/screens.png and docs/pictures/screens.jpg ($(( ${#args[@]} / 3 )) screens)"
[ ${#missing[@]} -eq 0 ] || echo "contact-sheet: no picture yet for: ${missing[*]}"
