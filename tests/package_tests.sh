#!/bin/sh
# The .deb and the licences, checked as a packager would: the package built as `make package`
# builds it, its file times, its fields and files, the same bytes under another umask, time zone
# and locale and from the source tarball; a packager's own build and install; the game's
# copyright stanza, and a notice and a stanza for every font embedded in it.
#   package_tests.sh as-make SOURCE BUILD OUT      the .deb into OUT, by the Makefile's recipe
#   package_tests.sh lintian OUT                   not one tag from lintian, pedantic ones included
#   package_tests.sh file-times SOURCE OUT         every member stamped with the commit's time
#   package_tests.sh contents OUT APP_ID           its fields, programs, manual pages, launcher
#   package_tests.sh elsewhere DEBS SOURCE BUILD TMP   packed again under umask 002, another
#                                                  time zone and locale: DEBS's .deb
#   package_tests.sh tarball DEBS SOURCE TMP       make dist from two clones, the same bytes;
#                                                  built from it without git: DEBS's .deb
#   package_tests.sh packager SOURCE TMP APP_ID    Debian's flags, BUILD_TESTING=OFF, games/,
#                                                  installed into /usr, /usr/local, ~/.local
#                                                  and DESTDIR stagings: every path named holds
#   package_tests.sh refuses SOURCE TMP            a configuration that cannot be built as asked
#                                                  (a font that is not there) stops, saying why
#   package_tests.sh font-notices NOTICES COPYRIGHT FONT...   the game's and each font's licence
# The checks that build or pack work in a temporary folder of their own under the one given.
set -eu

fail() {
  echo "$*" >&2
  exit 1
}

# A temporary folder of this run's own under $1, removed on every way out.
scratch() {
  mkdir -p "$1"
  tmp=$(mktemp -d "$1/run.XXXXXX")
  trap 'rm -rf "$tmp"' EXIT
  trap 'exit 143' TERM
  trap 'exit 130' INT
}

# The .deb as `make package` makes it from the build in $2, into $3: as from a fresh shell, the
# epoch, if any, from the Makefile itself; `-o build` takes the build as done, for it is.
package_as_make() {
  source=$1 build=$2 out=$3
  mkdir -p "$out"
  printf 'include("%s/CPackConfig.cmake")\nset(CPACK_PACKAGE_DIRECTORY "%s")\n' "$build" "$out" \
    >"$out/CPackConfig.cmake"
  env -u SOURCE_DATE_EPOCH -u MAKEFLAGS -u MFLAGS -u MAKELEVEL \
    make -s -C "$source" -o build package BUILD="$out" >"$out/make.log" 2>&1 ||
    { cat "$out/make.log"; fail "make package failed"; }
  ls "$out"/virdalon_*.deb >/dev/null
}

# Lintian's every tag, pedantic ones included: none.
lintian_silent() {
  said=$(lintian --pedantic "$1" 2>/dev/null) || { echo "$said"; fail "lintian failed on $1"; }
  [ -z "$said" ] || fail "lintian on $1:
$said"
}

# The paths that a manual page's FILES section names, one a line, as it renders in the C locale.
files_named() {
  LC_ALL=C MANWIDTH=1000 man -l "$1" 2>/dev/null |
    awk '/^[A-Z]/ { files = ($0 == "FILES") } files && /^       \// { sub(/^ +/, ""); print }'
}

# A manual page renders without a troff warning in the C locale (ASCII) and in UTF-8.
renders_cleanly() {
  for locale in C C.UTF-8; do
    said=$(LC_ALL=$locale MANWIDTH=80 man --warnings -l "$1" 2>&1 >/dev/null)
    [ -z "$said" ] || fail "$1 in the locale $locale:
$said"
  done
}

# An install under PREFIX, staged in DESTDIR (or none): the launcher runs the installed game,
# the manual pages name it and the files installed beside it, and render cleanly.
#   check_install ROOT PREFIX BINDIR APP_ID BUILT_GAME
check_install() {
  root=$1 prefix=$2 bindir=$3 app_id=$4 built=$5
  launcher="$root$prefix/share/applications/$app_id.desktop"
  [ -f "$launcher" ] || fail "no launcher at $launcher"
  exec_line=$(sed -n 's/^Exec=//p' "$launcher")
  [ "$exec_line" = "$prefix/$bindir/virdalon" ] ||
    fail "the launcher runs $exec_line, not $prefix/$bindir/virdalon"
  cmp -s "$root$exec_line" "$built" || fail "$root$exec_line is not the game built"
  [ -x "$root$prefix/$bindir/virdalon-race-sim" ] || fail "no $prefix/$bindir/virdalon-race-sim"
  for page in virdalon virdalon-race-sim; do
    file="$root$prefix/share/man/man6/$page.6"
    [ -f "$file" ] || fail "no manual page $file"
    renders_cleanly "$file"
    named=$(files_named "$file")
    [ -n "$named" ] || fail "$file names no file"
    old_ifs=$IFS
    IFS='
'
    for path in $named; do
      # Unquoted, for the icons' sizes are a pattern.
      set -- $root$path
      [ -e "$1" ] || fail "$page.6 names $path, which $prefix does not hold"
    done
    IFS=$old_ifs
  done
  files_named "$root$prefix/share/man/man6/virdalon.6" | grep -qx "$exec_line" ||
    fail "virdalon.6 does not name $exec_line"
  files_named "$root$prefix/share/man/man6/virdalon-race-sim.6" |
    grep -qx "$prefix/$bindir/virdalon-race-sim" ||
    fail "virdalon-race-sim.6 does not name $prefix/$bindir/virdalon-race-sim"
}

case "$1" in
as-make)
  source=$2 build=$3 out=$4
  rm -rf "$out"
  package_as_make "$source" "$build" "$out"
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

contents)
  out=$2 app_id=$3
  deb=$(ls "$out"/virdalon_*.deb)
  [ "$(dpkg-deb -f "$deb" Section)" = games ] || fail "the package's section is not games"
  # Qt's Wayland platform, which no library dependency brings, loaded on a Wayland session.
  dpkg-deb -f "$deb" Recommends | grep -qw qt6-wayland || fail "the package does not recommend qt6-wayland"
  files=$(dpkg-deb -c "$deb" | awk '{ print $6 }')
  for file in ./usr/games/virdalon ./usr/games/virdalon-race-sim ./usr/share/man/man6/virdalon.6.gz \
              ./usr/share/man/man6/virdalon-race-sim.6.gz ./usr/share/applications/"$app_id".desktop; do
    printf '%s\n' "$files" | grep -qxF "$file" || fail "the package holds no $file"
  done
  dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/applications/"$app_id".desktop |
    grep -qx 'Exec=/usr/games/virdalon' || fail "the package's launcher does not run /usr/games/virdalon"
  ;;

elsewhere)
  debs=$2 source=$3 build=$4
  scratch "$5"
  (umask 002 && TZ=Pacific/Kiritimati LC_ALL=C.UTF-8 package_as_make "$source" "$build" "$tmp")
  cmp "$debs"/virdalon_*.deb "$tmp"/virdalon_*.deb ||
    fail "under umask 002, another time zone and locale the .deb differs"
  ;;

tarball)
  debs=$2 source=$3
  scratch "$4"
  git -C "$source" rev-parse --verify -q HEAD >/dev/null || { echo "not a git checkout"; exit 77; }
  # The .deb to match is this checkout's: of its commit only when nothing is changed.
  if [ -n "$(git -C "$source" status --porcelain --untracked-files=no)" ]; then
    echo "changes not committed: the tarball would not be this build's"
    exit 77
  fi
  # The source tarball from this checkout and from a clone of it made otherwise: the same bytes.
  sh "$source/scripts/dist" "$tmp/dist" "$source" >/dev/null
  (umask 002 && git clone -q --no-hardlinks "$source" "$tmp/clone")
  TZ=Asia/Kathmandu LC_ALL=C.UTF-8 sh "$source/scripts/dist" "$tmp/dist-of-clone" "$tmp/clone" >/dev/null
  tarball=$(ls "$tmp"/dist/virdalon-*.tar.gz)
  cmp "$tarball" "$tmp"/dist-of-clone/virdalon-*.tar.gz || fail "two clones' source tarballs differ"
  listed=$(tar -tzf "$tarball")
  if printf '%s\n' "$listed" | grep -E '^[^/]+/(build[^/]*|\.git)/'; then
    fail "the source tarball holds a build folder or git's"
  fi
  name=$(basename "$tarball" .tar.gz)
  tar -xzOf "$tarball" "$name/.source-stamp" | grep -qx "date $(git -C "$source" log -1 --format=%ct)" ||
    fail "the tarball's .source-stamp does not carry the commit's time"
  # Built from it as a user would, without git (none above the folder either), under umask
  # 002, in another time zone and locale, and packed: this checkout's .deb, made as make makes it.
  mkdir "$tmp/unpacked"
  tar -xzf "$tarball" -C "$tmp/unpacked"
  (cd "$tmp/unpacked/$name" && umask 002 &&
    env -u SOURCE_DATE_EPOCH -u MAKEFLAGS -u MFLAGS -u MAKELEVEL GIT_CEILING_DIRECTORIES="$tmp" \
      TZ=America/St_Johns LC_ALL=C.UTF-8 \
      make package CMAKE_FLAGS=-DBUILD_TESTING=OFF JOBS="${VIRDALON_TEST_JOBS:-4}" >"$tmp/make.log" 2>&1) ||
    { tail -n 40 "$tmp/make.log"; fail "make package failed in the unpacked tarball"; }
  built=$(ls "$tmp/unpacked/$name"/build/virdalon_*.deb)
  cmp "$debs"/virdalon_*.deb "$built" || fail "the tarball's .deb differs from this checkout's"
  lintian_silent "$built"
  ;;

packager)
  source=$2 app_id=$4
  scratch "$3"
  # Debian 12's flags with every hardening, and _FORTIFY_SOURCE=3 in place of its 2.
  export DEB_BUILD_MAINT_OPTIONS=hardening=+all
  cppflags=$(dpkg-buildflags --get CPPFLAGS | sed 's/_FORTIFY_SOURCE=2/_FORTIFY_SOURCE=3/')
  CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS) $cppflags"
  LDFLAGS=$(dpkg-buildflags --get LDFLAGS)
  case "$CXXFLAGS" in *_FORTIFY_SOURCE=3*) ;; *) fail "no _FORTIFY_SOURCE=3 in $CXXFLAGS" ;; esac
  export CXXFLAGS LDFLAGS
  build=$tmp/build
  cmake -S "$source" -B "$build" -DCMAKE_BUILD_TYPE=None -DBUILD_TESTING=OFF \
    -DCMAKE_INSTALL_PREFIX=/usr -DCMAKE_INSTALL_BINDIR=games >"$tmp/configure.log" 2>&1 ||
    { cat "$tmp/configure.log"; fail "configuring failed"; }
  # Only what is installed, which is what a packager's build makes that counts here.
  cmake --build "$build" -j "${VIRDALON_TEST_JOBS:-4}" --target virdalon race-sim >"$tmp/build.log" 2>&1 ||
    { tail -n 40 "$tmp/build.log"; fail "building failed"; }
  # Their flags, without -Werror, warn of nothing in our code (a _FORTIFY_SOURCE defined twice).
  if grep -E 'warning:' "$tmp/build.log"; then fail "the build warned"; fi
  grep -q -- '-D_FORTIFY_SOURCE=3' "$build/compile_commands.json" || fail "the packager's flags were not used"
  if grep -q -- '-Werror[^=]' "$build/compile_commands.json"; then fail "-Werror in a packager's build"; fi
  "$source/tests/hardening.sh" "$build/virdalon" >/dev/null || fail "the packager's game is not hardened"
  # Installed as a packager does, into a staging DESTDIR under the configured /usr; then with
  # prefixes given as it installs: /usr/local staged, and ~/.local, for real.
  DESTDIR="$tmp/staged" cmake --install "$build" >"$tmp/install.log" 2>&1 ||
    { cat "$tmp/install.log"; fail "installing into DESTDIR failed"; }
  check_install "$tmp/staged" /usr games "$app_id" "$build/virdalon"
  DESTDIR="$tmp/local" cmake --install "$build" --prefix /usr/local >>"$tmp/install.log" 2>&1 ||
    { cat "$tmp/install.log"; fail "installing into /usr/local failed"; }
  check_install "$tmp/local" /usr/local games "$app_id" "$build/virdalon"
  HOME=$tmp/home cmake --install "$build" --prefix "$tmp/home/.local" >>"$tmp/install.log" 2>&1 ||
    { cat "$tmp/install.log"; fail "installing into ~/.local failed"; }
  check_install "" "$tmp/home/.local" games "$app_id" "$build/virdalon"
  ;;

refuses)
  source=$2
  scratch "$3"
  # Settings that cannot be built as asked stop the configuration, saying why; none is ignored.
  while IFS='|' read -r setting said; do
    if cmake -S "$source" -B "$tmp/build" -DBUILD_TESTING=OFF "$setting" >"$tmp/log" 2>&1; then
      fail "configured with $setting"
    fi
    # CMake wraps its messages: compared with every run of white space as one space.
    tr -s "[:space:]" " " <"$tmp/log" | grep -qF "$said" ||
      { cat "$tmp/log"; fail "$setting: not refused with \"$said\""; }
    rm -rf "$tmp/build"
  done <<SETTINGS
-DVIRDALON_FONT_SANS=$tmp/nonexistent/LiberationSans-Regular.ttf|VIRDALON_FONT_SANS=$tmp/nonexistent/LiberationSans-Regular.ttf: there is no such font file
-DVIRDALON_FONT_BLACKLETTER=$tmp|VIRDALON_FONT_BLACKLETTER=$tmp: there is no such font file
-DVIRDALON_FONTS=$tmp/a.ttf;$tmp/b.ttf|point those at the font files instead
SETTINGS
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
