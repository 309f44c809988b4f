#!/usr/bin/env bash
# Lists the program's own C++ files (every *.cpp and *.h git knows) that clang-format
# would change under .clang-format, and exits 1 if there are any.
#   bash scripts/format-check.sh          list them
#   bash scripts/format-check.sh --fix    format them in place
# clang-format 14 (Debian 12's) decides: other versions lay out some lines differently.
set -euo pipefail
cd "$(dirname "$0")/.."
fmt="${CLANG_FORMAT:-}"
if [ -z "$fmt" ]; then
  fmt=clang-format
  command -v clang-format-14 >/dev/null && fmt=clang-format-14
fi
fix=0
[ "${1:-}" = "--fix" ] && fix=1

bad=()
while IFS= read -r -d '' f; do
  if ! "$fmt" --style=file "$f" | cmp -s - "$f"; then
    bad+=("$f")
  fi
done < <(git ls-files -z -- '*.cpp' '*.h')

if [ ${#bad[@]} -eq 0 ]; then
  echo "format: every C++ file as .clang-format lays it out"
  exit 0
fi
if [ $fix -eq 1 ]; then
  "$fmt" -i --style=file "${bad[@]}"
  echo "format: formatted ${#bad[@]} files"
  exit 0
fi
printf '%s\n' "${bad[@]}"
echo "format: ${#bad[@]} files differ from .clang-format (bash scripts/format-check.sh --fix)" >&2
exit 1
