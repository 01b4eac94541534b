#!/bin/sh
# scripts/ensure-packages against stand-ins for dpkg-query, id and apt-get: which names of its
# lists it asks apt to install, and that a list it cannot read stops it before apt is asked.
#   ensure_packages_tests.sh SCRIPT
set -u
script=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir "$tmp/bin"
# Installed: the names in $tmp/installed. Root, so that apt-get is run without sudo.
cat >"$tmp/bin/dpkg-query" <<'EOF'
#!/bin/sh
for name; do :; done
grep -qxF -- "$name" "$STUB_DIR/installed" && printf installed
exit 0
EOF
printf '#!/bin/sh\necho 0\n' >"$tmp/bin/id"
cat >"$tmp/bin/apt-get" <<'EOF'
#!/bin/sh
[ "$1" = update ] || echo "$*" >>"$STUB_DIR/apt"
EOF
chmod +x "$tmp/bin/"*
printf 'cmake\nmake\nshellcheck\n' >"$tmp/installed"

cat >"$tmp/one.txt" <<'EOF'
# A comment, a blank line, a name indented and one with a comment after it.
cmake

  make
shellcheck # the scripts' linter
EOF
printf '# another list\nnot-installed-a\ncmake\nnot-installed-b\n' >"$tmp/two.txt"

failed=0
# case: the lists given; what apt-get must be asked ("" for nothing); the status wanted.
check() {
  rm -f "$tmp/apt"
  status=0
  # shellcheck disable=SC2086 # the lists are words by design
  STUB_DIR=$tmp PATH="$tmp/bin:$PATH" sh "$script" $2 >"$tmp/out" 2>&1 || status=$?
  asked=$(cat "$tmp/apt" 2>/dev/null)
  if [ "$asked" != "$3" ] || [ "$status" -ne "$4" ]; then
    echo "FAIL: $1: apt-get asked '$asked', status $status; wanted '$3', $4"
    cat "$tmp/out"
    failed=1
  else
    echo "ok: $1"
  fi
}
check "all installed, around comments and blank lines" "$tmp/one.txt" "" 0
check "the missing of two lists, in their order" "$tmp/one.txt $tmp/two.txt" \
  "install -y -q --no-install-recommends not-installed-a not-installed-b" 0
check "a list that is not there" "$tmp/one.txt $tmp/none.txt $tmp/two.txt" "" 1
[ $failed -eq 0 ] && echo "PASS: ensure-packages"
exit $failed
