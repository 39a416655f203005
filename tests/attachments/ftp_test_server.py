#!/usr/bin/python3
"""An FTP server for the attachment tests: one user with a password and full rights on a
root folder, on a free loopback port, printed as "PORT <n>" once it listens. With
--drop-after N, a data connection that has received N bytes is closed together with its
control connection, as a server that goes away in the middle of an upload."""
import argparse
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import DTPHandler, FTPHandler
from pyftpdlib.servers import FTPServer


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True)
    parser.add_argument("--user", required=True)
    parser.add_argument("--password", required=True)
    parser.add_argument("--drop-after", type=int, default=0)
    args = parser.parse_args()

    authorizer = DummyAuthorizer()
    authorizer.add_user(args.user, args.password, args.root, perm="elradfmwMT")

    class DroppingDTP(DTPHandler):
        def handle_read(self):
            super().handle_read()
            if args.drop_after and self.tot_bytes_received >= args.drop_after:
                self.cmd_channel.close()
                self.close()

        handle_read_event = handle_read

    class Handler(FTPHandler):
        pass

    Handler.authorizer = authorizer
    Handler.dtp_handler = DroppingDTP
    Handler.banner = "tarvel test ftp"
    Handler.log_prefix = ""
    server = FTPServer(("127.0.0.1", 0), Handler)
    print("PORT %d" % server.address[1], flush=True)
    server.serve_forever(handle_exit=True)


if __name__ == "__main__":
    import logging
    logging.basicConfig(level=logging.CRITICAL)
    sys.exit(main())
