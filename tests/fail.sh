# shellcheck shell=sh
# How every test script fails, sourced, not run: one line "FAIL: why" on stderr. bad counts a
# failed check and goes on, so that one run tells every fault, and the script ends with
# `[ "$failures" = 0 ] || exit 1`; give_up ends the script at once with status 1. A check that
# cannot run where it is run ends with status 77, which its test's SKIP_RETURN_CODE names.
failures=0
bad() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
give_up() {
  echo "FAIL: $*" >&2
  exit 1
}
