#!/bin/sh
# The documentation's links, which move whenever a page is split or a heading renamed: every
# relative link in README.md, CONTRIBUTING.md and docs/*.md names a file that is there, and every
# #fragment a heading of the page it points into, as GitHub makes a heading's anchor. A code
# block left open would hide the rest of its page, links and headings alike: each one is closed.
#   docs_tests.sh SOURCE_DIR
set -eu

root=$1
status=0

# The anchors of a Markdown page's headings, one a line: lower case, punctuation dropped, spaces
# as hyphens, "-1", "-2" after a repeated one; headings in code blocks do not count.
anchors() {
  awk '/^```/ { code = !code; next }
       !code && /^#+ / {
         s = tolower($0); sub(/^#+ +/, "", s); gsub(/[^a-z0-9 _-]/, "", s); gsub(/ /, "-", s)
         n = seen[s]++; print (n ? s "-" n : s)
       }' "$1"
}

# The targets of a page's inline links, outside code blocks and code spans.
links() {
  awk '/^```/ { code = !code; next } !code { gsub(/`[^`]*`/, ""); print }' "$1" |
    grep -o '](<*[^)> ]*' | sed 's/^](<*//' || true
}

for page in "$root"/README.md "$root"/CONTRIBUTING.md "$root"/docs/*.md; do
  if [ $(($(grep -c '^```' "$page") % 2)) -ne 0 ]; then
    echo "${page#"$root"/}: a code block is not closed"
    status=1
  fi
  for link in $(links "$page"); do
    case $link in
    *://* | mailto:*) continue ;;
    esac
    file=${link%%#*}
    fragment=${link#"$file"}
    fragment=${fragment#\#}
    target=$page
    [ -z "$file" ] || target=$(dirname "$page")/$file
    if [ ! -e "$target" ]; then
      echo "${page#"$root"/}: $link: no such file"
      status=1
    elif [ -n "$fragment" ] && ! anchors "$target" | grep -qxF -- "$fragment"; then
      echo "${page#"$root"/}: $link: no such heading in ${target#"$root"/}"
      status=1
    fi
  done
done
exit $status
