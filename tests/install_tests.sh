#!/bin/sh
# The installed files as the desktop's own tools read them, from an install into a scratch folder.
#   install_tests.sh into DIR CMAKE BUILD      BUILD installed into DIR, emptied first, so that no
#                                              file of an earlier run stands in for one that an
#                                              install rule no longer installs
#   install_tests.sh launcher FILE             desktop-file-validate has nothing to say of FILE
#   install_tests.sh icons DIR ID              the icon ID at every size in DIR's hicolor theme
#   install_tests.sh documents DIR             the licence, the fonts' notices and licence, and a
#                                              manual page that man reads without a warning
#   install_tests.sh names-no-folder EXE DIR...  EXE names none of the folders (the same bytes
#                                              from any clone)
set -eu

# shellcheck source-path=SCRIPTDIR source=fail.sh
. "$(dirname "$0")/fail.sh"

# Passes when the command prints nothing; prints what it said otherwise.
silent() {
  out=$("$@" 2>&1) || true
  [ -z "$out" ] || give_up "$out"
}

case "$1" in
into)
  dir=$2 cmake=$3 build=$4
  rm -rf "$dir"
  exec "$cmake" --install "$build" --prefix "$dir"
  ;;

launcher)
  silent desktop-file-validate "$2"
  ;;

icons)
  dir=$2 id=$3
  for size in 16 24 32 48 64 128 256; do
    icon=$dir/share/icons/hicolor/${size}x$size/apps/$id.png
    [ -s "$icon" ] || give_up "no icon $icon"
  done
  ;;

documents)
  docs=$2/share/doc/virdalon
  for file in LICENSE OFL-1.1.txt fonts.txt; do
    [ -s "$docs/$file" ] || give_up "no $docs/$file"
  done
  grep -q 'SIL OPEN FONT LICENSE Version 1.1' "$docs/OFL-1.1.txt" || give_up "$docs/OFL-1.1.txt is not the OFL"
  for face in 'Liberation Sans' Blankenburg; do
    grep -q "$face" "$docs/fonts.txt" || give_up "$docs/fonts.txt has no notice for $face"
  done
  page=$2/share/man/man6/virdalon.6
  # The page names files in DIR: in UTF-8 where its name is not ASCII, which no ASCII can show.
  if printf '%s' "$2" | LC_ALL=C grep -q '[^ -~]'; then LC_ALL=C.UTF-8; export LC_ALL; fi
  out=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null) || give_up "man cannot read $page: $out"
  [ -z "$out" ] || give_up "$out"
  ;;

names-no-folder)
  exe=$2
  shift 2
  for dir; do
    if grep -qaF "$dir" "$exe"; then give_up "$exe names $dir"; fi
  done
  ;;

*)
  give_up "unknown check $1"
  ;;
esac
