#!/usr/bin/env bash
# The one fixture of the tests that need the system's Firebird server: "setup" starts it
# with a folder its user may write databases into (<folder>/db), "cleanup" puts everything
# back and stops it again unless it was running before.
#
# With a UDF library: Debian's server allows no UDF folder at all (UdfAccess = None), so for
# the test its UdfAccess line names a private folder holding a copy of the library (the
# build tree may not be readable by the server's user). The original line is kept in the
# private folder and written back by cleanup, which also repairs what a run that died
# before its cleanup left behind. Without a library the configuration is not touched.
#
# Without root, or when the server does not come up, setup leaves no "ready" mark and the
# test skips with the reason printed here.
#   server_fixture.sh setup|cleanup <folder> [<UDF library>]
set -u
action=$1 dir=$2 library=${3:-}
conf=${VELMORA_FB_CONF:-/etc/firebird/3.0/firebird.conf}
ours="UdfAccess = Restrict $dir/udf"
what="db server test"
[ -n "$library" ] && what="udf server test"

# Writes back the line kept in folder $1 in place of the one that names that folder.
restore_conf() {
  local from=${1:-$dir} orig tmp
  [ -f "$from/udfaccess.orig" ] || return 0
  orig=$(cat "$from/udfaccess.orig")
  tmp=$(mktemp)
  awk -v ours="UdfAccess = Restrict $from/udf" -v orig="$orig" \
    '$0 == ours { if (orig != "") print orig; next } { print }' "$conf" >"$tmp" &&
    cat "$tmp" >"$conf"
  rm -f "$tmp" "$from/udfaccess.orig"
}

server_up() {
  for _ in $(seq 150); do
    (exec 3<>/dev/tcp/127.0.0.1/3050) 2>/dev/null && return 0
    sleep 0.2
  done
  return 1
}

cleanup() {
  [ "$(id -u)" -eq 0 ] || exit 0
  [ -d "$dir" ] || exit 0
  local changed=0
  [ -f "$dir/udfaccess.orig" ] && changed=1 && restore_conf
  if [ -f "$dir/was-running" ]; then
    # A server that ran before runs on, with its own configuration again.
    [ "$changed" -eq 1 ] && { service firebird3.0 restart >/dev/null 2>&1 || service firebird3.0 start >/dev/null 2>&1; }
  elif [ -f "$dir/started" ]; then
    service firebird3.0 stop >/dev/null 2>&1
  fi
  rm -rf "$dir"
}

allow_udf() {
  mkdir -p "$dir/udf" || exit 1
  chmod 755 "$dir/udf"
  install -m 644 "$library" "$dir/udf/crlclassicudf.so" || exit 1
  grep -m1 '^[[:space:]]*UdfAccess' "$conf" >"$dir/udfaccess.orig"
  if [ -s "$dir/udfaccess.orig" ]; then
    awk -v ours="$ours" '!done && /^[[:space:]]*UdfAccess/ { print ours; done = 1; next } { print }' "$conf" >"$dir/conf.new" &&
      cat "$dir/conf.new" >"$conf"
    rm -f "$dir/conf.new"
  else
    echo "$ours" >>"$conf"
  fi
}

setup() {
  if [ "$(id -u)" -ne 0 ]; then
    echo "$what skipped: not root (the test starts the system's Firebird server)"
    exit 0
  fi
  if [ ! -f "$conf" ] || ! command -v service >/dev/null; then
    echo "$what skipped: no Firebird server installed ($conf)"
    exit 0
  fi
  (cleanup)
  # A run of another build tree that died before its cleanup: its line goes back too.
  for stale in /tmp/velmora-*-server-*; do
    [ -f "$stale/udfaccess.orig" ] && grep -qxF "UdfAccess = Restrict $stale/udf" "$conf" && restore_conf "$stale"
  done
  mkdir -p "$dir/db" || exit 1
  chmod 755 "$dir"
  chown firebird:firebird "$dir/db" && chmod 770 "$dir/db" || exit 1
  pidof fbguard >/dev/null && touch "$dir/was-running"
  [ -n "$library" ] && allow_udf
  touch "$dir/started"
  if [ -f "$dir/was-running" ]; then
    [ -n "$library" ] && service firebird3.0 restart >/dev/null 2>&1
  else
    service firebird3.0 start >/dev/null 2>&1
  fi
  if ! server_up; then
    echo "$what skipped: the Firebird server did not start (service firebird3.0 start)"
    exit 0
  fi
  touch "$dir/ready"
  if [ -n "$library" ]; then
    echo "Firebird server started with UdfAccess restricted to $dir/udf"
  else
    echo "Firebird server up for the data-access test"
  fi
}

case "$action" in
  setup) setup ;;
  cleanup) cleanup ;;
  *) echo "usage: $0 setup|cleanup <folder> [<UDF library>]" >&2; exit 2 ;;
esac
