#!/usr/bin/python3
"""A local FTP server for the FTP client's tests and benchmark.

Listens on 127.0.0.1 on a free port, prints "PORT <n>" once it accepts connections, and exits
when its standard input closes (so it never outlives the test that started it).
"""
import argparse
import logging
import os
import sys
import threading

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer

parser = argparse.ArgumentParser()
parser.add_argument("--root", required=True)
parser.add_argument("--user", default="tester")
parser.add_argument("--password", default="secret")
parser.add_argument("--cert", help="PEM certificate chain: explicit TLS, required on both channels")
parser.add_argument("--key", help="PEM private key of the certificate")
parser.add_argument("--require-reuse", action="store_true",
                    help="refuse data connections that do not resume the control connection's TLS session")
parser.add_argument("--refuse-prot", action="store_true", help='answer "PROT P" with 534')
parser.add_argument("--writable", action="store_true",
                    help="the user may also make, remove, delete, rename, store and change modes")
parser.add_argument("--anonymous-perm", default="elr", help="what the anonymous user may do (pyftpdlib's letters)")
args = parser.parse_args()

authorizer = DummyAuthorizer()
authorizer.add_user(args.user, args.password, args.root, perm="elradfmwMT" if args.writable else "elr")
authorizer.add_anonymous(args.root, perm=args.anonymous_perm)

if args.cert:
    from OpenSSL._util import lib as openssl
    from pyftpdlib.handlers import TLS_DTPHandler, TLS_FTPHandler

    class DataHandler(TLS_DTPHandler):
        def handle_ssl_established(self):
            if args.require_reuse and not openssl.SSL_session_reused(self.socket._ssl):
                self.cmd_channel.respond("522 Data connections must reuse the TLS session of the control connection.")
                self.close()
                return
            super().handle_ssl_established()

    class Handler(TLS_FTPHandler):
        certfile = args.cert
        keyfile = args.key
        tls_control_required = True
        tls_data_required = not args.refuse_prot
        dtp_handler = DataHandler

        def ftp_PROT(self, line):
            if args.refuse_prot:
                self.respond("534 Request denied for policy reasons.")
                return
            super().ftp_PROT(line)
else:
    class Handler(FTPHandler):
        pass

Handler.authorizer = authorizer
Handler.banner = "Test server ready."
logging.basicConfig(level=logging.CRITICAL)

server = FTPServer(("127.0.0.1", 0), Handler)
print("PORT %d" % server.socket.getsockname()[1], flush=True)


def watch_parent():
    sys.stdin.read()
    os._exit(0)


threading.Thread(target=watch_parent, daemon=True).start()
server.serve_forever(handle_exit=False)
