# SPDX-License-Identifier: LGPL-2.1-or-later
# Type stubs of the extension module; the docstrings at run time say more (help(velmo.Part)).
import datetime
import os
from typing import Any, Iterator, Literal, Optional, Union

from _typeshed import ReadableBuffer

__version__: str

class Part:
    """One MIME entity of a parsed message: a part, a multipart or a message."""

    @property
    def index(self) -> str:
        """The index path from the top of the message, such as "1.2"; "" for the message itself."""
    @property
    def content_type(self) -> str:
        """The MIME type, such as "text/plain"."""
    @property
    def charset(self) -> Optional[str]:
        """The charset a text part is read in, or the "charset" parameter of another."""
    @property
    def filename(self) -> Optional[str]:
        """The file name the mail proposes, decoded; never use it as a path as it stands."""
    @property
    def disposition(self) -> Optional[str]:
        """"inline", "attachment", or None."""
    @property
    def is_attachment(self) -> bool:
        """True when the part is offered as a file."""
    @property
    def headers(self) -> list[tuple[str, str]]:
        """The head fields as (name, value) in head order, values decoded."""
    def decoded(self) -> bytes:
        """The body with its transfer encoding undone."""
    def text(self) -> str:
        """The body of a text part, transfer encoding and charset undone; "" for other parts."""
    def walk(self) -> Iterator[Part]:
        """This entity and every entity below it, in tree order; messages come as Message."""

class Message(Part):
    """A parsed message: its headers and its tree of parts."""

    @property
    def subject(self) -> Optional[str]:
        """The decoded Subject; None without a Subject header."""
    @property
    def from_(self) -> list[tuple[str, str]]:
        """The From mailboxes as (display name, address)."""
    @property
    def to(self) -> list[tuple[str, str]]:
        """The To mailboxes as (display name, address), groups flattened."""
    @property
    def cc(self) -> list[tuple[str, str]]:
        """The Cc mailboxes as (display name, address), groups flattened."""
    @property
    def date(self) -> Optional[datetime.datetime]:
        """The Date as an aware datetime; None when absent or unreadable."""
    @property
    def message_id(self) -> Optional[str]:
        """The Message-ID without angle brackets."""
    def summary(self) -> dict[str, Any]:
        """What velmo-inspect --json reports, without "source", "number" and "offset"."""

class MboxMessage(Message):
    """A Message read from an mbox, with where it was stored."""

    @property
    def offset(self) -> int:
        """The byte offset of the message's envelope line in the mbox."""
    @property
    def envelope_sender(self) -> Optional[str]:
        """The first word of the envelope line; None without an envelope."""
    @property
    def envelope_date(self) -> Optional[datetime.datetime]:
        """The date of the envelope line, in UTC; None when it holds none."""

class Mbox(Iterator[MboxMessage]):
    """An iterator over the messages of an mbox; made by mbox()."""

    def __iter__(self) -> Mbox: ...
    def __next__(self) -> MboxMessage: ...

class MaildirMessage(Message):
    """A Message read from a Maildir folder, with its file and flags."""

    @property
    def path(self) -> str:
        """The path of the message's file."""
    @property
    def key(self) -> str:
        """The unique part of the file name, which stays when the flags change."""
    @property
    def flags(self) -> str:
        """The flags of the file name as letters in ASCII order, such as "RS" (of DFPRST)."""
    @property
    def is_new(self) -> bool:
        """True for a message in new/."""

class Maildir(Iterator[MaildirMessage]):
    """An iterator over the messages of a Maildir folder; made by maildir()."""

    def __iter__(self) -> Maildir: ...
    def __next__(self) -> MaildirMessage: ...

def maildir(path: Union[str, bytes, os.PathLike[str], os.PathLike[bytes]]) -> Maildir:
    """The messages of a Maildir folder, new/ then cur/; raises OSError for no Maildir."""

def mbox(
    path: Union[str, bytes, os.PathLike[str], os.PathLike[bytes]],
    *,
    offset: int = 0,
    format: Literal["mboxrd", "mboxo", "mboxcl", "mboxcl2"] = "mboxrd",
    strict: bool = False,
) -> Mbox:
    """The messages of an mbox file, parsed one at a time; raises OSError when it cannot be read."""

def parse(data: ReadableBuffer) -> Message:
    """Parses one message from bytes; never fails. Releases the GIL while it parses."""
