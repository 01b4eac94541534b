#!/bin/sh
# The .deb and the licences, checked as a packager would: the package built as `make package`
# builds it, its file times, the game's copyright stanza, and a notice and a stanza for every
# font embedded in it.
#   package_tests.sh as-make SOURCE BUILD OUT      the .deb into OUT, by the Makefile's recipe
#   package_tests.sh lintian OUT                   not one tag from lintian, pedantic ones included
#   package_tests.sh file-times SOURCE OUT         every member stamped with the commit's time
#   package_tests.sh font-notices NOTICES COPYRIGHT FONT...   the game's and each font's licence
set -eu

fail() {
  echo "$*" >&2
  exit 1
}

case "$1" in
as-make)
  source=$2 build=$3 out=$4
  rm -rf "$out"
  mkdir -p "$out"
  # `make package` runs cpack in the build folder; this folder's config is that one with only
  # the output moved here, so that the recipe and the environment it runs in are the Makefile's.
  printf 'include("%s/CPackConfig.cmake")\nset(CPACK_PACKAGE_DIRECTORY "%s")\n' "$build" "$out" \
    >"$out/CPackConfig.cmake"
  # As from a fresh shell: the epoch, if any, must come from the Makefile itself; `-o build`
  # takes the build as done, for this one is.
  env -u SOURCE_DATE_EPOCH -u MAKEFLAGS -u MFLAGS -u MAKELEVEL \
    make -s -C "$source" -o build package BUILD="$out" >"$out/make.log" 2>&1 ||
    { cat "$out/make.log"; fail "make package failed"; }
  ls "$out"/virdalon_*.deb >/dev/null
  ;;

lintian)
  out=$(lintian --pedantic "$2"/virdalon_*.deb 2>/dev/null) || fail "lintian failed: $out"
  [ -z "$out" ] || fail "$out"
  ;;

file-times)
  source=$2 out=$3
  epoch=$(git -C "$source" log -1 --format=%ct 2>/dev/null) || { echo "not a git checkout"; exit 77; }
  want=$(date -u -d "@$epoch" '+%Y-%m-%d %H:%M:%S')
  deb=$(ls "$out"/virdalon_*.deb)
  bad=$( {
    dpkg-deb --ctrl-tarfile "$deb" | tar -tv --full-time --utc
    dpkg-deb --fsys-tarfile "$deb" | tar -tv --full-time --utc
  } | awk -v want="$want" '$4 " " $5 != want')
  [ -z "$bad" ] || fail "stamped otherwise than with the commit's time, $want:
$bad"
  # The ar archive's own members: a 60-byte header each, its time in bytes 17 to 28, its size
  # in 49 to 58, the data padded to an even length.
  size=$(stat -c %s "$deb")
  at=8
  while [ "$at" -lt "$size" ]; do
    header=$(tail -c +$((at + 1)) "$deb" | head -c 60)
    name=$(printf '%s' "$header" | cut -c1-16 | tr -d ' ')
    mtime=$(printf '%s' "$header" | cut -c17-28 | tr -d ' ')
    length=$(printf '%s' "$header" | cut -c49-58 | tr -d ' ')
    [ "$mtime" = "$epoch" ] || fail "the archive member $name is stamped $mtime, not $epoch"
    at=$((at + 60 + length + length % 2))
  done
  ;;

font-notices)
  notices=$2 copyright=$3
  shift 3
  [ "$#" -gt 0 ] || fail "no embedded fonts given"
  # The licence of the stanza whose Files: names $1, if it has a copyright too.
  licence_of() {
    awk -v file="$1" '
      BEGIN { RS = "" }
      /^Files:/ {
        split($0, lines, "\n"); files = ""; holders = 0; licence = ""
        for (i in lines) {
          if (lines[i] ~ /^Files:/) files = " " substr(lines[i], 7) " "
          if (lines[i] ~ /^Copyright: ./) holders = 1
          if (lines[i] ~ /^License: ./) licence = substr(lines[i], 10)
        }
        if (index(files, " " file " ") && holders) print licence
      }' "$copyright"
  }
  # A stanza for each, with a copyright and a licence whose full text stands in the file: the
  # game's own files, then every font inside it.
  for file in '*' $(for font in "$@"; do echo "embedded/$(basename "$font")"; done); do
    name=${file#embedded/}
    [ "$file" = '*' ] || grep -qF "($name," "$notices" || fail "$notices has no notice for $name"
    licence=$(licence_of "$file")
    [ -n "$licence" ] || fail "$copyright has no Files: stanza with a copyright and licence for $file"
    awk -v licence="$licence" '
      BEGIN { RS = "" }
      index($0, "License: " licence "\n") == 1 && length($0) > 200 { found = 1 }
      END { exit !found }' "$copyright" || fail "$copyright lacks the full text of $licence"
  done
  ;;

*)
  fail "unknown check $1"
  ;;
esac
