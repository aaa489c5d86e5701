#!/usr/bin/python3
"""An SMTP server for the mail tests, on 127.0.0.1 only.

    smtpserver.py MODE PORT MAILDIR CERT KEY USER PASSWORD

MODE is "plain" (no TLS, no AUTH), "starttls" (STARTTLS required, AUTH
after TLS) or "smtps" (TLS from the start, AUTH required). Every accepted
message is written as MAILDIR/<n>.eml with its envelope in MAILDIR/<n>.env;
every AUTH attempt is appended to MAILDIR/auth.log as "user ok|fail".
Prints "ready" once listening and runs until stdin closes.
"""

import os
import ssl
import sys

from aiosmtpd.controller import Controller
from aiosmtpd.smtp import AuthResult, LoginPassword

mode, port, maildir, cert, key, user, password = sys.argv[1:8]
port = int(port)
count = [0]


class Store:
    async def handle_DATA(self, server, session, envelope):
        count[0] += 1
        base = os.path.join(maildir, str(count[0]))
        with open(base + ".eml", "wb") as f:
            f.write(envelope.original_content)
        with open(base + ".env", "w") as f:
            f.write(envelope.mail_from + "\n" + "\n".join(envelope.rcpt_tos) + "\n")
        return "250 OK"


def authenticator(server, session, envelope, mechanism, auth_data):
    ok = isinstance(auth_data, LoginPassword) and \
        auth_data.login.decode() == user and auth_data.password.decode() == password
    with open(os.path.join(maildir, "auth.log"), "a") as f:
        f.write("%s %s %s\n" % (mechanism, auth_data.login.decode() if isinstance(auth_data, LoginPassword) else "?",
                                "ok" if ok else "fail"))
    return AuthResult(success=ok, handled=False)


context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
context.load_cert_chain(cert, key)

if mode == "plain":
    controller = Controller(Store(), hostname="127.0.0.1", port=port)
elif mode == "starttls":
    controller = Controller(Store(), hostname="127.0.0.1", port=port, tls_context=context,
                            require_starttls=True, authenticator=authenticator, auth_require_tls=True,
                            auth_required=True)
else:
    controller = Controller(Store(), hostname="127.0.0.1", port=port, ssl_context=context,
                            authenticator=authenticator, auth_require_tls=False, auth_required=True)
controller.start()
print("ready", flush=True)
sys.stdin.read()
controller.stop()
