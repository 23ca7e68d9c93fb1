#!/usr/bin/env bash
# Runs one of the generators whose output is committed under Resources/,
# installing first what that generator needs (Debian packages, as deps.sh does
# for the build), so it runs on a fresh machine.
#   scripts/generate.sh NAME [RESOURCES]   write into RESOURCES (default: Resources/)
#   scripts/generate.sh --list             the generators, one a line
# Generators:
#   art         tools/artgen (C++): board art, UI kit and creature sheets
#   effects     tools/artgen/battle_effects.py: effect graphs and emitters
#   characters  tools/artgen/characters.py: hero, monster and skill-icon graphs
#   ui          tools/uigen/uigen.py: the screens' graphs, written with the UI kit
#   content     tools/contentgen/contentgen.py: the endless levels in the tables
#   sounds      tools/soundgen/soundgen.py: every sound, as MP3 (needs lame)
# To add one: list it in GENERATORS, write gen_<name> (its packages first).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh

GENERATORS=(art effects characters ui content sounds)

gen_art() {
  deps_install_packages g++ nlohmann-json3-dev libstb-dev
  # Header-only dependencies: compiled on its own, no CMake tree needed.
  local bin=build/generators/artgen
  mkdir -p build/generators
  local src
  for src in tools/artgen/*.cpp tools/artgen/*.h; do
    if [ ! -x "$bin" ] || [ "$src" -nt "$bin" ]; then
      g++ -std=c++17 -O2 -I/usr/include/stb -o "$bin" tools/artgen/*.cpp
      break
    fi
  done
  "$bin" tools/artgen/art.json tools/artgen/ui.json tools/artgen/menus.json \
    tools/artgen/small_screens.json tools/artgen/results.json "$1"
  "$bin" tools/artgen/creatures.json "$1"
}

gen_effects() {
  deps_install_packages python3
  python3 tools/artgen/battle_effects.py "$1"
}

gen_characters() {
  deps_install_packages python3
  python3 tools/artgen/characters.py "$1"
}

gen_ui() {
  deps_install_packages python3
  python3 tools/uigen/uigen.py "$1"
}

gen_content() {
  deps_install_packages python3
  python3 tools/contentgen/contentgen.py --data "$1/data"
}

gen_sounds() {
  deps_install_packages python3 lame
  python3 tools/soundgen/soundgen.py --out "$1/sounds/ogg"
}

case "${1:-}" in
  --list) printf '%s\n' "${GENERATORS[@]}" ;;
  "" | -h | --help) sed -n '2,14p' "$0" | sed 's/^# \{0,1\}//'; exit 2 ;;
  *)
    name=$1
    out=${2:-Resources}
    if ! declare -F "gen_$name" >/dev/null; then
      echo "generate: no generator '$name' (scripts/generate.sh --list)" >&2
      exit 2
    fi
    "gen_$name" "$out"
    ;;
esac
