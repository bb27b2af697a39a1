#!/usr/bin/env bash
# Start-up of `vuvavir --demo` to its first painted main window, against a
# bare Qt window measured in the same run; plus peak memory (RSS).
#   bench/bench_inicio.sh [BUILD_DIR] [RUNS]
# Needs a display: runs under its own Xvfb when DISPLAY is not set.
# Needs /usr/bin/time (package time) and a build (scripts/run makes build/).
set -euo pipefail
BUILD=${1:-build}
RUNS=${2:-15}
# GNU time for the peak RSS (package "time", installed by scripts/run and
# scripts/test); the build with its benchmarks (scripts/run makes build/).
[[ -x /usr/bin/time ]] || { echo "bench_inicio.sh: /usr/bin/time missing: apt-get install time (or run scripts/run once)" >&2; exit 1; }
[[ -x "$BUILD/vuvavir" && -x "$BUILD/bench/janela_vazia" ]] ||
    { echo "bench_inicio.sh: no $BUILD/vuvavir or $BUILD/bench/janela_vazia: build first (scripts/run, or cmake --build $BUILD)" >&2; exit 1; }
command -v Xvfb >/dev/null || [[ -n "${DISPLAY:-}" ]] || { echo "bench_inicio.sh: needs a display or Xvfb (package xvfb)" >&2; exit 1; }
DEMO=$(mktemp -d)
trap 'rm -rf "$DEMO"; [[ -n "${XPID:-}" ]] && kill "$XPID" 2>/dev/null; true' EXIT
if [[ -z "${DISPLAY:-}" ]]; then
    # A free display number, chosen by Xvfb and reported once it listens.
    Xvfb -displayfd 3 -screen 0 1391x894x24 -nolisten tcp 3>"$DEMO/display" >"$DEMO/xvfb.log" 2>&1 & XPID=$!
    for ((i = 0; ; i++)); do
        grep -q . "$DEMO/display" && break
        if ! kill -0 "$XPID" 2>/dev/null || ((i >= 200)); then
            cat "$DEMO/xvfb.log" >&2
            echo "bench_inicio.sh: the virtual display (Xvfb) did not start" >&2
            exit 1
        fi
        sleep 0.05
    done
    export DISPLAY=":$(head -n1 "$DEMO/display")"
fi
export LANG=${LANG:-pt_BR.UTF-8}
"$BUILD/vuvavir" --demo "$DEMO" --medir-inicio >/dev/null 2>&1 # creates the demo databases

measure() { # prints "ms rss_kb" per run
    for _ in $(seq "$RUNS"); do
        /usr/bin/time -f '%M' -o "$DEMO/rss" "$@" 2>/dev/null | awk '/primeira_pintura_ms/ {printf "%s ", $2}'
        cat "$DEMO/rss"
    done
}
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

APP=$(measure "$BUILD/vuvavir" --demo "$DEMO" --medir-inicio)
BASE=$(measure "$BUILD/bench/janela_vazia")
app_ms=$(echo "$APP" | awk '{print $1}' | median)
app_rss=$(echo "$APP" | awk '{print $2}' | sort -n | tail -1)
base_ms=$(echo "$BASE" | awk '{print $1}' | median)
base_rss=$(echo "$BASE" | awk '{print $2}' | sort -n | tail -1)
echo "vuvavir --demo até a primeira pintura: mediana ${app_ms} ms (alvo < 300 ms), pico RSS $((app_rss / 1024)) MB (alvo < 80 MB)"
echo "janela Qt vazia (base):                mediana ${base_ms} ms, pico RSS $((base_rss / 1024)) MB"
awk -v a="$app_ms" -v b="$base_ms" 'BEGIN {printf "razão de tempo: %.2fx da base\n", a / b}'
