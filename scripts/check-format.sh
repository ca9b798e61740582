#!/usr/bin/env bash
# Checks that the lines of C and C++ files changed since a base commit are laid out as
# .clang-format says; fails naming each file, with the diff that would lay it out.
# The base is $VELMORA_FORMAT_BASE, else the parent of HEAD (the changes of the last commit).
# Only changed lines are held to it: older lines keep their layout until they are edited.
# --fix lays the changed lines out in place instead.
set -euo pipefail
cd "$(dirname "$0")/.."
fix=0
[ "${1:-}" = "--fix" ] && fix=1
fmt=${CLANG_FORMAT:-clang-format}
if ! command -v "$fmt" >/dev/null 2>&1; then
  echo "check-format: $fmt is not installed (scripts/setup.sh installs it)" >&2
  exit 1
fi
if ! git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  echo "check-format: not a git work tree: nothing to compare with, skipped"
  exit 0
fi
base=${VELMORA_FORMAT_BASE:-}
if [ -n "$base" ]; then
  if ! git rev-parse -q --verify "$base^{commit}" >/dev/null; then
    echo "check-format: VELMORA_FORMAT_BASE=$base is not a commit of this repository" >&2
    exit 1
  fi
elif git rev-parse -q --verify "HEAD~1^{commit}" >/dev/null; then
  base=HEAD~1
else
  # A single commit, or a shallow clone that holds no parent of it.
  echo "check-format: the last commit has no parent here: nothing to compare with, skipped"
  exit 0
fi
patterns=('*.c' '*.cc' '*.cpp' '*.cxx' '*.h' '*.hh' '*.hpp')
bad=()
while IFS= read -r -d '' file; do
  # The changed lines of the file as it is now: the "+start,count" of each hunk.
  lines=()
  while read -r start count; do
    [ "$count" -eq 0 ] && continue
    lines+=("--lines=$start:$((start + count - 1))")
  done < <(git diff -U0 --no-color --no-ext-diff "$base" -- "$file" |
           sed -n 's/^@@ -[0-9,]* +\([0-9]*\)\(,\([0-9]*\)\)\{0,1\} @@.*/\1 \3/p' |
           awk '{ print $1, ($2 == "" ? 1 : $2) }')
  [ ${#lines[@]} -eq 0 ] && continue
  if [ $fix -eq 1 ]; then
    "$fmt" --style=file -i "${lines[@]}" "$file"
    continue
  fi
  if ! out=$("$fmt" --style=file "${lines[@]}" "$file" | diff -u --label "$file" --label "$file (formatted)" "$file" -); then
    bad+=("$file")
    printf '%s\n' "$out"
  fi
done < <(git diff -z --name-only --diff-filter=d --no-ext-diff "$base" -- "${patterns[@]}")
if [ ${#bad[@]} -gt 0 ]; then
  echo "check-format: lines changed since $base are not laid out as .clang-format says in:" >&2
  printf '  %s\n' "${bad[@]}" >&2
  echo "check-format: scripts/check-format.sh --fix lays them out (with the same base)" >&2
  exit 1
fi
echo "check-format: the changed lines since $base are laid out as .clang-format says"
