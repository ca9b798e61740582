#!/usr/bin/env bash
# The shop's demo session without a desktop, on a database made afresh: the user logs in
# (admin, password "shop"), changes the password and logs in with the new one, then opens
# each form, adds a receipt with two lines, posts it and lists the journal; the receipt stays
# in shop.fdb beside the project. The dialogs are answered from demo-answers.txt, written here.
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
# The embedded engine needs a lock folder it may write; the last user name is kept in a
# machine settings folder of the demo's own.
export FIREBIRD_LOCK="${FIREBIRD_LOCK:-$folder/.fblock}"
export VELMORA_MACHINE_CONFIG="$folder/.machine"
mkdir -p "$FIREBIRD_LOCK"
touch "$folder/demo.txt"
rm -f "$folder/journal.txt" "$folder/session.txt" "$folder/shop.fdb"
# One answer a dialog, in the order the session asks them: the login, the current password,
# the new password twice, the login with the new password.
cat > "$folder/demo-answers.txt" <<'ANSWERS'
ok UserNameEDlg=admin PasswordEDlg=shop
ok PasswordEDlg=shop
ok PasswordEDlg=counter PasswordENewDlg=counter
ok UserNameEDlg=admin PasswordEDlg=counter
ANSWERS
export VELMORA_DIALOG_ANSWERS="$folder/demo-answers.txt"
if ! timeout 120 "$loader" "$project"; then
  echo "The shop did not run to its end (the loader failed or ran for over two minutes)." >&2
  exit 1
fi
echo "The shop's session ($folder/session.txt):"
cat "$folder/session.txt"
for line in "Logged in as admin" "Password changed for admin" "Logged in again as admin"; do
  if ! grep -qx "$line" "$folder/session.txt"; then
    echo "The session lacks \"$line\"." >&2
    exit 1
  fi
done
echo "The shop ran offscreen; its journal of receipts ($folder/journal.txt):"
cat "$folder/journal.txt"
