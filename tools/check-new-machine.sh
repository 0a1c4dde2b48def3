#!/usr/bin/env bash
# Tries the README's commands as a new user of a fresh Debian 12 machine would:
# a minimal Debian 12 root (debootstrap --variant=minbase, from this machine's
# own configured archive) with only git and ca-certificates added, this
# checkout's commit cloned to /root/project in it, and each command run there
# as root with an empty environment. Prints each command's time and status,
# keeps their output in the log folder, and removes what it mounted (and the
# root, unless --keep). Needs root; takes a few GB of disk and 15 to 30 minutes.
#
#   bash tools/check-new-machine.sh [--keep] [WORK_DIR]
#
# WORK_DIR (default: a new folder under /var/tmp) receives the root in
# WORK_DIR/root and the logs in WORK_DIR/logs. Exit status 0 when every
# command exits 0.
set -euo pipefail
checkout=$(cd "$(dirname "$0")/.." && pwd)
keep=0
if [ "${1:-}" = --keep ]; then
  keep=1
  shift
fi
[ "$(id -u)" -eq 0 ] || { echo "check-new-machine: needs root (debootstrap, chroot, mounts)" >&2; exit 2; }
work=${1:-$(mktemp -d /var/tmp/fio-new-machine.XXXXXX)}
mkdir -p "$work"
work=$(cd "$work" && pwd)
target=$work/root
logs=$work/logs
mkdir -p "$logs"

# The README's commands, in an order that leaves each its own set-up to do:
# the tests would build the Windows target before its own command did.
commands=("bash tools/run-sample.sh" "bash tools/build-win32.sh" "bash tools/run-tests.sh")
clean_path=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin

# The first archive this machine's apt is configured with, in either format.
configured_mirror() {
  local uri
  uri=$(cat /etc/apt/sources.list.d/*.sources 2>/dev/null |
    awk '/^URIs:/ && !done { for (i = 2; i <= NF; i++) if ($i !~ /security/) { print $i; done = 1; exit } }')
  if [ -z "$uri" ] && [ -f /etc/apt/sources.list ]; then
    uri=$(awk '$1 == "deb" && $0 !~ /security/ { for (i = 2; i <= NF; i++) if ($i ~ /^[a-z]+:\/\//) { print $i; exit } }' \
      /etc/apt/sources.list)
  fi
  echo "${uri:-http://deb.debian.org/debian}"
}

mounted=()
unmount_all() {
  local i
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
    umount -R -l "${mounted[i]}" 2>/dev/null || true
  done
  mounted=()
}
finish() {
  unmount_all
  if [ "$keep" -eq 0 ] && [ -d "$target" ]; then rm -rf --one-file-system "$target"; fi
}
trap finish EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

mount_into_root() {
  mkdir -p "$target/$2"
  mount "${@:3}" "$1" "$target/$2"
  mounted+=("$target/$2")
}

make_root() {
  command -v debootstrap >/dev/null || {
    apt-get -o DPkg::Lock::Timeout=900 update -qq
    DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=900 install -y -qq debootstrap \
      >/dev/null
  }
  local mirror
  mirror=$(configured_mirror)
  echo "check-new-machine: debootstrap bookworm from $mirror into $target" >&2
  debootstrap --variant=minbase --include=git,ca-certificates bookworm "$target" "$mirror" \
    >"$logs/debootstrap.log" 2>&1 ||
    { echo "check-new-machine: debootstrap failed; see $logs/debootstrap.log" >&2; return 1; }
  # A new machine here has this machine's apt configuration: its archives
  # (updates and security too) and their settings.
  rm -f "$target/etc/apt/sources.list"
  cp -a /etc/apt/sources.list.d/*.sources "$target/etc/apt/sources.list.d/" 2>/dev/null || true
  [ ! -f /etc/apt/sources.list ] || cp -a /etc/apt/sources.list "$target/etc/apt/"
  cp -a /etc/apt/apt.conf.d/. "$target/etc/apt/apt.conf.d/"
  cp -L /etc/resolv.conf "$target/etc/resolv.conf"
  git clone -q --no-hardlinks "$checkout" "$target/root/project"
  git -C "$target/root/project" checkout -q "$(git -C "$checkout" rev-parse HEAD)"
}

mount_system() {
  mount_into_root proc proc -t proc
  mount_into_root sysfs sys -t sysfs
  mount_into_root /dev dev --rbind
  mount_into_root tmpfs dev/shm -t tmpfs
}

run_in_root() {
  chroot "$target" /usr/bin/env -i HOME=/root PATH="$clean_path" \
    /bin/bash -c 'cd /root/project && exec "$@"' bash "$@" </dev/null
}

make_root
mount_system
status=0
summary=()
for command in "${commands[@]}"; do
  log=$logs/$(echo "$command" | sed 's/.*\///; s/\.sh$//').log
  echo "check-new-machine: $command" >&2
  start=$(date +%s)
  code=0
  # shellcheck disable=SC2086 # the command is its words
  run_in_root $command >"$log" 2>&1 || code=$?
  seconds=$(($(date +%s) - start))
  summary+=("$(printf '%-28s exit %-3s %5d s   %s' "$command" "$code" "$seconds" "$log")")
  [ "$code" -eq 0 ] || status=1
done
echo "check-new-machine: commit $(git -C "$target/root/project" rev-parse --short HEAD) in a new Debian 12 root"
printf '%s\n' "${summary[@]}"
for log in "$logs"/run-tests.log; do
  [ -f "$log" ] && sed -n '/^run-tests: summary/,$p' "$log"
done
exit "$status"
