#!/usr/bin/env bash
# Runs clang-tidy, with the checks of .clang-tidy, on each of our C++ sources that the given
# build compiles (so neither generated sources nor GoogleTest's), JOBS at a time; any finding
# fails. Arguments after the build folder go to clang-tidy.
set -euo pipefail
[ $# -ge 1 ] || { echo "usage: $0 BUILD_DIR [clang-tidy options]" >&2; exit 2; }
build=$1
shift
db="$build/compile_commands.json"
[ -f "$db" ] || { echo "$db is missing: build first" >&2; exit 1; }
root=$(git rev-parse --show-toplevel)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# A source is the build's when the database names it as CMake writes it, by its absolute path.
git -C "$root" ls-files -z '*.cpp' | while IFS= read -r -d '' file; do
  if grep -qF "\"file\": \"$root/$file\"" "$db"; then printf '%s/%s\0' "$root" "$file"; fi
done >"$tmp/files"
echo "clang-tidy: $(tr -cd '\0' <"$tmp/files" | wc -c) sources of $build" >&2
# clang parses for the build's compiler: its target, and its C++ library's and system's headers
# where it has them (clang 14 does not find MinGW's libstdc++ in Debian's folder for it), and
# clang's own built-in headers in place of gcc's.
cxx=$(sed -n 's/^set(CMAKE_CXX_COMPILER "\(.*\)")$/\1/p' \
  "$build"/CMakeFiles/*/CMakeCXXCompiler.cmake | head -n 1)
[ -n "$cxx" ] || { echo "$build names no C++ compiler: configure it first" >&2; exit 1; }
args=(--extra-arg=--target="$("$cxx" -dumpmachine)" --extra-arg=-nostdlibinc)
while IFS= read -r dir; do
  dir=$(cd "$dir" && pwd -P) || continue
  case $dir in */lib/gcc/*/include | */lib/gcc/*/include-fixed) continue ;; esac
  args+=(--extra-arg=-isystem"$dir")
done < <("$cxx" -xc++ -E -v - </dev/null 2>&1 |
  sed -n '/^#include <...> search starts here:$/,/^End of search list\.$/s/^ //p')
status=0
xargs -0 -n 1 -P "${JOBS:-2}" "${CLANG_TIDY:-clang-tidy-14}" -p "$build" --quiet "${args[@]}" "$@" \
  <"$tmp/files" >"$tmp/out" 2>&1 || status=$?
# clang-tidy counts on stderr the warnings it hides, those of the system headers; only the
# findings and the errors are shown.
grep -v -E '^[0-9]+ warnings?( and [0-9]+ errors?)? generated\.$' "$tmp/out" || true
exit "$status"
