#!/usr/bin/env bash
# Fixture of the data-access server test: "setup" starts the system's Firebird server with a
# folder its user may write databases into; "cleanup" stops it again (unless it was running
# before) and removes the folder. The server's configuration is not touched. Without root,
# or when the server does not come up, setup leaves no "ready" mark and the test skips.
#   server_fixture.sh setup <folder> | cleanup <folder>
set -u
action=$1 dir=$2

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
  if [ -f "$dir/started" ] && [ ! -f "$dir/was-running" ]; then
    service firebird3.0 stop >/dev/null 2>&1
  fi
  rm -rf "$dir"
}

setup() {
  if [ "$(id -u)" -ne 0 ]; then
    echo "db server test skipped: not root (the test starts the system's Firebird server)"
    exit 0
  fi
  if [ ! -f /etc/firebird/3.0/firebird.conf ] || ! command -v service >/dev/null; then
    echo "db server test skipped: no Firebird server installed"
    exit 0
  fi
  (cleanup)
  mkdir -p "$dir/db" || exit 1
  chmod 755 "$dir"
  chown firebird:firebird "$dir/db" && chmod 770 "$dir/db" || exit 1
  pidof fbguard >/dev/null && touch "$dir/was-running"
  touch "$dir/started"
  [ -f "$dir/was-running" ] || service firebird3.0 start >/dev/null 2>&1
  if ! server_up; then
    echo "db server test skipped: the Firebird server did not start (service firebird3.0 start)"
    exit 0
  fi
  touch "$dir/ready"
  echo "Firebird server up for the data-access test"
}

case "$action" in
  setup) setup ;;
  cleanup) cleanup ;;
  *) echo "usage: $0 setup|cleanup <folder>" >&2; exit 2 ;;
esac
