#!/bin/sh
# The Windows packages as a user meets them.
#   package_tests.sh zip CPACK_CONFIG OUT TOP [PROGRAM.exe...]
#     the zip that CPack makes into OUT holds, under its one folder TOP, the programs, the licence
#     and the fonts' notices, and nothing else
#   package_tests.sh installer CPACK_CONFIG OUT WINE_RUN PREFIX VERSION [PROGRAM.exe...]
#     under Wine, in the session PREFIX's own display, the installer, run silently, puts the
#     same into Program Files with an uninstaller, a Start-menu folder and an entry in the list
#     of installed programs; while the game runs neither it nor the uninstaller changes a
#     thing; the uninstaller takes every one of them away again, registry keys included; run
#     as a person runs it, it speaks English or Russian as the system does, and its last page
#     starts the game
set -eu

fail() {
  echo "FAIL: $*"
  exit 1
}

# Makes the package of the generator $1 into $out; $made is its path.
package() {
  rm -rf "$out"
  mkdir -p "$out"
  cpack -G "$1" --config "$config" -B "$out" >"$out/cpack.log" 2>&1 ||
    { cat "$out/cpack.log"; fail "cpack -G $1"; }
  made=$(find "$out" -maxdepth 1 -name "*.$2")
  [ -f "$made" ] || fail "cpack -G $1 made no .$2 in $out"
}

mode=$1 config=$2 out=$3
shift 3
case $mode in
  zip)
    top=$1
    shift
    package ZIP zip
    zip=$made
    expected=$(for f in LICENSE.txt LICENSES/ LICENSES/OFL-1.1.txt LICENSES/fonts.txt "$@"; do
      echo "$top/$f"
    done | LC_ALL=C sort)
    actual=$(unzip -Z1 "$zip" | LC_ALL=C sort) || fail "cannot read $zip"
    [ "$actual" = "$expected" ] || fail "the zip holds:
$actual
instead of:
$expected"
    unzip -p "$zip" "$top/LICENSES/OFL-1.1.txt" | grep -q 'SIL OPEN FONT LICENSE Version 1.1' ||
      fail "no OFL in the zip"
    echo "PASS: the zip holds $(echo "$actual" | wc -l) entries under $top/"
    ;;

  installer)
    run=$1 prefix=$2 version=$3
    shift 3
    package NSIS exe
    installer=$made
    dir="$prefix/drive_c/Program Files/Virdalon"
    menu="$prefix/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Вирдалон"
    key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Virdalon'
    export_file="$out/export.reg"
    # Cyrillic in patterns and window names, whatever the caller's locale.
    export LC_ALL=C.UTF-8
    DISPLAY=$(cut -d' ' -f2 "$prefix.xvfb") || fail "no Wine session"
    export DISPLAY
    # A registry key as Windows keeps it, in UTF-8 without the .reg file's CRs; a backslash as
    # one, whether the export doubles it (as Windows does) or not (as Wine 8 does).
    export_key() {
      rm -f "$export_file"
      "$run" --prefix "$prefix" reg export "$1" "Z:$export_file" /y >/dev/null 2>&1 || return 1
      iconv -f UTF-16 -t UTF-8 "$export_file" | tr -d '\r' | sed 's/\\\\/\\/g'
    }
    entry() { export_key "$key"; }
    # Every key of the game's or its publisher's, anywhere in the software of the machine or
    # the user.
    our_keys() {
      for root in 'HKLM\Software' 'HKCU\Software'; do
        export_key "$root" | grep -iE '^\[.*(virdalon|вирдалон)' || :
      done
    }
    # The Wine processes of this prefix whose command line matches $1; the installed game's,
    # started by its Windows or its Unix path.
    game_pattern='^(C:|/).*Virdalon[\\/]virdalon\.exe'
    processes() {
      for pid in $(pgrep -f "$1"); do
        tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | grep -qxF "WINEPREFIX=$prefix" &&
          echo "$pid"
      done
    }

    uninstall() {
      "$run" --prefix "$prefix" "$dir/Uninstall.exe" /S
      # It runs a copy of itself from the temporary folder and returns at once.
      for _ in $(seq 300); do
        [ -e "$dir" ] || [ -e "$menu" ] || break
        sleep 0.1
      done
    }
    # The uninstaller run in place and waited for, as the installer runs an old version's: its
    # status is its own. The folder goes last on its command line, unquoted, which Wine does for
    # arguments without a space.
    uninstall_in_place() {
      "$run" --prefix "$prefix" "$dir/Uninstall.exe" /S '_?=C:\Program' 'Files\Virdalon' \
        >/dev/null 2>&1
    }
    # What the installer puts there, and the entry with which it lists the game.
    installed() {
      for f in LICENSE.txt LICENSES/fonts.txt LICENSES/OFL-1.1.txt Uninstall.exe "$@"; do
        [ -s "$dir/$f" ] || fail "${when:-}not installed: $f"
      done
      [ -f "$menu/Uninstall.lnk" ] || fail "${when:-}no Start-menu entry for the uninstaller"
      [ -f "$menu/Вирдалон.lnk" ] || fail "${when:-}no Start-menu entry for the game"
      got=$(entry) || fail "${when:-}no entry $key"
      # The size, in KiB, is that of the files, to a KiB a file.
      bytes=$(find "$dir" -type f -printf '%s\n' | awk '{ n += $1 } END { print n }')
      files=$(find "$dir" -type f | wc -l)
      size=$(printf "%s\n" "$got" | sed -n 's/^"EstimatedSize"=dword:\([0-9a-f]*\)$/\1/p')
      [ -n "$size" ] && [ $(((bytes / 1024 - 0x$size) * (bytes / 1024 - 0x$size))) -le \
        $((files * files)) ] || fail "${when:-}the entry's size is ${size:-missing}, for $bytes bytes"
      for line in '"DisplayName"="Вирдалон"' "\"DisplayVersion\"=\"$version\"" \
        '"Publisher"="Virdalon developers"' \
        '"UninstallString"="\"C:\Program Files\Virdalon\Uninstall.exe\""' \
        '"QuietUninstallString"="\"C:\Program Files\Virdalon\Uninstall.exe\" /S"' \
        '"InstallLocation"="C:\Program Files\Virdalon"' \
        '"DisplayIcon"="C:\Program Files\Virdalon\virdalon.exe"' \
        '"NoModify"=dword:00000001' '"NoRepair"=dword:00000001'; do
        printf "%s\n" "$got" | grep -qxF "$line" || fail "${when:-}the entry lacks $line; it holds:
$got"
      done
    }
    gone() {
      [ ! -e "$dir" ] || fail "the uninstaller left $(find "$dir" | head -5)"
      [ ! -e "$menu" ] || fail "the uninstaller left the Start-menu folder"
      if got=$(entry); then fail "the uninstaller left the entry: $got"; fi
      [ "$(our_keys)" = "$keys_before" ] || fail "the uninstaller left registry keys:
$(our_keys)"
    }

    # What a failed run left would fail every run after it.
    [ ! -e "$dir/Uninstall.exe" ] || uninstall
    [ ! -e "$dir" ] || fail "$dir is there before installing"
    keys_before=$(our_keys)
    # A failure ends what it left running, an installer waiting on a page included, which would
    # otherwise hold the prefix and its display for the tests after this one.
    setup_pattern=$(basename "$installer" | sed 's/[.]/\\./g')
    game= setup=
    end_all() {
      for pid in $game $setup $(processes "$setup_pattern"); do kill "$pid" 2>/dev/null || :; done
      [ ! -e "$dir/Uninstall.exe" ] || uninstall
    }
    trap end_all EXIT
    "$run" --prefix "$prefix" "$installer" /S
    installed "$@"

    # While the game runs, neither the uninstaller nor a new installer goes on: both end with
    # status 2 and change nothing. Its window shows that its program is loaded.
    "$run" --prefix "$prefix" "$dir/virdalon.exe" >/dev/null 2>&1 &
    game=$!
    for _ in $(seq 150); do
      pid=$(processes "$game_pattern")
      [ -n "$pid" ] && [ -n "$(xdotool search --pid "$pid" 2>/dev/null)" ] && break
      sleep 0.1
    done
    [ -n "$pid" ] || fail "the installed game does not start"
    status=0
    uninstall_in_place || status=$?
    [ "$status" = 2 ] || fail "uninstalling while the game runs ends with status $status, not 2"
    when="after uninstalling while the game runs: " installed "$@"
    status=0
    "$run" --prefix "$prefix" "$installer" /S >/dev/null 2>&1 || status=$?
    [ "$status" = 2 ] || fail "installing while the game runs ends with status $status, not 2"
    when="after installing while the game runs: " installed "$@"
    kill "$game"
    wait "$game" || :
    game=

    # Installed again over itself: the old version goes first, in place.
    "$run" --prefix "$prefix" "$installer" /S
    when="installed again: " installed "$@"

    uninstall
    gone

    # The installer's pages in the system's language, from first to last, and on the last one
    # the game to start, checked: Enter goes through them all and starts it.
    locales="$out/locales"
    mkdir -p "$locales"
    localedef -i ru_RU -f UTF-8 "$locales/ru_RU.UTF-8" 2>/dev/null ||
      fail "cannot make the Russian locale (Debian: apt-get install locales)"
    for case in 'C.UTF-8|Вирдалон Setup' 'ru_RU.UTF-8|Установка Вирдалон'; do
      locale=${case%%|*} title=${case#*|}
      LOCPATH=$locales LC_ALL=$locale "$run" --prefix "$prefix" "$installer" >/dev/null 2>&1 &
      setup=$!
      window=
      for _ in $(seq 300); do
        window=$(xdotool search --name "^$title\$" 2>/dev/null | head -n 1)
        [ -n "$window" ] && break
        sleep 0.1
      done
      [ -n "$window" ] || fail "in $locale, no installer window named '$title'"
      game=
      for _ in $(seq 120); do
        xdotool key --window "$window" Return 2>/dev/null
        sleep 0.5
        game=$(processes "$game_pattern")
        [ -n "$game" ] && break
      done
      [ -n "$game" ] || fail "in $locale, Enter through the pages does not start the game"
      wait "$setup" || fail "in $locale, the installer ends with status $?"
      setup=
      kill $game
      game=
      uninstall
      gone
    done
    echo "PASS: installed, listed, kept while the game runs, reinstalled and uninstalled," \
      "in English and in Russian"
    ;;

  *)
    fail "unknown mode $mode"
    ;;
esac
