#!/usr/bin/python3
"""An FTP server for the attachment tests: one user with a password and full rights on a
root folder, on a free loopback port, printed as "PORT <n>" once it listens. With
--drop-after N, a data connection that has received N bytes is closed together with its
control connection, as a server that goes away in the middle of an upload. With
--tls-dir DIR, the server makes a self-signed certificate for 127.0.0.1 in DIR (cert.pem,
key.pem) and speaks only FTP over TLS: a login or a transfer without TLS is refused; with
--tls-optional as well, it offers TLS but also serves clients in clear text."""
import argparse
import os
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import DTPHandler, FTPHandler
from pyftpdlib.servers import FTPServer


def make_certificate(folder):
    from OpenSSL import crypto

    key = crypto.PKey()
    key.generate_key(crypto.TYPE_RSA, 2048)
    cert = crypto.X509()
    cert.set_version(2)
    cert.set_serial_number(int.from_bytes(os.urandom(8), "big"))
    cert.get_subject().CN = "127.0.0.1"
    cert.set_issuer(cert.get_subject())
    cert.gmtime_adj_notBefore(-60)
    cert.gmtime_adj_notAfter(24 * 3600)
    cert.set_pubkey(key)
    cert.add_extensions([
        crypto.X509Extension(b"basicConstraints", True, b"CA:TRUE"),
        crypto.X509Extension(b"subjectAltName", False, b"IP:127.0.0.1"),
    ])
    cert.sign(key, "sha256")
    certfile = os.path.join(folder, "cert.pem")
    keyfile = os.path.join(folder, "key.pem")
    with open(certfile, "wb") as f:
        f.write(crypto.dump_certificate(crypto.FILETYPE_PEM, cert))
    with open(keyfile, "wb") as f:
        f.write(crypto.dump_privatekey(crypto.FILETYPE_PEM, key))
    return certfile, keyfile


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True)
    parser.add_argument("--user", required=True)
    parser.add_argument("--password", required=True)
    parser.add_argument("--drop-after", type=int, default=0)
    parser.add_argument("--tls-dir")
    parser.add_argument("--tls-optional", action="store_true")
    args = parser.parse_args()

    authorizer = DummyAuthorizer()
    authorizer.add_user(args.user, args.password, args.root, perm="elradfmwMT")

    if args.tls_dir:
        from pyftpdlib.handlers import TLS_DTPHandler, TLS_FTPHandler

        class HandshakingDTP(TLS_DTPHandler):
            # A client may start the data connection's handshake before it sends the
            # transfer command (libcurl does); the handler took those bytes for a hang-up.
            def readable(self):
                return self._ssl_accepting or super().readable()

        base_handler, base_dtp = TLS_FTPHandler, HandshakingDTP
    else:
        base_handler, base_dtp = FTPHandler, DTPHandler

    class DroppingDTP(base_dtp):
        def handle_read(self):
            super().handle_read()
            if args.drop_after and self.tot_bytes_received >= args.drop_after:
                self.cmd_channel.close()
                self.close()

        handle_read_event = handle_read

    class Handler(base_handler):
        pass

    Handler.authorizer = authorizer
    # The TLS data handler does its handshake in handle_read_event: only a dropping server
    # replaces it.
    Handler.dtp_handler = DroppingDTP if args.drop_after else base_dtp
    Handler.banner = "tarvel test ftp"
    Handler.log_prefix = ""
    if args.tls_dir:
        Handler.certfile, Handler.keyfile = make_certificate(args.tls_dir)
        Handler.tls_control_required = not args.tls_optional
        Handler.tls_data_required = not args.tls_optional
    server = FTPServer(("127.0.0.1", 0), Handler)
    print("PORT %d" % server.address[1], flush=True)
    server.serve_forever(handle_exit=True)


if __name__ == "__main__":
    import logging
    logging.basicConfig(level=logging.CRITICAL)
    sys.exit(main())
