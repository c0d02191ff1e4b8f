#!/usr/bin/env bash
# One whole interactive catmnt session at a real terminal: tmux types the keys (send-keys) and the
# screen is read back (capture-pane), so what a person sees is tested, echo, cursor and all, not
# only the bytes on a pipe. Ctrl-D is typed at a name prompt (the command finds no map) and at the
# menu (the session ends). Exits 77, which CTest counts as skipped, when tmux cannot run here.
# Usage: tmux_session.sh CATMNT CATSUITE
set -euo pipefail
catmnt=$(realpath "$1")
catsuite=$(realpath "$2")
skip() {
  echo "SKIP: $*"
  exit 77
}
command -v tmux >/dev/null || skip "tmux is not installed (bash scripts/deps installs it when run as root)"

work=$(mktemp -d)
# Our own server on our own socket, so that no other tmux session is seen or touched.
tm() { tmux -S "$work/socket" -f /dev/null "$@"; }
trap 'tm kill-server 2>/dev/null || true; rm -rf "$work"' EXIT
mkdir "$work/project"
"$catsuite" -C "$work/project" open ROADS.DT --master MASTER >/dev/null
"$catsuite" -C "$work/project" map ROADS --type 2 --items 40 --subj 3 >/dev/null

export TERM=xterm
tm new-session -d -x 80 -y 50 -s cat -c "$work/project" \
  "'$catmnt'; printf '[exit %s]' \$?; sleep 600" 2>"$work/tmux.err" ||
  skip "tmux cannot start a session here: $(cat "$work/tmux.err")"

screen() { tm capture-pane -p -N -t cat | sed -e :a -e '/^\n*$/{$d;N;ba' -e '}'; }
cursor() { tm display-message -p -t cat '#{cursor_x},#{cursor_y}'; }
# Waits (10 s at most) until the screen shows $1 and nothing below it, with the cursor at the end
# of its last line: catmnt has written all it will before it reads the next line.
wait_for() {
  local want=$1 last rows i
  last=${want##*$'\n'}
  rows=$(printf '%s\n' "$want" | wc -l)
  for ((i = 0; i < 200; i++)); do
    if [ "$(screen)" = "$want" ] && [ "$(cursor)" = "${#last},$((rows - 1))" ]; then
      return 0
    fi
    sleep 0.05
  done
  echo "FAIL: the screen differs from what it should show (< should, > shows; cursor at $(cursor)):"
  diff <(printf '%s\n' "$want") <(screen) | cat -A
  exit 1
}

# The whole session as the screen shows it at its end. Each prompt "? " is followed by what was
# typed there, echoed by the terminal; Ctrl-D echoes nothing.
expected="INITIALIZING Project File: MASTER
INITIALIZING Project File: ROADS.DT

Current Project =ROADS

    0 MAPS IN PROJECT FILE: ROADS.DT
      1-FINISH 2-ADD 3-FIND 4-LIST 5-DELETE  
? 2 ROADS
TYPE IS     2  # OF ITEMS    40 # OF SUBJ     3
OK!  MAP ADDED

    1 MAPS IN PROJECT FILE: ROADS.DT
      1-FINISH 2-ADD 3-FIND 4-LIST 5-DELETE  
? 4
NAME            BITS/STATUS TYPE SUBJ ITEM ITRO COLS BYTE
ROADS             1     0    2    3   40    0    0    0

    1 MAPS IN PROJECT FILE: ROADS.DT
      1-FINISH 2-ADD 3-FIND 4-LIST 5-DELETE  
? 3 roads
ROADS TYPE    2 SUBJs    3 ITEMS   40    0

    1 MAPS IN PROJECT FILE: ROADS.DT
      1-FINISH 2-ADD 3-FIND 4-LIST 5-DELETE  
? 3
ENTER MAP NAME  
? *READIN*  END OF INPUT FILE ENCOUNTERED
MAP NOT FOUND

    1 MAPS IN PROJECT FILE: ROADS.DT
      1-FINISH 2-ADD 3-FIND 4-LIST 5-DELETE  
? 5
ENTER MAP NAME  
? ROADS

    0 MAPS IN PROJECT FILE: ROADS.DT
      1-FINISH 2-ADD 3-FIND 4-LIST 5-DELETE  
? *READIN*  END OF INPUT FILE ENCOUNTERED
[exit 0]"
# What is typed at the prompts, in order: a line, or C-d for Ctrl-D.
keys=("2 ROADS" "4" "3 roads" "3" C-d "5" "ROADS" C-d)

mapfile -t lines <<<"$expected"
shown=""
prompt=0
for line in "${lines[@]}"; do
  if [ "${line:0:2}" = "? " ]; then
    wait_for "$shown? "
    k=${keys[prompt]}
    if [ "$k" = C-d ]; then
      tm send-keys -t cat C-d
    else
      tm send-keys -t cat -l "$k"
      tm send-keys -t cat Enter
    fi
    prompt=$((prompt + 1))
  fi
  shown+="$line"$'\n'
done
[ "$prompt" -eq "${#keys[@]}" ] || { echo "FAIL: the test's keys and prompts do not pair up"; exit 1; }
wait_for "$expected"
# The session has ended and let go of the project: a second one starts and finishes.
printf '1\n' | (cd "$work/project" && "$catmnt") >/dev/null || {
  echo "FAIL: a session after the terminal's session could not run"
  exit 1
}
echo "the terminal session showed what a person should see"
