#!/bin/sh
# The game's executable imports no picture codec and no COM: what only tests and tools use
# (PNG in and out) is in the harness, which the game does not link.
#   game_links_no_codec.sh OBJDUMP GAME.EXE
set -u
objdump=$1 game=$2
dlls=$("$objdump" -p "$game" | sed -n 's/^\tDLL Name: //p')
if [ -z "$dlls" ]; then
  echo "FAIL: $game: no imports read"
  exit 1
fi
found=$(printf '%s\n' "$dlls" | grep -ixE 'WindowsCodecs\.dll|ole32\.dll')
if [ -n "$found" ]; then
  echo "FAIL: $game imports $(printf '%s\n' "$found" | paste -sd' ')"
  exit 1
fi
echo "ok: $game imports $(printf '%s\n' "$dlls" | paste -sd' ')"
