#!/bin/sh
# The Windows packages as a user meets them.
#   package_tests.sh zip CPACK_CONFIG OUT TOP [PROGRAM.exe...]
#     the zip that CPack makes into OUT holds, under its one folder TOP, the programs, the licence
#     and the fonts' notices, and nothing else
#   package_tests.sh installer CPACK_CONFIG OUT WINE_RUN PREFIX VERSION [PROGRAM.exe...]
#     under Wine the installer, run silently, puts the same into Program Files with an
#     uninstaller, a Start-menu folder and an entry in the list of installed programs; the
#     uninstaller takes every one of them away again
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
    export_file="$out/entry.reg"
    # The entry as Windows keeps it, in UTF-8 without the .reg file's CRs; a backslash as one,
    # whether the export doubles it (as Windows does) or not (as Wine 8 does).
    entry() {
      rm -f "$export_file"
      "$run" --prefix "$prefix" reg export "$key" "Z:$export_file" /y \
        >/dev/null 2>&1 || return 1
      iconv -f UTF-16 -t UTF-8 "$export_file" | tr -d '\r' | sed 's/\\\\/\\/g'
    }

    uninstall() {
      "$run" --prefix "$prefix" "$dir/Uninstall.exe" /S
      # It runs a copy of itself from the temporary folder and returns at once.
      for _ in $(seq 300); do
        [ -e "$dir" ] || [ -e "$menu" ] || break
        sleep 0.1
      done
    }
    # What a failed run left would fail every run after it.
    [ ! -e "$dir/Uninstall.exe" ] || uninstall
    [ ! -e "$dir" ] || fail "$dir is there before installing"
    trap '[ ! -e "$dir/Uninstall.exe" ] || uninstall' EXIT
    "$run" --prefix "$prefix" "$installer" /S
    for f in LICENSE.txt LICENSES/fonts.txt LICENSES/OFL-1.1.txt Uninstall.exe "$@"; do
      [ -s "$dir/$f" ] || fail "not installed: $f"
    done
    [ -f "$menu/Uninstall.lnk" ] || fail "no Start-menu entry for the uninstaller"
    got=$(entry) || fail "no entry $key"
    for line in '"DisplayName"="Вирдалон"' "\"DisplayVersion\"=\"$version\"" \
      '"Publisher"="Virdalon developers"' \
      '"UninstallString"="\"C:\Program Files\Virdalon\Uninstall.exe\""' \
      '"NoModify"=dword:00000001' '"NoRepair"=dword:00000001'; do
      printf "%s\n" "$got" | grep -qxF "$line" || fail "the entry lacks $line; it holds:
$got"
    done
    for program in "$@"; do
      [ "$program" = virdalon.exe ] || continue
      [ -f "$menu/Вирдалон.lnk" ] || fail "no Start-menu entry for the game"
      printf "%s\n" "$got" | grep -qxF '"DisplayIcon"="C:\Program Files\Virdalon\virdalon.exe"' ||
        fail "the entry shows no icon of the game"
    done

    uninstall
    [ ! -e "$dir" ] || fail "the uninstaller left $(find "$dir" | head -5)"
    [ ! -e "$menu" ] || fail "the uninstaller left the Start-menu folder"
    if got=$(entry); then fail "the uninstaller left the entry: $got"; fi
    echo "PASS: installed, listed and uninstalled"
    ;;

  *)
    fail "unknown mode $mode"
    ;;
esac
