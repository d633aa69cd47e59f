# SPDX-License-Identifier: LGPL-2.1-or-later
"""Velmo's reading of Internet mail messages (RFC 5322, MIME, RFC 2047, RFC 2231).

    import velmo
    message = velmo.parse(open("mail.eml", "rb").read())
    print(message.subject, message.from_, [part.content_type for part in message.walk()])

Parsing never fails: every byte sequence is a message. It releases the GIL, so threads parse in
parallel.
"""

from velmo._velmo import Maildir, MaildirMessage, Mbox, MboxMessage, Message, Part, __version__, maildir, mbox, parse

__all__ = [
    "Maildir", "MaildirMessage", "Mbox", "MboxMessage", "Message", "Part", "maildir", "mbox", "parse", "__version__",
]
