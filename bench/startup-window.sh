#!/usr/bin/env bash
# Times the game from its process's start to its first presented frame in a real window, as its
# own log line counts it. Each round starts the game with a fresh per-user folder (the renderer
# probe asks its child) and then again with that folder kept (the probe's verdict is found),
# and ends it once the line is out. Needs a display; for a virtual one:
#   xvfb-run -a -s "-screen 0 1920x1080x24" bench/startup-window.sh [rounds] [executable]
set -euo pipefail
rounds=${1:-3}
exe=$(realpath "${2:-build/release/bin/mercanto}")
: "${DISPLAY:?needs a display}"

# Prints the seconds of one start with the per-user folder $1.
startOnce() {
    local folder=$1 pid line=""
    XDG_DATA_HOME=$folder XDG_RUNTIME_DIR=$folder "$exe" 2>"$folder/stderr" >/dev/null &
    pid=$!
    for _ in $(seq 1 400); do
        line=$(grep -m1 "first frame presented" "$folder/stderr" || true)
        [ -n "$line" ] && break
        sleep 0.05
    done
    kill -TERM "$pid" 2>/dev/null || true
    wait "$pid" || true
    [ -n "$line" ] || { echo "no first frame within 20 s" >&2; return 1; }
    sed 's/.*first frame presented \([0-9.]*\) s.*/\1/' <<<"$line"
}

summary() {
    sort -n | awk '{v[NR]=$1} END {printf "min %.3f  median %.3f  max %.3f s\n", v[1], v[int((NR+1)/2)], v[NR]}'
}

first=()
later=()
for _ in $(seq 1 "$rounds"); do
    folder=$(mktemp -d /tmp/mercanto-startup-XXXXXX)
    first+=("$(startOnce "$folder")")
    later+=("$(startOnce "$folder")")
    rm -rf "$folder"
done
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "first start (probe runs):   $(printf '%s\n' "${first[@]}" | summary)   [${first[*]}]"
echo "later start (verdict kept): $(printf '%s\n' "${later[@]}" | summary)   [${later[*]}]"
