#!/usr/bin/env bash
# The shop's demo session without a desktop: it opens each form, adds a receipt with two lines,
# posts it and lists the journal; the receipt stays in shop.fdb beside the project.
set -euo pipefail
tree=${1:-build}
loader="$tree/bin/velmora"
project="$tree/examples/shop/shop.vapp"
if [ ! -x "$loader" ] || [ ! -f "$project" ]; then
  echo "The application loader or the shop project was not built in $tree." >&2
  exit 1
fi
folder=$(cd "$(dirname "$project")" && pwd)
export QT_QPA_PLATFORM=offscreen VELMORA_DIALOGS=headless
# The embedded engine needs a lock folder it may write.
export FIREBIRD_LOCK="${FIREBIRD_LOCK:-$folder/.fblock}"
mkdir -p "$FIREBIRD_LOCK"
touch "$folder/demo.txt"
rm -f "$folder/journal.txt"
if ! timeout 120 "$loader" "$project"; then
  echo "The shop did not run to its end (the loader failed or ran for over two minutes)." >&2
  exit 1
fi
echo "The shop ran offscreen; its journal of receipts ($folder/journal.txt):"
cat "$folder/journal.txt"
