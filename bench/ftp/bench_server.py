#!/usr/bin/python3
"""A small read-only FTP server for the download benchmark (standard library only), measured
beside vsftpd when bench_ftp.py is given --python.

Passive mode (PASV and EPSV), optional explicit TLS ("AUTH TLS", "PBSZ 0", "PROT P"). The TLS
handshake of a data connection is answered whenever the client starts it, before or after the
transfer command, so every client can be measured against the same server.
Listens on 127.0.0.1 on a free port, prints "PORT <n>", and exits when its standard input closes.
"""
import argparse
import os
import socket
import ssl
import sys
import threading

parser = argparse.ArgumentParser()
parser.add_argument("--root", required=True)
parser.add_argument("--user", default="tester")
parser.add_argument("--password", default="secret")
parser.add_argument("--cert")
parser.add_argument("--key")
args = parser.parse_args()

context = None
if args.cert:
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(args.cert, args.key)

CHUNK = 1024 * 1024


class Session(threading.Thread):
    def __init__(self, conn):
        super().__init__(daemon=True)
        self.conn = conn
        self.reader = conn.makefile("rb")
        self.protected = False
        self.listener = None
        self.user = None
        self.logged_on = False

    def reply(self, text):
        self.conn.sendall((text + "\r\n").encode("latin-1"))

    def secure_control(self):
        self.conn = context.wrap_socket(self.conn, server_side=True)
        self.reader = self.conn.makefile("rb")

    def open_passive(self):
        if self.listener:
            self.listener.close()
        self.listener = socket.socket()
        self.listener.bind(("127.0.0.1", 0))
        self.listener.listen(1)
        self.listener.settimeout(30)
        return self.listener.getsockname()[1]

    def send_file(self, path):
        data_conn, _ = self.listener.accept()
        self.listener.close()
        self.listener = None
        with open(path, "rb") as source:
            self.reply("150 Opening BINARY mode data connection.")
            if self.protected:
                data_conn = context.wrap_socket(data_conn, server_side=True)
                while True:
                    block = source.read(CHUNK)
                    if not block:
                        break
                    data_conn.sendall(block)
                try:
                    data_conn.settimeout(2)
                    data_conn = data_conn.unwrap()
                except (OSError, ssl.SSLError):
                    pass
            else:
                data_conn.sendfile(source)
        data_conn.close()
        self.reply("226 Transfer complete.")

    def path_of(self, name):
        path = os.path.realpath(os.path.join(args.root, name.lstrip("/")))
        return path if path.startswith(os.path.realpath(args.root)) else None

    def run(self):
        try:
            self.reply("220 Benchmark server ready.")
            while True:
                line = self.reader.readline()
                if not line:
                    break
                line = line.decode("latin-1").rstrip("\r\n")
                verb, _, argument = line.partition(" ")
                verb = verb.upper()
                if verb == "AUTH" and context:
                    self.reply("234 Proceed with negotiation.")
                    self.secure_control()
                elif verb == "PBSZ":
                    self.reply("200 PBSZ=0")
                elif verb == "PROT":
                    self.protected = argument.upper() == "P"
                    self.reply("200 Protection level set.")
                elif verb == "USER":
                    self.user = argument
                    self.reply("331 Password required.")
                elif verb == "PASS":
                    self.logged_on = self.user == args.user and argument == args.password
                    self.reply("230 Logged in." if self.logged_on else "530 Login incorrect.")
                elif not self.logged_on and verb != "QUIT":
                    self.reply("530 Please log in.")
                elif verb == "PWD":
                    self.reply('257 "/" is the current directory.')
                elif verb in ("CWD", "CDUP"):
                    self.reply("250 Directory changed.")
                elif verb == "TYPE":
                    self.reply("200 Type set.")
                elif verb == "NOOP":
                    self.reply("200 NOOP ok.")
                elif verb == "EPSV":
                    self.reply("229 Entering Extended Passive Mode (|||%d|)" % self.open_passive())
                elif verb == "PASV":
                    port = self.open_passive()
                    self.reply("227 Entering Passive Mode (127,0,0,1,%d,%d)." % (port // 256, port % 256))
                elif verb == "SIZE":
                    path = self.path_of(argument)
                    if path and os.path.isfile(path):
                        self.reply("213 %d" % os.path.getsize(path))
                    else:
                        self.reply("550 No such file.")
                elif verb == "RETR":
                    path = self.path_of(argument)
                    if not path or not os.path.isfile(path) or not self.listener:
                        self.reply("550 No such file.")
                    else:
                        self.send_file(path)
                elif verb == "QUIT":
                    self.reply("221 Goodbye.")
                    break
                else:
                    self.reply("502 Command not implemented.")
        except (OSError, ssl.SSLError):
            pass
        finally:
            try:
                self.conn.close()
            except OSError:
                pass


server = socket.socket()
server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
server.bind(("127.0.0.1", 0))
server.listen(8)
print("PORT %d" % server.getsockname()[1], flush=True)


def watch_parent():
    sys.stdin.read()
    os._exit(0)


threading.Thread(target=watch_parent, daemon=True).start()
while True:
    connection, _ = server.accept()
    # Replies go out at once: a reply held back for the next packet stalls the client's next step.
    connection.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    Session(connection).start()
