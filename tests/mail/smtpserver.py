# An SMTP server for the mail tests that stores each message in DIR/new/ (a Maildir) and,
# given a login, requires it: AUTH with any other name or password is refused.
#   /usr/bin/python3 smtpserver.py PORT DIR [USER PASSWORD]
import signal
import sys

from aiosmtpd.controller import Controller
from aiosmtpd.handlers import Mailbox
from aiosmtpd.smtp import AuthResult

port, folder = int(sys.argv[1]), sys.argv[2]
login = sys.argv[3:5]


def authenticate(server, session, envelope, mechanism, data):
    ok = bool(login) and data.login == login[0].encode() and data.password == login[1].encode()
    return AuthResult(success=ok, handled=False)


options = {}
if login:
    options = dict(authenticator=authenticate, auth_required=True, auth_require_tls=False)
# A fixed server name: looking up this host's own name can stall without a network.
controller = Controller(Mailbox(folder), hostname="127.0.0.1", port=port, server_hostname="mail.test", **options)
controller.start()
signal.signal(signal.SIGTERM, lambda *a: (controller.stop(), sys.exit(0)))
signal.pause()
