#!/usr/bin/env bash
# The Wine session of a test run, in the prefix that WINEPREFIX names:
#
#   wine-session.sh start                  one server for the whole run, kept
#                                          while no program runs, its session
#                                          booted before any test starts
#   wine-session.sh run SECONDS COMMAND... COMMAND with a time limit
#   wine-session.sh end                    fails when a program is left
#                                          running, then stops the server
#
# A program started from Unix while Wine boots a session waits for the boot,
# and when several start at once on a busy machine that wait can run into
# Wine's limit of two minutes. A server that lives for the whole run boots
# once, while nothing else starts.
#
# `run` stops a COMMAND that outlives SECONDS: its process group is asked and
# then made to end, and the run fails with 124 after the state of every
# process of the prefix went to standard error: the process list, each
# thread's kernel stack, the Unix threads of Wine's processes through gdb, and
# Wine's own list of processes with their Windows threads' stacks.
set -uo pipefail
prefix=${WINEPREFIX:-$HOME/.wine}
# Wine makes the Windows side's file names in the Unix locale's character set:
# without a UTF-8 locale (no LANG, as a new machine or a container has it)
# names outside ASCII cannot be made. Every Wine process of a run starts here,
# so all of them, the server too, share C.UTF-8, which Debian always has.
export LC_ALL=C.UTF-8
unset LANGUAGE
timer_pid=

# The processes that run in this prefix, the server among them: each has the
# prefix in its environment. Other prefixes on the machine are left alone, and
# so is this script with its timer.
prefix_processes() {
  local environ pid
  for environ in /proc/[0-9]*/environ; do
    pid=${environ#/proc/}
    pid=${pid%/environ}
    case $pid in "$$" | "$timer_pid" | "$BASHPID") continue ;; esac
    tr '\0' '\n' 2>/dev/null <"$environ" | grep -qxF "WINEPREFIX=$prefix" && echo "$pid"
  done
}

# Wine's loader or server: what the Unix stacks of a Windows process show.
wine_executable() {
  case $(readlink "/proc/$1/exe" 2>/dev/null) in
    */wineserver*) echo server ;;
    */wine | */wine-preloader | */wine64 | */wine64-preloader) echo loader ;;
    *) return 1 ;;
  esac
}

# The Windows program that a loader process runs, by its file name.
program_name() {
  local program
  program=$(tr '\0' '\n' 2>/dev/null <"/proc/$1/cmdline" | head -n 1)
  program=${program##*\\}
  echo "${program,,}"
}

print_threads() {
  local task
  for task in /proc/"$1"/task/*; do
    echo "  thread ${task##*/} $(cat "$task/comm" 2>/dev/null)" \
      "state $(cut -d' ' -f3 "$task/stat" 2>/dev/null) wchan $(cat "$task/wchan" 2>/dev/null)"
    sed 's/^/      /' "$task/stack" 2>/dev/null
  done
}

# Wine's Unix libraries have no symbols for most frames: their load addresses
# turn the frames into offsets within the files.
print_unix_stacks() {
  command -v gdb >/dev/null || { echo "  (no gdb for the Unix stacks)"; return; }
  echo "  where Wine's files are mapped:"
  grep -F /wine/ "/proc/$1/maps" 2>/dev/null | grep ' 00000000 ' | sed 's/^/    /'
  timeout 20 gdb -batch -nx -p "$1" -ex "info threads" -ex "thread apply all bt 25" 2>&1 |
    grep -v -E '^(\[New LWP|warning: )' | sed 's/^/    /'
}

dump_prefix_state() {
  local pids pid kind server=false question
  mapfile -t pids < <(prefix_processes)
  echo "wine-session: the processes of $prefix:"
  if ((${#pids[@]} == 0)); then
    echo "  none"
    return
  fi
  ps -o pid,ppid,pgid,stat,etimes,wchan:24,args -p "$(IFS=,; echo "${pids[*]}")"
  for pid in "${pids[@]}"; do
    [ -d "/proc/$pid" ] || continue
    echo "wine-session: process $pid: $(tr '\0' ' ' 2>/dev/null <"/proc/$pid/cmdline")"
    print_threads "$pid"
    kind=$(wine_executable "$pid") || continue
    print_unix_stacks "$pid"
    [ "$kind" = server ] && server=true
  done
  # Wine's view, asked of the same server; winedbg itself may wait for what
  # hangs, so each answer gets half a minute.
  $server || return 0
  for question in "info process" "bt all"; do
    echo "wine-session: winedbg $question:"
    WINEDEBUG=-all timeout 30 winedbg --command "$question" 2>&1 | sed 's/^/    /'
  done
}

# Asks the group to end, then makes it.
stop_group() {
  kill -TERM -- "-$1" 2>/dev/null || return 0
  for _ in 1 2 3 4 5 6 7 8 9 10; do
    kill -0 -- "-$1" 2>/dev/null || return 0
    sleep 0.5
  done
  kill -KILL -- "-$1" 2>/dev/null
}

run_with_limit() {
  local limit=$1 command_pid ended status
  shift
  # The command in a process group of its own, so that all it starts can be stopped.
  set -m
  "$@" &
  command_pid=$!
  set +m
  # Asked to stop (ctest's own limit, ^C): the command's group goes too.
  trap 'stop_group "$command_pid"; exit 143' TERM INT HUP
  sleep "$limit" &
  timer_pid=$!
  wait -n -p ended "$command_pid" "$timer_pid"
  status=$?
  if [ "$ended" = "$command_pid" ]; then
    kill "$timer_pid" 2>/dev/null
    return "$status"
  fi
  echo "wine-session: '$*' did not end within $limit s" >&2
  dump_prefix_state >&2
  stop_group "$command_pid"
  echo "wine-session: stopped '$*'" >&2
  return 124
}

# Wine's own services, which live as long as the session.
readonly session_programs=" services.exe winedevice.exe plugplay.exe svchost.exe rpcss.exe explorer.exe "

start_session() {
  # A server of an earlier program ends first: the new one is to be persistent.
  timeout 60 wineserver -w || return
  wineserver -p || return
  run_with_limit 300 wine cmd /c exit 0 >/dev/null 2>&1 || {
    echo "wine-session: Wine cannot run Windows programs in $prefix" >&2
    return 1
  }
}

end_session() {
  local pid left=()
  for pid in $(prefix_processes); do
    [ "$(wine_executable "$pid")" = loader ] || continue
    [[ $session_programs == *" $(program_name "$pid") "* ]] || left+=("$pid")
  done
  if ((${#left[@]})); then
    echo "wine-session: Windows programs were left running in $prefix:" >&2
    ps -o pid,etimes,args -p "$(IFS=,; echo "${left[*]}")" >&2
  fi
  wineserver -k 2>/dev/null
  if ! timeout 60 wineserver -w; then
    echo "wine-session: the server of $prefix did not end" >&2
    return 1
  fi
  ((${#left[@]} == 0))
}

case "${1:-}" in
  start) start_session ;;
  end) end_session ;;
  run)
    if (($# < 3)) || ! [[ $2 =~ ^[1-9][0-9]*$ ]]; then
      echo "usage: wine-session.sh run SECONDS COMMAND [ARG...]" >&2
      exit 2
    fi
    shift
    run_with_limit "$@"
    ;;
  *)
    echo "usage: wine-session.sh start | run SECONDS COMMAND [ARG...] | end" >&2
    exit 2
    ;;
esac
