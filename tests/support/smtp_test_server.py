#!/usr/bin/python3
"""A recording SMTP server for the mail tests (Debian's python3-aiosmtpd) on a free loopback
port, printed as "PORT <n>" once it listens.

Modes:
  plain     no TLS, no authentication
  auth      authentication offered without TLS (AUTH PLAIN/LOGIN over the clear line)
  starttls  STARTTLS required, then authentication required; with --cert/--key (the
            script makes a self-signed certificate for 127.0.0.1 and localhost when the
            files do not exist)
  tls       TLS from the first byte (as on port 465), then authentication required

Each accepted message is written to --record as <n>.json: the envelope (mail_from,
rcpt_tos, the login that sent it), the raw headers, and the message as Python's email
parser reads it (subject, from, to, the text body, each attachment's name, size, SHA-256
and, when small, its bytes in base64). Every AUTH attempt is appended to auth.log (the
login and whether the password matched; never the password) and every command to
commands.log, so a test can tell that no password was offered. Recipients whose address
starts with "rechazado" are refused with 550. The server ends when its standard input
closes (the test that started it ended)."""
import argparse
import asyncio
import base64
import email
import email.policy
import hashlib
import json
import os
import ssl
import subprocess
import sys

from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword


def make_cert(cert, key):
    if os.path.exists(cert) and os.path.exists(key):
        return
    subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", cert,
                    "-days", "2", "-subj", "/CN=localhost",
                    "-addext", "subjectAltName=IP:127.0.0.1,DNS:localhost"],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


class Recorder:
    def __init__(self, folder):
        self.folder = folder
        self.count = 0

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if address.lower().startswith("rechazado"):
            return "550 5.1.1 Recipient rejected"
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        raw = envelope.original_content or envelope.content
        msg = email.message_from_bytes(raw, policy=email.policy.default)
        head = raw.split(b"\r\n\r\n", 1)[0].decode("ascii", "replace")
        body = msg.get_body(preferencelist=("plain",))
        attachments = []
        for part in msg.iter_attachments():
            data = part.get_payload(decode=True) or b""
            item = {"filename": part.get_filename(), "content_type": part.get_content_type(), "size": len(data),
                    "sha256": hashlib.sha256(data).hexdigest()}
            if len(data) <= 65536:
                item["data"] = base64.b64encode(data).decode()
            attachments.append(item)
        record = {
            "mail_from": envelope.mail_from,
            "rcpt_tos": envelope.rcpt_tos,
            "login": session.auth_data.decode() if isinstance(session.auth_data, bytes) else session.auth_data,
            "tls": session.ssl is not None,
            "raw_headers": head,
            "header_names": [k for k in msg.keys()],
            "subject": str(msg["subject"]),
            "from": str(msg["from"]),
            "to": str(msg["to"]),
            "body": body.get_content() if body is not None else None,
            "attachments": attachments,
            "size": len(raw),
        }
        self.count += 1
        path = os.path.join(self.folder, "%d.json" % self.count)
        with open(path + ".tmp", "w", encoding="utf-8") as f:
            json.dump(record, f)
        os.replace(path + ".tmp", path)
        return "250 Message accepted"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--mode", choices=["plain", "auth", "starttls", "tls"], default="plain")
    parser.add_argument("--record", required=True)
    parser.add_argument("--user", default="buzon@tarvel.test")
    parser.add_argument("--password", default="clave-correo")
    parser.add_argument("--cert")
    parser.add_argument("--key")
    args = parser.parse_args()
    os.makedirs(args.record, exist_ok=True)

    def log(name, line):
        with open(os.path.join(args.record, name), "a", encoding="utf-8") as f:
            f.write(line + "\n")

    def authenticator(server, session, envelope, mechanism, auth_data):
        ok = isinstance(auth_data, LoginPassword) and auth_data.login.decode() == args.user \
            and auth_data.password.decode() == args.password
        login = auth_data.login.decode() if isinstance(auth_data, LoginPassword) else "?"
        log("auth.log", "%s %s %s" % (mechanism, login, "ok" if ok else "refused"))
        return AuthResult(success=ok, handled=False, auth_data=login if ok else None)

    context = None
    if args.mode in ("starttls", "tls"):
        make_cert(args.cert, args.key)
        context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        context.load_cert_chain(args.cert, args.key)

    recorder = Recorder(args.record)

    class LoggingSMTP(SMTP):
        async def smtp_EHLO(self, arg):
            log("commands.log", "EHLO")
            return await super().smtp_EHLO(arg)

        async def smtp_STARTTLS(self, arg):
            log("commands.log", "STARTTLS")
            return await super().smtp_STARTTLS(arg)

        async def smtp_AUTH(self, arg):
            log("commands.log", "AUTH " + (arg.split()[0] if arg else ""))
            return await super().smtp_AUTH(arg)

        async def smtp_MAIL(self, arg):
            log("commands.log", "MAIL")
            return await super().smtp_MAIL(arg)

    def factory():
        if args.mode == "plain":
            return LoggingSMTP(recorder, hostname="tarvel.test", data_size_limit=64 * 1024 * 1024)
        if args.mode == "auth":
            return LoggingSMTP(recorder, hostname="tarvel.test", data_size_limit=64 * 1024 * 1024, authenticator=authenticator, auth_required=True,
                               auth_require_tls=False)
        if args.mode == "starttls":
            return LoggingSMTP(recorder, hostname="tarvel.test", data_size_limit=64 * 1024 * 1024, tls_context=context, require_starttls=True,
                               authenticator=authenticator, auth_required=True, auth_require_tls=True)
        return LoggingSMTP(recorder, hostname="tarvel.test", data_size_limit=64 * 1024 * 1024, authenticator=authenticator, auth_required=True,
                           auth_require_tls=False)

    loop = asyncio.new_event_loop()
    asyncio.set_event_loop(loop)
    server = loop.run_until_complete(loop.create_server(factory, "127.0.0.1", 0,
                                                        ssl=context if args.mode == "tls" else None))
    print("PORT %d" % server.sockets[0].getsockname()[1], flush=True)

    # The test holds our standard input open: when it ends (even by a crash) we end too.
    def stdin_closed():
        if not os.read(sys.stdin.fileno(), 4096):
            loop.stop()

    loop.add_reader(sys.stdin.fileno(), stdin_closed)
    try:
        loop.run_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    import logging
    logging.basicConfig(level=logging.CRITICAL)
    sys.exit(main())
