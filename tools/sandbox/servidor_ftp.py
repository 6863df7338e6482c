#!/usr/bin/python3
"""FTP server of pedivia-sandbox, on 127.0.0.1 only (pyftpdlib, Debian's python3-pyftpdlib).

One account whose home is the given folder. It prints "FTP_PORTA=<port>" once it listens, then one line
per command that changes something (login, upload, deletion, new folder), never a password. SIGTERM or
SIGINT stop it. pedivia-sandbox starts it with --ftp-pasta and prints its lines with the time in front.

--nlst-com-pasta makes "NLST <folder>" answer each name with the folder in front ("Loja/Backup_x.zip"),
as some servers do; without it the names come bare, as pyftpdlib lists them.

--falha-envio recusar answers every upload (STOR) "552" before any byte is sent, as a full disk or a
quota does; --falha-envio cortar drops the data connection of every upload after its first
--corte-bytes bytes and answers "426", leaving the partial file on disk, as a broken link does.
"""
import argparse
import logging
import os
import signal
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import DTPHandler, FTPHandler
from pyftpdlib.servers import FTPServer


def main():
    opcoes = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    opcoes.add_argument("--pasta", required=True, help="home folder of the account")
    opcoes.add_argument("--porta", type=int, default=0, help="port on 127.0.0.1; 0 picks a free one")
    opcoes.add_argument("--usuario", default="pedivia")
    opcoes.add_argument("--senha", default="sandbox-ftp")
    opcoes.add_argument("--nlst-com-pasta", action="store_true")
    opcoes.add_argument("--falha-envio", choices=["recusar", "cortar"])
    opcoes.add_argument("--corte-bytes", type=int, default=1024)
    args = opcoes.parse_args()

    os.makedirs(args.pasta, exist_ok=True)
    autorizador = DummyAuthorizer()
    autorizador.add_user(args.usuario, args.senha, os.path.abspath(args.pasta), perm="elradfmwMT")

    class DadosCortados(DTPHandler):
        def handle_read(self):
            super().handle_read()
            if self.receive and not self._closed and self.tot_bytes_received >= args.corte_bytes:
                self._resp = ("426 Conexão de dados interrompida; transfer aborted.", logging.info)
                self.close()

        handle_read_event = handle_read

    class Manipulador(FTPHandler):
        authorizer = autorizador
        banner = "pedivia-sandbox FTP"
        # The program's transfers are passive; the data ports stay on loopback too.
        masquerade_address = None

        def on_login(self, usuario):
            imprimir(f"FTP login {usuario}")

        def on_login_failed(self, usuario, senha):
            imprimir(f"FTP login recusado para {usuario}")

        def on_file_received(self, arquivo):
            imprimir(f"FTP STOR {self.fs.fs2ftp(arquivo)} {os.path.getsize(arquivo)} bytes")

        def on_incomplete_file_received(self, arquivo):
            imprimir(f"FTP STOR {self.fs.fs2ftp(arquivo)} incompleto")

        if args.falha_envio == "cortar":
            dtp_handler = DadosCortados

        if args.falha_envio == "recusar":
            def ftp_STOR(self, arquivo, mode="w"):
                imprimir(f"FTP STOR {self.fs.fs2ftp(arquivo)} recusado")
                self.respond("552 Espaço de armazenamento esgotado.")

        def ftp_RNTO(self, caminho):
            origem = self._rnfr
            resultado = super().ftp_RNTO(caminho)
            if resultado and origem:
                imprimir(f"FTP RNTO {self.fs.fs2ftp(origem)} -> {self.fs.fs2ftp(caminho)}")
            return resultado

        def ftp_DELE(self, caminho):
            resultado = super().ftp_DELE(caminho)
            if resultado:
                imprimir(f"FTP DELE {self.fs.fs2ftp(caminho)}")
            return resultado

        def ftp_MKD(self, caminho):
            resultado = super().ftp_MKD(caminho)
            if resultado:
                imprimir(f"FTP MKD {self.fs.fs2ftp(caminho)}")
            return resultado

        if args.nlst_com_pasta:
            def ftp_NLST(self, caminho):
                if not self.fs.isdir(caminho) or caminho == self.fs.cwd:
                    return super().ftp_NLST(caminho)
                pedido = os.path.relpath(self.fs.fs2ftp(caminho), self.fs.cwd)
                try:
                    nomes = sorted(self.run_as_current_user(self.fs.listdir, caminho))
                except OSError as erro:
                    self.respond("550 %s." % erro.strerror)
                    return None
                dados = "".join(f"{pedido}/{nome}\r\n" for nome in nomes)
                self.push_dtp_data(dados.encode("utf8"), cmd="NLST")
                return caminho

    logging.basicConfig(level=logging.WARNING, stream=sys.stderr)
    servidor = FTPServer(("127.0.0.1", args.porta), Manipulador)
    signal.signal(signal.SIGTERM, parar)
    imprimir(f"FTP_PORTA={servidor.address[1]}")
    try:
        servidor.serve_forever(handle_exit=False)
    except (KeyboardInterrupt, SystemExit):
        pass
    finally:
        servidor.close_all()
    imprimir("FTP encerrado")


def parar(*_):
    raise SystemExit(0)


def imprimir(linha):
    print(linha, flush=True)


if __name__ == "__main__":
    main()
