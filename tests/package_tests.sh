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
#                                                  time zone and locale, into a folder named
#                                                  with a space and Cyrillic letters: DEBS's .deb
#   package_tests.sh tarball DEBS SOURCE TMP       make dist from two clones, the same bytes
#                                                  under umask 002 and not as root; built from
#                                                  it without git, in a folder named with a
#                                                  space and Cyrillic letters: DEBS's .deb
#   package_tests.sh packager SOURCE TMP APP_ID    Debian's flags, BUILD_TESTING=OFF, games/,
#                                                  in a folder named with a space and Cyrillic
#                                                  letters, installed into /usr, /usr/local, ~/.local
#                                                  and DESTDIR stagings: every path named holds
#   package_tests.sh untyped SOURCE TMP            configured with no build type, as a plain
#                                                  `cmake -S . -B build` does: optimised, which
#                                                  the fortified calls of a hardened game need
#   package_tests.sh refuses SOURCE TMP            a configuration that cannot be built as asked
#                                                  (a font that is not there) stops, saying why
#   package_tests.sh font-notices NOTICES COPYRIGHT FONT...   the game's and each font's licence
# The checks that build or pack work in a temporary folder of their own under the one given.
set -eu

# shellcheck source-path=SCRIPTDIR source=fail.sh
. "$(dirname "$0")/fail.sh"

# A temporary folder of this run's own under $1, removed on every way out.
scratch() {
  mkdir -p "$1"
  tmp=$(mktemp -d "$1/run.XXXXXX")
  trap 'rm -rf "$tmp"' EXIT
  trap 'exit 143' TERM
  trap 'exit 130' INT
}

# Runs the command as a user who is not root, whose tar gives what it extracts the umask's modes
# where root's keeps the archive's: as this one, if not root; as root without its powers, in a
# user namespace of its own; or, where none can be made, as nobody.
as_not_root() {
  if [ "$(id -u)" != 0 ]; then
    "$@"
  elif unshare --user true 2>/dev/null; then
    unshare --user "$@"
  else
    chmod a+rx "$tmp"
    env HOME="$tmp" GIT_CONFIG_COUNT=1 GIT_CONFIG_KEY_0=safe.directory GIT_CONFIG_VALUE_0='*' \
      setpriv --reuid=65534 --regid=65534 --clear-groups "$@"
  fi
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
    { cat "$out/make.log"; give_up "make package failed"; }
  ls "$out"/virdalon_*.deb >/dev/null
}

# Lintian's every tag, pedantic ones included: none.
lintian_silent() {
  said=$(lintian --pedantic "$1" 2>/dev/null) || { echo "$said"; give_up "lintian failed on $1"; }
  [ -z "$said" ] || give_up "lintian on $1:
$said"
}

# The paths that a manual page's FILES section names, one a line, as it renders in UTF-8, which
# shows any folder's name.
files_named() {
  LC_ALL=C.UTF-8 MANWIDTH=1000 man -l "$1" 2>/dev/null |
    awk '/^[A-Z]/ { files = ($0 == "FILES") } files && /^       \// { sub(/^ +/, ""); print }'
}

# A manual page renders without a troff warning in the C locale (ASCII) and in UTF-8; in UTF-8
# alone where it names files in the folder $2 whose name is not ASCII, which no ASCII can show.
renders_cleanly() {
  locales="C C.UTF-8"
  if printf '%s' "$2" | LC_ALL=C grep -q '[^ -~]'; then locales=C.UTF-8; fi
  for locale in $locales; do
    said=$(LC_ALL=$locale MANWIDTH=80 man --warnings -l "$1" 2>&1 >/dev/null)
    [ -z "$said" ] || give_up "$1 in the locale $locale:
$said"
  done
}

# The program that a launcher's Exec line $1 runs, as the desktop entry's rules read it: a path
# with more than the plainest characters is quoted, its \" \` \$ \\ escaped, and every
# backslash escaped again as the entry's strings escape it; %% is a %.
exec_path() {
  case $1 in
    \"*) printf '%s\n' "$1" | sed -e 's/^"//' -e 's/"$//' -e 's/\\\\/\\/g' -e 's/\\\([\\"`$]\)/\1/g' \
      -e 's/%%/%/g' ;;
    *) printf '%s\n' "$1" | sed 's/%%/%/g' ;;
  esac
}

# An install under PREFIX, staged in DESTDIR (or none): the launcher runs the installed game,
# the manual pages name it and the files installed beside it, and render cleanly.
#   check_install ROOT PREFIX BINDIR APP_ID BUILT_GAME
check_install() {
  root=$1 prefix=$2 bindir=$3 app_id=$4 built=$5
  launcher="$root$prefix/share/applications/$app_id.desktop"
  [ -f "$launcher" ] || give_up "no launcher at $launcher"
  exec_line=$(exec_path "$(sed -n 's/^Exec=//p' "$launcher")")
  [ "$exec_line" = "$prefix/$bindir/virdalon" ] ||
    give_up "the launcher runs $exec_line, not $prefix/$bindir/virdalon"
  cmp -s "$root$exec_line" "$built" || give_up "$root$exec_line is not the game built"
  [ -x "$root$prefix/$bindir/virdalon-race-sim" ] || give_up "no $prefix/$bindir/virdalon-race-sim"
  for page in virdalon virdalon-race-sim; do
    file="$root$prefix/share/man/man6/$page.6"
    [ -f "$file" ] || give_up "no manual page $file"
    renders_cleanly "$file" "$prefix"
    named=$(files_named "$file")
    [ -n "$named" ] || give_up "$file names no file"
    old_ifs=$IFS
    IFS='
'
    for path in $named; do
      # The path unquoted, for the icons' sizes are a pattern; split at new lines alone.
      # shellcheck disable=SC2086
      set -- "$root"$path
      [ -e "$1" ] || give_up "$page.6 names $path, which $prefix does not hold"
    done
    IFS=$old_ifs
  done
  files_named "$root$prefix/share/man/man6/virdalon.6" | grep -qx "$exec_line" ||
    give_up "virdalon.6 does not name $exec_line"
  files_named "$root$prefix/share/man/man6/virdalon-race-sim.6" |
    grep -qx "$prefix/$bindir/virdalon-race-sim" ||
    give_up "virdalon-race-sim.6 does not name $prefix/$bindir/virdalon-race-sim"
}

case "$1" in
as-make)
  source=$2 build=$3 out=$4
  rm -rf "$out"
  package_as_make "$source" "$build" "$out"
  ;;

lintian)
  out=$(lintian --pedantic "$2"/virdalon_*.deb 2>/dev/null) || give_up "lintian failed: $out"
  [ -z "$out" ] || give_up "$out"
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
  [ -z "$bad" ] || give_up "stamped otherwise than with the commit's time, $want:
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
    [ "$mtime" = "$epoch" ] || give_up "the archive member $name is stamped $mtime, not $epoch"
    at=$((at + 60 + length + length % 2))
  done
  ;;

contents)
  out=$2 app_id=$3
  deb=$(ls "$out"/virdalon_*.deb)
  [ "$(dpkg-deb -f "$deb" Section)" = games ] || give_up "the package's section is not games"
  # Qt's Wayland platform, which no library dependency brings, loaded on a Wayland session.
  dpkg-deb -f "$deb" Recommends | grep -qw qt6-wayland || give_up "the package does not recommend qt6-wayland"
  files=$(dpkg-deb -c "$deb" | awk '{ print $6 }')
  for file in ./usr/games/virdalon ./usr/games/virdalon-race-sim ./usr/share/man/man6/virdalon.6.gz \
              ./usr/share/man/man6/virdalon-race-sim.6.gz ./usr/share/applications/"$app_id".desktop; do
    printf '%s\n' "$files" | grep -qxF "$file" || give_up "the package holds no $file"
  done
  dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/applications/"$app_id".desktop |
    grep -qx 'Exec=/usr/games/virdalon' || give_up "the package's launcher does not run /usr/games/virdalon"
  ;;

elsewhere)
  debs=$2 source=$3 build=$4
  scratch "$5"
  # Into a folder whose name has a space and Cyrillic letters, as make is told it.
  where="$tmp/Мои игры"
  (umask 002 && TZ=Pacific/Kiritimati LC_ALL=C.UTF-8 package_as_make "$source" "$build" "$where")
  cmp "$debs"/virdalon_*.deb "$where"/virdalon_*.deb ||
    give_up "under umask 002, another time zone and locale, in $where, the .deb differs"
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
  # The source tarball from this checkout and from a clone of it made otherwise: in a folder
  # whose name has a space and Cyrillic letters, under umask 002, by a user who is not root, in
  # another time zone and locale. The same bytes, with the modes git gives.
  sh "$source/scripts/dist" "$tmp/dist" "$source" >/dev/null
  where="$tmp/Мои игры"
  mkdir "$where" "$where/dist-of-clone"
  chmod a+rwx "$where" "$where/dist-of-clone"
  (umask 002 && git clone -q --no-hardlinks "$source" "$where/clone" &&
    TZ=Asia/Kathmandu LC_ALL=C.UTF-8 as_not_root sh "$source/scripts/dist" "$where/dist-of-clone" \
      "$where/clone" >/dev/null) || give_up "make dist failed in $where/clone"
  tarball=$(ls "$tmp"/dist/virdalon-*.tar.gz)
  cmp "$tarball" "$where"/dist-of-clone/virdalon-*.tar.gz || give_up "two clones' source tarballs differ"
  modes=$(tar -tvzf "$tarball" | awk '{ print $1 }' | LC_ALL=C sort -u | tr '\n' ' ')
  [ "$modes" = "-rw-r--r-- -rwxr-xr-x drwxr-xr-x " ] ||
    give_up "the source tarball's members have the modes $modes, not git's 644 and 755"
  listed=$(tar -tzf "$tarball")
  if printf '%s\n' "$listed" | grep -E '^[^/]+/(build[^/]*|\.git)/'; then
    give_up "the source tarball holds a build folder or git's"
  fi
  name=$(basename "$tarball" .tar.gz)
  tar -xzOf "$tarball" "$name/.source-stamp" | grep -qx "date $(git -C "$source" log -1 --format=%ct)" ||
    give_up "the tarball's .source-stamp does not carry the commit's time"
  # Built from it as a user would, without git (none above the folder either), under umask
  # 002, in another time zone and locale, in that folder, and packed: this checkout's .deb, made
  # as make makes it.
  mkdir "$where/unpacked"
  tar -xzf "$tarball" -C "$where/unpacked"
  (cd "$where/unpacked/$name" && umask 002 &&
    env -u SOURCE_DATE_EPOCH -u MAKEFLAGS -u MFLAGS -u MAKELEVEL GIT_CEILING_DIRECTORIES="$tmp" \
      TZ=America/St_Johns LC_ALL=C.UTF-8 \
      make package CMAKE_FLAGS=-DBUILD_TESTING=OFF JOBS="${VIRDALON_TEST_JOBS:-4}" >"$tmp/make.log" 2>&1) ||
    { tail -n 40 "$tmp/make.log"; give_up "make package failed in the unpacked tarball"; }
  built=$(ls "$where/unpacked/$name"/build/virdalon_*.deb)
  cmp "$debs"/virdalon_*.deb "$built" || give_up "the tarball's .deb differs from this checkout's"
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
  case "$CXXFLAGS" in *_FORTIFY_SOURCE=3*) ;; *) give_up "no _FORTIFY_SOURCE=3 in $CXXFLAGS" ;; esac
  export CXXFLAGS LDFLAGS
  # In a folder whose name has a space and Cyrillic letters, as a person's may.
  where="$tmp/Мои игры"
  build=$where/build
  cmake -S "$source" -B "$build" -DCMAKE_BUILD_TYPE=None -DBUILD_TESTING=OFF \
    -DCMAKE_INSTALL_PREFIX=/usr -DCMAKE_INSTALL_BINDIR=games >"$tmp/configure.log" 2>&1 ||
    { cat "$tmp/configure.log"; give_up "configuring failed"; }
  # Only what is installed, which is what a packager's build makes that counts here, and the
  # layers' check that every build runs, which reads the folders' names.
  cmake --build "$build" -j "${VIRDALON_TEST_JOBS:-4}" --target virdalon race-sim layers >"$tmp/build.log" 2>&1 ||
    { tail -n 40 "$tmp/build.log"; give_up "building failed"; }
  # Their flags, without -Werror, warn of nothing in our code (a _FORTIFY_SOURCE defined twice).
  if grep -E 'warning:' "$tmp/build.log"; then give_up "the build warned"; fi
  grep -q -- '-D_FORTIFY_SOURCE=3' "$build/compile_commands.json" || give_up "the packager's flags were not used"
  if grep -q -- '-Werror[^=]' "$build/compile_commands.json"; then give_up "-Werror in a packager's build"; fi
  "$source/tests/hardening.sh" "$build/virdalon" >/dev/null || give_up "the packager's game is not hardened"
  # Installed as a packager does, into a staging DESTDIR under the configured /usr; then with
  # prefixes given as it installs: /usr/local staged, and ~/.local, for real.
  DESTDIR="$tmp/staged" cmake --install "$build" >"$tmp/install.log" 2>&1 ||
    { cat "$tmp/install.log"; give_up "installing into DESTDIR failed"; }
  check_install "$tmp/staged" /usr games "$app_id" "$build/virdalon"
  DESTDIR="$tmp/local" cmake --install "$build" --prefix /usr/local >>"$tmp/install.log" 2>&1 ||
    { cat "$tmp/install.log"; give_up "installing into /usr/local failed"; }
  check_install "$tmp/local" /usr/local games "$app_id" "$build/virdalon"
  HOME=$where/home cmake --install "$build" --prefix "$where/home/.local" >>"$tmp/install.log" 2>&1 ||
    { cat "$tmp/install.log"; give_up "installing into ~/.local failed"; }
  check_install "" "$where/home/.local" games "$app_id" "$build/virdalon"
  ;;

untyped)
  source=$2
  scratch "$3"
  env -u CMAKE_BUILD_TYPE cmake -S "$source" -B "$tmp/build" -DBUILD_TESTING=OFF >"$tmp/log" 2>&1 ||
    { cat "$tmp/log"; give_up "configuring with no build type failed"; }
  unoptimised=$(grep '"command"' "$tmp/build/compile_commands.json" | grep -v -- ' -O2 ' || :)
  [ -z "$unoptimised" ] || give_up "given no build type, compiled without optimisation:
$unoptimised"
  ;;

refuses)
  source=$2
  scratch "$3"
  # Settings that cannot be built as asked stop the configuration, saying why; none is ignored.
  while IFS='|' read -r setting said; do
    if cmake -S "$source" -B "$tmp/build" -DBUILD_TESTING=OFF "$setting" >"$tmp/log" 2>&1; then
      give_up "configured with $setting"
    fi
    # CMake wraps its messages: compared with every run of white space as one space.
    tr -s "[:space:]" " " <"$tmp/log" | grep -qF "$said" ||
      { cat "$tmp/log"; give_up "$setting: not refused with \"$said\""; }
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
  [ "$#" -gt 0 ] || give_up "no embedded fonts given"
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
    [ "$file" = '*' ] || grep -qF "($name," "$notices" || give_up "$notices has no notice for $name"
    licence=$(licence_of "$file")
    [ -n "$licence" ] || give_up "$copyright has no Files: stanza with a copyright and licence for $file"
    awk -v licence="$licence" '
      BEGIN { RS = "" }
      index($0, "License: " licence "\n") == 1 && length($0) > 200 { found = 1 }
      END { exit !found }' "$copyright" || give_up "$copyright lacks the full text of $licence"
  done
  ;;

*)
  give_up "unknown check $1"
  ;;
esac
