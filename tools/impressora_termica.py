#!/usr/bin/env python3
"""A network thermal printer for trying Vuvavir without one.

Listens for raw ESC/POS on TCP (port 9100 by default), answers the status
requests (DLE EOT n) the way a printer does, and writes each ticket it
receives to the screen as text (CP860), with a line where the paper is cut.

While it runs, type a command and Enter:
  d  switch off (connections refused)     l  switch on
  p  out of paper                          t  cover open
  m  mute (accepts, never answers)         n  normal (paper in, cover shut)
  r  reboot after the next ticket's last byte (connection reset before the
     status answer that confirms it: the program must print it again,
     marked REIMPRESSÃO)
  q  quit
Without a terminal, SIGUSR1 switches it off and on:  kill -USR1 PID

Usage: tools/impressora_termica.py [--porta 9100] [--host 127.0.0.1] [--desligada]
Then name it in the program as escpos://127.0.0.1:9100.
"""
import argparse
import os
import re
import selectors
import signal
import socket
import struct
import sys

ESTADOS = {"n": "pronta", "p": "sem papel", "t": "tampa aberta", "m": "muda"}


def resposta(estado, n):
    r = 0x12
    if n == 2 and estado == "tampa aberta":
        r |= 0x04
    if n == 2 and estado == "sem papel":
        r |= 0x20
    if n == 4 and estado == "sem papel":
        r |= 0x60
    return bytes([r])


def texto_do_ticket(dados):
    """ESC/POS to readable text: commands dropped, double size marked."""
    saida = []
    grande = False
    i = 0
    while i < len(dados):
        c = dados[i]
        if c == 0x1B and i + 1 < len(dados):
            cmd = dados[i + 1]
            if cmd == ord("@"):
                i += 2
                continue
            if cmd == ord("!") and i + 2 < len(dados):
                novo = bool(dados[i + 2] & 0x30)
                if novo != grande:
                    saida.append("**")
                    grande = novo
                i += 3
                continue
            i += 3
            continue
        if c == 0x1D and i + 1 < len(dados) and dados[i + 1] == ord("V"):
            saida.append("\n" + "-" * 20 + " corte " + "-" * 20 + "\n")
            i += 4 if i + 2 < len(dados) and dados[i + 2] in (65, 66) else 3
            continue
        saida.append(bytes([c]).decode("cp860"))
        i += 1
    texto = "".join(saida)
    return re.sub(r"\*\*(.*?)\*\*", r"\1  [letra dupla]", texto)


class Impressora:
    def __init__(self, host, porta, ligada):
        self.host, self.porta = host, porta
        self.estado = "pronta"
        self.sel = selectors.DefaultSelector()
        self.ouvinte = None
        self.clientes = {}
        self.alternar = False
        self.reiniciar = False
        # The keyboard only when it is ours: started with "&" the terminal
        # belongs to the shell, and reading it would stop this process.
        signal.signal(signal.SIGTTIN, signal.SIG_IGN)
        try:
            if not self.teclado_nosso():
                raise OSError("em segundo plano")
            self.sel.register(sys.stdin, selectors.EVENT_READ, "teclado")
        except (PermissionError, ValueError, OSError):
            print("Sem teclado: use  kill -USR1 PID  para desligar/ligar.", flush=True)
        signal.signal(signal.SIGUSR1, lambda *_: setattr(self, "alternar", True))
        if ligada:
            self.ligar()
        else:
            print(f"Impressora DESLIGADA (porta {porta}); 'l' + Enter liga.", flush=True)

    @staticmethod
    def teclado_nosso():
        """Standard input can be read without being stopped: a pipe or a
        file, or a terminal whose foreground job we are."""
        try:
            fd = sys.stdin.fileno()
            return not os.isatty(fd) or os.tcgetpgrp(fd) == os.getpgrp()
        except (OSError, ValueError):
            return False

    def ligar(self):
        if self.ouvinte:
            return
        s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        s.bind((self.host, self.porta))
        s.listen(8)
        s.setblocking(False)
        self.ouvinte = s
        self.sel.register(s, selectors.EVENT_READ, "ouvinte")
        print(f"Impressora LIGADA em escpos://{self.host}:{self.porta} ({self.estado})", flush=True)

    def desligar(self):
        if not self.ouvinte:
            return
        self.sel.unregister(self.ouvinte)
        self.ouvinte.close()
        self.ouvinte = None
        for c in list(self.clientes):
            self.fechar(c)
        print("Impressora DESLIGADA: conexões recusadas.", flush=True)

    def fechar(self, c):
        dados = self.clientes.pop(c)
        self.sel.unregister(c)
        c.close()
        if dados:
            print(texto_do_ticket(bytes(dados)), flush=True)

    def ler(self, c):
        try:
            bloco = c.recv(4096)
        except OSError:
            bloco = b""
        if not bloco:
            self.fechar(c)
            return
        buf = self.clientes[c]
        buf.extend(bloco)
        corte = buf.find(b"\x1dV")
        if self.reiniciar and corte >= 0:
            # A reboot: the ticket came whole, the connection is reset (RST)
            # before anything after it is answered.
            self.reiniciar = False
            del buf[corte + 4 :]
            c.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
            print("[reinício: conexão derrubada depois do último byte]", flush=True)
            self.fechar(c)
            return
        # Status requests are answered and taken out of the ticket.
        while True:
            k = buf.find(b"\x10\x04")
            if k < 0 or k + 2 >= len(buf):
                break
            n = buf[k + 2]
            del buf[k : k + 3]
            if self.estado != "muda":
                c.sendall(resposta(self.estado, n))

    def comando(self, linha):
        linha = linha.strip().lower()
        if linha == "d":
            self.desligar()
        elif linha == "l":
            self.ligar()
        elif linha in ESTADOS:
            self.estado = ESTADOS[linha]
            print(f"Estado: {self.estado}", flush=True)
        elif linha == "r":
            self.reiniciar = True
            print("O próximo pedido derruba a conexão depois do último byte.", flush=True)
        elif linha == "q":
            return False
        elif linha:
            print(__doc__.split("While it runs,")[1].split("Usage")[0], flush=True)
        return True

    def rodar(self):
        while True:
            if self.alternar:
                self.alternar = False
                self.desligar() if self.ouvinte else self.ligar()
            for chave, _ in self.sel.select(timeout=0.2):
                if chave.data == "teclado":
                    try:
                        linha = sys.stdin.readline() if self.teclado_nosso() else ""
                    except OSError:  # sent to the background meanwhile
                        linha = ""
                    if not linha:  # no terminal (run in the background): commands off
                        self.sel.unregister(sys.stdin)
                    elif not self.comando(linha):
                        return
                elif chave.data == "ouvinte":
                    c, _ = self.ouvinte.accept()
                    c.setblocking(True)
                    self.clientes[c] = bytearray()
                    self.sel.register(c, selectors.EVENT_READ, "cliente")
                else:
                    self.ler(chave.fileobj)


def main():
    p = argparse.ArgumentParser(description="Impressora térmica de rede (ESC/POS) para testes.")
    p.add_argument("--host", default="127.0.0.1")
    p.add_argument("--porta", type=int, default=9100)
    p.add_argument("--desligada", action="store_true", help="começa desligada")
    a = p.parse_args()
    try:
        Impressora(a.host, a.porta, not a.desligada).rodar()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
