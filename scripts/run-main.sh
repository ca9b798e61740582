#!/usr/bin/env bash
# The main job: the application loader on the sample project.
set -euo pipefail
tree=${1:-build}
loader="$tree/bin/velmora"
project="$tree/examples/hello/hello.vapp"
if [ ! -x "$loader" ] || [ ! -f "$project" ]; then
  echo "The application loader or the sample project was not built in $tree." >&2
  exit 1
fi
folder=$(dirname "$project")
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  # No desktop: the sample runs offscreen in its demo mode (a name to greet, then it closes).
  export QT_QPA_PLATFORM=offscreen VELMORA_DIALOGS=headless
  echo "Velmora" > "$folder/demo.txt"
  rm -f "$folder/greetings.txt"
  # It ends by itself; the limit only keeps a fault from hanging the run unseen.
  if ! timeout 60 "$loader" "$project"; then
    echo "The sample did not run to its end (the loader failed or ran for over a minute)." >&2
    exit 1
  fi
  echo "The sample ran offscreen; its data module wrote $folder/greetings.txt:"
  cat "$folder/greetings.txt"
  # The shop sample's demo session: reference books, a receipt with two lines, the journal.
  bash "$(dirname "$0")/../examples/shop/run-demo.sh" "$tree"
else
  rm -f "$folder/demo.txt"
  exec "$loader" "$project"
fi
