#!/usr/bin/env bash
# The Debian package of a station, as the build makes it: built, its files,
# conffile and dependencies checked, lintian without errors, and the
# packaged program, unpacked with dpkg -x into a temporary root, prints its
# version and starts on its demo store offscreen to its first painted window.
#   tst_pacote.sh BUILD_DIR        (exit 77: skipped)
set -uo pipefail
BUILD="$1"
em_ci() { [[ "${VUVAVIR_TEST_SERVERS:-}" == 1 ]]; }
for c in dpkg-deb dpkg-shlibdeps lintian; do
    if ! command -v "$c" >/dev/null; then
        em_ci && { echo "FALHOU: $c não instalado"; exit 1; }
        echo "SKIP: $c não instalado (scripts/test o instala)"
        exit 77
    fi
done
T="$(mktemp -d "${TMPDIR:-/tmp}/tst_pacote.XXXXXX")"
trap 'rm -rf "$T"' EXIT
erros=0
falha() { echo "FALHOU: $*"; erros=$((erros + 1)); }

cmake --build "$BUILD" --target package >"$T/cpack.log" 2>&1 || { cat "$T/cpack.log"; echo "FALHOU: cpack"; exit 1; }
ARCH="$(dpkg --print-architecture)"
VERSAO="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$BUILD/CMakeCache.txt")"
DEB="$BUILD/vuvavir_${VERSAO}_${ARCH}.deb"
[[ -f "$DEB" ]] || { ls "$BUILD"/*.deb; echo "FALHOU: $DEB não foi feito"; exit 1; }
echo "pacote: $DEB, $(du -k "$DEB" | cut -f1) KiB"

[[ "$(dpkg-deb -f "$DEB" Package)" == vuvavir ]] || falha "nome do pacote"
[[ "$(dpkg-deb -f "$DEB" Version)" == "$VERSAO" ]] || falha "versão $(dpkg-deb -f "$DEB" Version) != $VERSAO"
[[ "$(dpkg-deb -f "$DEB" Architecture)" == "$ARCH" ]] || falha "arquitetura"

# --- Files: owner, mode, links ---
dpkg-deb -c "$DEB" >"$T/conteudo"
cat "$T/conteudo"
espera() { # MODE PATH [-> TARGET]
    local modo="$1" caminho="$2" alvo="${3:-}" linha
    linha="$(awk -v p="$caminho" '$6 == p' "$T/conteudo")"
    [[ -n "$linha" ]] || { falha "falta $caminho"; return; }
    [[ "$linha" == "$modo root/root "* ]] || falha "$caminho: $linha (esperado $modo root/root)"
    if [[ -n "$alvo" ]]; then
        [[ "$linha" == *" -> $alvo" ]] || falha "$caminho não aponta para $alvo: $linha"
    fi
}
espera -rwxr-xr-x ./usr/lib/vuvavir/vuvavir
espera lrwxrwxrwx ./usr/lib/vuvavir/CFG /etc/vuvavir
espera -rw-r--r-- ./etc/vuvavir/cfg.ini
espera drwxr-xr-x ./usr/lib/vuvavir/Report/
espera lrwxrwxrwx ./usr/bin/vuvavir ../lib/vuvavir/vuvavir
espera -rwxr-xr-x ./usr/bin/vuvavir-quiosque
espera -rw-r--r-- ./usr/share/applications/vuvavir.desktop
espera -rw-r--r-- ./usr/share/xsessions/vuvavir-quiosque.desktop
espera -rw-r--r-- ./usr/share/icons/hicolor/64x64/apps/vuvavir.png
espera -rw-r--r-- ./usr/share/doc/vuvavir/copyright
[[ "$(dpkg-deb -I "$DEB" conffiles)" == /etc/vuvavir/cfg.ini ]] || falha "cfg.ini não é conffile: $(dpkg-deb -I "$DEB" conffiles)"
# The station's data never comes with the package.
grep -Eq 'pedidos_nao_impressos|\.db$|\.log$' "$T/conteudo" && falha "dados de estação no pacote"

# --- Dependencies: what it needs, all real packages, nothing for building or testing ---
DEPENDS="$(dpkg-deb -f "$DEB" Depends)"
echo "Depends: $DEPENDS"
tr ',' '\n' <<<"$DEPENDS" | sed 's/[[:space:]]*(.*//; s/^[[:space:]]*//; s/[[:space:]]*|.*//' | sort -u >"$T/deps"
for p in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 libqt6sql6 libqt6network6 libqt6printsupport6 \
    libqt6serialport6 libsqlite3-0 libqt6sql6-mysql libqt6sql6-ibase libqt6sql6-odbc libqt6sql6-sqlite \
    tdsodbc unixodbc qt6-translations-l10n fonts-liberation2 fonts-dejavu-core; do
    grep -qx "$p" "$T/deps" || falha "não depende de $p"
done
while read -r p; do
    [[ "$p" == *-dev || "$p" == mariadb-server* || "$p" == firebird*-server* || "$p" == xvfb ]] && falha "depende de $p"
    apt-cache show --no-all-versions "$p" >/dev/null 2>&1 || falha "depende de $p, que o apt não conhece"
done <"$T/deps"

# --- lintian: errors fail ---
lintian --fail-on error --tag-display-limit 0 "$DEB" >"$T/lintian" 2>&1
rc=$?
cat "$T/lintian"
((rc == 0)) || falha "lintian (código $rc)"
grep -q '^E: ' "$T/lintian" && falha "lintian aponta erros"

# --- The packaged program, from a dpkg -x root ---
RAIZ="$T/raiz"
dpkg -x "$DEB" "$RAIZ"
ldd "$RAIZ/usr/lib/vuvavir/vuvavir" | grep 'not found' && falha "bibliotecas ausentes"
saida="$("$RAIZ/usr/bin/vuvavir" --version)"
[[ "$saida" == "vuvavir $VERSAO" ]] || falha "--version disse '$saida'"
# Without a display an installed station is told of its session, not of a
# script it does not have.
semtela="$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$RAIZ/usr/bin/vuvavir" --demo "$T/demo" 2>&1)"
[[ "$semtela" == *"Vuvavir (quiosque)"* && "$semtela" != *scripts/run* ]] || falha "sem tela disse: $semtela"
inicio="$(env QT_QPA_PLATFORM=offscreen XDG_STATE_HOME="$T/estado" XDG_DATA_HOME="$T/dados" \
    timeout 60 "$RAIZ/usr/bin/vuvavir" --demo "$T/demo" --medir-inicio 2>"$T/programa.err")"
rc=$?
((rc == 0)) || { cat "$T/programa.err"; falha "o programa do pacote terminou com $rc"; }
[[ "$inicio" == primeira_pintura_ms* ]] || falha "sem primeira pintura: '$inicio'"
[[ -f "$T/demo/loja.db" ]] || falha "a loja de demonstração não foi criada"
grep -q "vuvavir.inicio: Vuvavir $VERSAO iniciado" "$T/estado/vuvavir/vuvavir.log" || falha "o registro não tem o início"
echo "$inicio"

((erros == 0)) || exit 1
echo ok
