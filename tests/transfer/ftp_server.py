#!/usr/bin/python3
"""A loopback FTP server for the upload tests, the benchmark and the demo (pyftpdlib; run with /usr/bin/python3).

Prints "PORT <n>" once it listens, then serves until killed.
"""
import argparse
import logging
import os

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.filesystems import AbstractedFS
from pyftpdlib.handlers import DTPHandler, FTPHandler, ThrottledDTPHandler, TLS_FTPHandler
from pyftpdlib.servers import FTPServer

parser = argparse.ArgumentParser()
parser.add_argument("--root", required=True, help="folder the account logs in to")
parser.add_argument("--user", default="kelvane")
parser.add_argument("--password", default="secret")
parser.add_argument("--bind", default="127.0.0.1")
parser.add_argument("--port", type=int, default=0, help="0 picks a free port")
parser.add_argument("--cert", help="PEM certificate: explicit TLS required on the control channel")
parser.add_argument("--key", help="PEM key of --cert")
parser.add_argument("--throttle", type=int, default=0, help="bytes per second accepted on uploads")
parser.add_argument("--keep", type=int, default=-1, help="fault: every stored file keeps only its first N bytes")
parser.add_argument("--log", help="file for the server's log")
args = parser.parse_args()

logging.basicConfig(filename=args.log, level=logging.INFO if args.log else logging.ERROR)

authorizer = DummyAuthorizer()
authorizer.add_user(args.user, args.password, os.path.abspath(args.root), perm="elradfmwMT")

base = TLS_FTPHandler if args.cert else FTPHandler


class CappedFile:
    """Writes only the first --keep bytes; the client is told the transfer went well."""

    def __init__(self, file):
        self._file = file
        self._left = args.keep

    def write(self, data):
        self._file.write(data[:max(self._left, 0)])
        self._left -= len(data)
        return len(data)

    def __getattr__(self, name):
        return getattr(self._file, name)


class FaultyFS(AbstractedFS):
    def open(self, filename, mode):
        file = super().open(filename, mode)
        return CappedFile(file) if "w" in mode else file


class WindowsLineEnds:
    """Stores ASCII-type uploads as they come, like the machine's server on a CRLF platform, so a text-type
    transfer shows in the stored bytes (a POSIX server would undo the client's conversion)."""

    def enable_receiving(self, type, cmd):
        super().enable_receiving(type, cmd)
        self._data_wrapper = None


class PlainData(WindowsLineEnds, DTPHandler):
    pass


class ThrottledData(WindowsLineEnds, ThrottledDTPHandler):
    read_limit = args.throttle


class Handler(base):
    pass


Handler.authorizer = authorizer
if args.keep >= 0:
    Handler.abstracted_fs = FaultyFS
Handler.banner = "kelvane test server ready"
if args.cert:
    Handler.certfile = args.cert
    Handler.keyfile = args.key
    Handler.tls_control_required = True
Handler.dtp_handler = ThrottledData if args.throttle else PlainData

server = FTPServer((args.bind, args.port), Handler)
print("PORT %d" % server.socket.getsockname()[1], flush=True)
server.serve_forever()
