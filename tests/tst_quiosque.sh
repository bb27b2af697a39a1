#!/usr/bin/env bash
# The kiosk session on a private X server with no window manager, as a
# station runs it: the terminal killed with SIGKILL is back within 2 s (and
# its log says why); ended by F11 and "Sim" it stays down and the session
# ends.
#   tst_quiosque.sh PROGRAM KIOSK_SCRIPT        (exit 77: skipped)
set -uo pipefail
PROGRAMA="$1"
QUIOSQUE="$2"

for c in Xvfb xdotool; do
    command -v "$c" >/dev/null || { echo "SKIP: $c não instalado"; exit 77; }
done

T="$(mktemp -d "${TMPDIR:-/tmp}/tst_quiosque.XXXXXX")"
XPID=""
SPID=""
falha() {
    echo "FALHOU: $*"
    echo "--- stderr da sessão"; cat "$T/sessao.err" 2>/dev/null
    echo "--- registro"; cat "$T/estado/vuvavir/vuvavir.log" 2>/dev/null
    exit 1
}
limpar() {
    [[ -n "$SPID" ]] && kill -TERM "$SPID" 2>/dev/null && wait "$SPID" 2>/dev/null
    [[ -n "$XPID" ]] && kill -TERM "$XPID" 2>/dev/null && wait "$XPID" 2>/dev/null
    rm -rf "$T"
}
trap limpar EXIT

Xvfb -displayfd 3 -screen 0 1391x894x24 -nolisten tcp 3>"$T/display" >"$T/xvfb.log" 2>&1 &
XPID=$!
for ((i = 0; i < 100; i++)); do
    grep -q . "$T/display" && break
    sleep 0.05
done
grep -q . "$T/display" || { echo "SKIP: Xvfb não iniciou"; exit 77; }
export DISPLAY=":$(head -n1 "$T/display")"
unset QT_QPA_PLATFORM WAYLAND_DISPLAY
export XDG_STATE_HOME="$T/estado" XDG_DATA_HOME="$T/dados" XDG_CONFIG_HOME="$T/config"
export XDG_RUNTIME_DIR="$T/run"
mkdir -m 700 "$XDG_RUNTIME_DIR"

# The session's child: the terminal it runs now ("" when none).
terminal() {
    local f ppid
    for f in /proc/[0-9]*/stat; do
        read -r _ _ _ ppid _ 2>/dev/null <"$f" || continue
        if [[ "$ppid" == "$SPID" ]]; then
            local pid="${f#/proc/}"
            pid="${pid%/stat}"
            [[ "$(readlink "/proc/$pid/exe" 2>/dev/null)" == "$(readlink -f "$PROGRAMA")" ]] && { echo "$pid"; return; }
        fi
    done
}
janela() { xdotool search --onlyvisible --name '^Store Quendra 8.5.1 - Vuvavir$' 2>/dev/null | head -n1; }

VUVAVIR_PROGRAMA="$PROGRAMA" bash "$QUIOSQUE" --demo "$T/demo" 2>"$T/sessao.err" &
SPID=$!

for ((i = 0; i < 300; i++)); do
    [[ -n "$(janela)" ]] && break
    sleep 0.05
done
[[ -n "$(janela)" ]] || falha "a janela não apareceu"
P1="$(terminal)"
[[ -n "$P1" ]] || falha "o terminal não é filho da sessão"

# --- SIGKILL: back within 2 s ---
kill -KILL "$P1"
t0=$(date +%s%N)
P2=""
while (($(date +%s%N) - t0 < 2000000000)); do
    P2="$(terminal)"
    [[ -n "$P2" && "$P2" != "$P1" ]] && break
    P2=""
    sleep 0.02
done
[[ -n "$P2" ]] || falha "o terminal não voltou em 2 s depois do SIGKILL"
echo "voltou depois de $((($(date +%s%N) - t0) / 1000000)) ms (pid $P1 -> $P2)"
for ((i = 0; i < 300; i++)); do
    [[ -n "$(janela)" ]] && break
    sleep 0.05
done
[[ -n "$(janela)" ]] || falha "a janela não voltou"
grep -q 'o terminal encerrado pelo sinal 9 (SIGKILL); iniciando de novo' "$T/sessao.err" ||
    falha "a sessão não disse por que reiniciou"
grep -q ' warning vuvavir.sessao: iniciado de novo pela sessão de quiosque: encerrado pelo sinal 9 (SIGKILL)' \
    "$T/estado/vuvavir/vuvavir.log" || falha "o registro não diz por que o terminal reiniciou"

# --- F11 and "Sim": the session ends, the terminal stays down ---
sleep 0.5 # the window takes the keyboard once it is exposed
xdotool key F11
for ((i = 0; i < 100; i++)); do
    xdotool search --onlyvisible --name '^Aviso$' >/dev/null 2>&1 && break
    sleep 0.05
done
xdotool search --onlyvisible --name '^Aviso$' >/dev/null 2>&1 || falha "F11 não perguntou"
sleep 0.3
xdotool key Return
for ((i = 0; i < 100; i++)); do
    kill -0 "$SPID" 2>/dev/null || break
    sleep 0.05
done
kill -0 "$SPID" 2>/dev/null && falha "a sessão continuou depois de F11 e Sim"
wait "$SPID"
status=$?
SPID=""
((status == 0)) || falha "a sessão terminou com o código $status"
sleep 2
for f in /proc/[0-9]*/cmdline; do
    tr '\0' ' ' <"$f" 2>/dev/null | grep -qF -- "--demo $T/demo" && falha "o terminal voltou depois de F11"
done
grep -q 'encerrado pelo operador' "$T/sessao.err" || falha "a sessão não disse que o operador fechou"
grep -q ' info vuvavir.inicio: encerrado pelo operador' "$T/estado/vuvavir/vuvavir.log" ||
    falha "o registro não diz que o operador fechou"
echo "ok"
