#!/usr/bin/env bash
# Runs shellcheck, following what each script sources, on every shell script git knows of: those
# named *.sh and those whose first line runs sh or bash.
set -euo pipefail
cd "$(git rev-parse --show-toplevel)"
scripts=()
while IFS= read -r -d '' file; do
  case $file in
    *.sh) scripts+=("$file") ;;
    *) if head -n 1 -- "$file" | grep -qE '^#!.*[/ ](ba)?sh( |$)'; then scripts+=("$file"); fi ;;
  esac
done < <(git ls-files -z)
echo "shellcheck: ${#scripts[@]} scripts" >&2
shellcheck -x "${scripts[@]}"
