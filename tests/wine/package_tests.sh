#!/bin/sh
# The Windows packages as a user meets them.
#   package_tests.sh zip CPACK_CONFIG OUT TOP [PROGRAM.exe...]
#     the zip that CPack makes into OUT holds, under its one folder TOP, the programs, the licence
#     and the fonts' notices, and nothing else
#   package_tests.sh installer CPACK_CONFIG OUT WINE_RUN PREFIX VERSION PROGRAM_FILES
#                    RUN_REGISTERED.exe [PROGRAM.exe...]
#     under Wine, in the session PREFIX's own display, the installer, run silently, puts the
#     same into PROGRAM_FILES with an uninstaller, a Start-menu folder and an entry in the list
#     of installed programs; while the game runs neither it nor the uninstaller changes a
#     thing, and says so by its status; it does not install over an old version that fails to
#     uninstall; the uninstaller, run as the entry says, takes every one of them away again
#     before it ends, registry keys, the folders that the installer made and its own
#     temporary copy included; run as a person runs it, the installer speaks English or
#     Russian as the system does, and its last page starts the game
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
    run=$1 prefix=$2 version=$3 program_files=$4 registered=$5
    shift 5
    package NSIS exe
    installer=$made
    # Where the game goes, as Unix and Windows name it; a case may install it elsewhere.
    home() {
      win_dir=$1
      dir="$prefix/drive_c/$(printf '%s' "${win_dir#C:?}" | tr '\134' /)"
    }
    home "C:\\$program_files\\Virdalon"
    menu="$prefix/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Вирдалон"
    key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Virdalon'
    export_file="$out/export.reg"
    # Cyrillic in patterns and window names, whatever the caller's locale.
    export LC_ALL=C.UTF-8
    DISPLAY=$(cut -d' ' -f2 "$prefix.xvfb") || fail "no Wine session"
    export DISPLAY
    # What the test is doing, said when it ends in any way but through fail.
    doing="starting"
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
    # What the temporary folders of the prefix hold, one name a line.
    in_temp() {
      find "$prefix/drive_c/windows/temp" "$prefix/drive_c/users"/*/Temp -mindepth 1 -maxdepth 1 \
        -printf '%p\n' 2>/dev/null | LC_ALL=C sort
    }
    # The Wine processes of this prefix whose command line matches $1; the installed game's,
    # started by its Windows or its Unix path.
    game_pattern='^(C:|/).*Virdalon[\\/]virdalon\.exe'
    processes() {
      for pid in $(pgrep -f "$1"); do
        if tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | grep -qxF "WINEPREFIX=$prefix"; then
          echo "$pid"
        fi
      done
    }
    # Waits until the command after $1 succeeds, for at most $bound seconds, which the first
    # install measured; $1 says what for.
    bound=60
    await() {
      what=$1
      shift
      deadline=$(($(date +%s) + bound))
      until "$@"; do
        [ "$(date +%s)" -le "$deadline" ] || fail "${when:-}no $what within $bound s"
        sleep 0.1
      done
    }

    # Runs a program under Wine for at most $bound seconds; its status is the program's, and
    # one that runs longer fails the test, saying which.
    bounded() {
      timeout "$bound" "$run" --prefix "$prefix" "$@" || {
        status=$?
        [ "$status" != 124 ] || fail "${when:-}$(basename "$1") did not end within $bound s"
        return "$status"
      }
    }

    # The uninstaller as the list of installed programs has a package manager run it: silently,
    # and waited for. Its status is the uninstaller's.
    uninstall_registered() {
      bounded "$registered" Virdalon QuietUninstallString >/dev/null 2>&1
    }
    uninstall() {
      doing="${when:-}uninstalling"
      status=0
      uninstall_registered || status=$?
      [ "$status" = 0 ] || fail "${when:-}the registered silent uninstall ends with status $status"
    }
    # The uninstaller run in place and waited for, as the installer runs an old version's: its
    # status is its own. The folder goes last on its command line, unquoted, which Wine does for
    # arguments without a space.
    uninstall_in_place() {
      set -f
      # shellcheck disable=SC2086 # the folder is split on spaces on purpose
      set -- /S _?=$win_dir
      set +f
      bounded "$dir/Uninstall.exe" "$@" >/dev/null 2>&1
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
      [ -n "$size" ] || fail "${when:-}the entry has no size"
      [ $(((bytes / 1024 - 0x$size) * (bytes / 1024 - 0x$size))) -le $((files * files)) ] ||
        fail "${when:-}the entry's size is $size, for $bytes bytes"
      for line in '"DisplayName"="Вирдалон"' "\"DisplayVersion\"=\"$version\"" \
        '"Publisher"="Virdalon developers"' "\"InstallLocation\"=\"$win_dir\"" \
        "\"DisplayIcon\"=\"$win_dir\\virdalon.exe\"" \
        '"NoModify"=dword:00000001' '"NoRepair"=dword:00000001'; do
        printf "%s\n" "$got" | grep -qxF "$line" || fail "${when:-}the entry lacks $line; it holds:
$got"
      done
      # Both ways to uninstall run the uninstaller of this folder, the quiet one silently.
      for value in UninstallString QuietUninstallString; do
        printf "%s\n" "$got" | grep "^\"$value\"=" | grep -qF "$win_dir\\Uninstall.exe" ||
          fail "${when:-}the entry's $value does not run $win_dir\\Uninstall.exe; it holds:
$got"
      done
      printf "%s\n" "$got" | grep '^"QuietUninstallString"=' | grep -qE ' /S( |"?$)' ||
        fail "${when:-}the entry's QuietUninstallString is not silent"
    }
    # Nothing left of the game: its folders, the folders that the installer made for it, its
    # keys, or anything the uninstaller put in the temporary folder.
    gone() {
      [ ! -e "$dir" ] || fail "${when:-}the uninstaller left $(find "$dir" | head -5)"
      [ -z "${made_folder:-}" ] || [ ! -e "$made_folder" ] || fail "${when:-}the uninstaller left $made_folder"
      [ ! -e "$menu" ] || fail "${when:-}the uninstaller left the Start-menu folder"
      if got=$(entry); then fail "${when:-}the uninstaller left the entry: $got"; fi
      [ "$(our_keys)" = "$keys_before" ] || fail "${when:-}the uninstaller left registry keys:
$(our_keys)"
      left=$(in_temp | LC_ALL=C comm -13 "$out/temp-before" -)
      [ -z "$left" ] || fail "${when:-}the uninstaller left in the temporary folder: $left"
    }

    # A failure ends what it left running, an installer waiting on a page included, which would
    # otherwise hold the prefix and its display for the tests after this one, and says what it
    # was doing if nothing has said why.
    setup_pattern=$(basename "$installer" | sed 's/[.]/\\./g')
    game='' setup='' failed=''
    # shellcheck disable=SC2317 # run by the trap
    end_all() {
      status=$?
      [ "$status" = 0 ] || [ -n "$failed" ] || echo "FAIL: ended with status $status while $doing"
      for pid in $game $setup $(processes "$setup_pattern"); do kill "$pid" 2>/dev/null || :; done
      if cmp -s "$registered" "$dir/Uninstall.exe"; then cp "$out/Uninstall.exe" "$dir/Uninstall.exe"; fi
      [ ! -e "$dir/Uninstall.exe" ] || uninstall_registered || :
    }
    trap end_all EXIT
    fail() {
      failed=1
      echo "FAIL: $*"
      exit 1
    }

    # What a failed run left would fail every run after it: uninstalled, or else removed.
    doing="cleaning up after an earlier run"
    [ ! -e "$dir/Uninstall.exe" ] || uninstall_registered || :
    for left in "$dir" "$menu" "$prefix/drive_c/Игры"; do
      [ ! -e "$left" ] || { echo "removing $left, left by an earlier run"; rm -rf "$left"; }
    done
    if entry >/dev/null; then
      "$run" --prefix "$prefix" reg delete "$key" /f >/dev/null 2>&1 || :
    fi
    keys_before=$(our_keys)
    in_temp >"$out/temp-before"

    # The first install, given 5 minutes, tells how fast the machine is now: every wait after
    # it is bounded by 20 times as long, and at least 60 s.
    doing="installing"
    began=$(date +%s)
    bound=300 bounded "$installer" /S
    took=$(($(date +%s) - began))
    bound=60
    [ $((took * 20)) -le "$bound" ] || bound=$((took * 20))
    installed "$@"

    # While the game runs, neither the uninstaller nor a new installer goes on: both end with
    # status 2 and change nothing, whether the uninstaller is run as listed or in place. Its
    # window shows that its program is loaded.
    doing="starting the installed game"
    "$run" --prefix "$prefix" "$dir/virdalon.exe" >/dev/null 2>&1 &
    game=$!
    game_window() {
      for pid in $(processes "$game_pattern"); do
        [ -z "$(xdotool search --pid "$pid" 2>/dev/null)" ] || return 0
      done
      return 1
    }
    await "window of the installed game" game_window
    for how in uninstall_registered uninstall_in_place; do
      doing="uninstalling while the game runs ($how)"
      status=0
      $how || status=$?
      [ "$status" = 2 ] || fail "uninstalling while the game runs ($how) ends with status $status, not 2"
      when="after uninstalling while the game runs ($how): " installed "$@"
    done
    doing="installing while the game runs"
    status=0
    bounded "$installer" /S >/dev/null 2>&1 || status=$?
    [ "$status" = 2 ] || fail "installing while the game runs ends with status $status, not 2"
    when="after installing while the game runs: " installed "$@"
    kill "$game" 2>/dev/null || :
    wait "$game" || :
    game=''

    # An old version whose uninstaller fails is not installed over: the installer stops with
    # a status that says so and leaves the old version as it was.
    doing="installing over an old version whose uninstaller fails"
    cp "$dir/Uninstall.exe" "$out/Uninstall.exe"
    cp "$registered" "$dir/Uninstall.exe"
    status=0
    bounded "$installer" /S >/dev/null 2>&1 || status=$?
    [ "$status" != 0 ] || fail "the installer goes on when the old version's uninstaller fails"
    cmp -s "$registered" "$dir/Uninstall.exe" ||
      fail "the installer replaced an old version whose uninstaller failed"
    cp "$out/Uninstall.exe" "$dir/Uninstall.exe"

    # Installed again over itself: the old version goes first, in place.
    doing="installing again over itself"
    bounded "$installer" /S
    when="installed again: " installed "$@"
    uninstall
    when="uninstalled: " gone

    # Installed into folders that it makes, which go with it.
    doing="installing into folders of its own"
    home 'C:\Игры\Вирдалон'
    made_folder="$prefix/drive_c/Игры"
    bounded "$installer" /S "/D=$win_dir"
    when="installed into $win_dir: " installed "$@"
    when="installed into $win_dir: " uninstall
    when="installed into $win_dir: " gone
    home "C:\\$program_files\\Virdalon"
    made_folder=''

    # The installer's pages in the system's language, from first to last, and on the last one
    # the game to start, checked: Enter goes through them all and starts it.
    locales="$out/locales"
    mkdir -p "$locales"
    localedef -i ru_RU -f UTF-8 "$locales/ru_RU.UTF-8" 2>/dev/null ||
      fail "cannot make the Russian locale (Debian: apt-get install locales)"
    for case in 'C.UTF-8|Вирдалон Setup' 'ru_RU.UTF-8|Установка Вирдалон'; do
      locale=${case%%|*} title=${case#*|}
      doing="running the installer in $locale"
      LOCPATH=$locales LC_ALL=$locale "$run" --prefix "$prefix" "$installer" >/dev/null 2>&1 &
      setup=$!
      installer_window() {
        window=$(xdotool search --name "^$title\$" 2>/dev/null | head -n 1)
        [ -n "$window" ]
      }
      when="in $locale: " await "installer window named '$title'" installer_window
      # Enter on each page, paced by the pages' coming, until the last one starts the game.
      game_started() {
        xdotool key --window "$window" Return 2>/dev/null || :
        sleep 0.4
        game=$(processes "$game_pattern")
        [ -n "$game" ]
      }
      when="in $locale: " await "game started by Enter through the pages" game_started
      installer_ended() { ! kill -0 "$setup" 2>/dev/null; }
      when="in $locale: " await "end of the installer after its last page" installer_ended
      wait "$setup" || fail "in $locale, the installer ends with status $?"
      setup=''
      for pid in $game; do kill "$pid" 2>/dev/null || :; done
      game=''
      when="in $locale: " uninstall
      when="in $locale: " gone
    done
    echo "PASS: installed, listed, kept while the game runs, kept when the old version's" \
      "uninstaller fails, reinstalled, installed into new folders and uninstalled without a" \
      "trace, in English and in Russian"
    ;;

  *)
    fail "unknown mode $mode"
    ;;
esac
