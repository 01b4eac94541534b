#!/bin/sh
# Checks an executable for Debian's hardening: PIE, full RELRO, BIND_NOW, stack protector,
# fortified libc calls.
set -u
# shellcheck source-path=SCRIPTDIR source=fail.sh
. "$(dirname "$0")/fail.sh"
exe="$1"
check() { if eval "$2"; then echo "ok: $1"; else bad "no $1"; fi; }
check "position-independent executable" "readelf -h '$exe' | grep -q 'Type:.*DYN'"
check "read-only relocations" "readelf -l '$exe' | grep -q GNU_RELRO"
check "immediate binding" "readelf -d '$exe' | grep -E -q 'BIND_NOW|FLAGS_1.*NOW'"
check "stack protector" "readelf --dyn-syms -W '$exe' | grep -q __stack_chk_fail"
check "fortified calls" "readelf --dyn-syms -W '$exe' | grep -q '__[a-z]*_chk@'"
[ "$failures" = 0 ] || exit 1
