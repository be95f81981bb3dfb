#!/usr/bin/env bash
# Installs the dependencies, builds Tessarine and starts it: on the client
# directory given as argument, or else on a demo client it creates.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$(nproc)"

CLIENT="${1:-}"
SETTINGS="$PWD/build/tessarine-run.dat"
if [ -z "$CLIENT" ]; then
  CLIENT="$PWD/build/demo-client"
  build/cli/tessarine-cli demo "$CLIENT"
fi
CLIENT="$(cd "$CLIENT" && pwd)"
cli=build/cli/tessarine-cli
find_file() { # the client's own spelling of a file name
  local f; f=$(find "$CLIENT" -maxdepth 1 -iname "$1" -print -quit); echo "${f:-$CLIENT/$1}"
}
for pair in ArtMul:art.mul ArtIdxMul:artidx.mul GumpArtMul:gumpart.mul GumpIdxMul:gumpidx.mul \
            TexMapsMul:texmaps.mul TexIdxMul:texidx.mul TiledataMul:tiledata.mul HuesMul:hues.mul \
            RadarColMul:radarcol.mul; do
  "$cli" settings set "$SETTINGS" Paths "${pair%%:*}" --string "$(find_file "${pair#*:}")"
done
exec build/app/tessarine --settings "$SETTINGS"
