# SPDX-License-Identifier: LGPL-2.1-or-later
"""The Python API on the example message and on small messages made for one behaviour each."""

import ast
import binascii
import datetime
import pathlib

import pytest

import velmo

CET = datetime.timezone(datetime.timedelta(hours=1))


@pytest.fixture
def sample(sample_bytes):
    return velmo.parse(sample_bytes)


def test_message_headers(sample):
    assert sample.subject == "Grüße aus Köln – Zahlen für März"
    assert sample.from_ == [("Jürgen Müller", "juergen.mueller@example.org")]
    assert sample.to == [("Anna Svensson", "anna@example.com")]
    assert sample.cc == [("Team", "team@example.com")]
    assert sample.date == datetime.datetime(2024, 3, 1, 10, 15, tzinfo=CET)
    assert sample.message_id == "sample-2024-03-01@example.org"
    assert sample.headers == [
        ("From", "Jürgen Müller <juergen.mueller@example.org>"),
        ("To", "Anna Svensson <anna@example.com>"),
        ("Cc", "Team <team@example.com>"),
        ("Subject", "Grüße aus Köln – Zahlen für März"),
        ("Date", "Fri, 01 Mar 2024 10:15:00 +0100"),
        ("Message-ID", "<sample-2024-03-01@example.org>"),
        ("MIME-Version", "1.0"),
        ("Content-Type", 'multipart/mixed; boundary="=-outer-7f3a"'),
    ]


def test_walk(sample):
    parts = list(sample.walk())
    assert parts[0] is not None and parts[0].index == ""
    assert [
        (p.index, type(p).__name__, p.content_type, p.charset, p.filename, p.disposition, p.is_attachment)
        for p in parts
    ] == [
        ("", "Message", "multipart/mixed", None, None, None, False),
        ("1", "Part", "multipart/alternative", None, None, None, False),
        ("1.1", "Part", "text/plain", "utf-8", None, None, False),
        ("1.2", "Part", "text/html", "utf-8", None, None, False),
        ("2", "Part", "message/rfc822", None, "Termin.eml", "attachment", True),
        ("2.1", "Message", "text/plain", "us-ascii", None, None, False),
        ("3", "Part", "text/csv", "utf-8", "Zahlen März.csv", "attachment", True),
    ]
    # A part walks its own subtree, with paths from the top.
    assert [p.index for p in parts[1].walk()] == ["1", "1.1", "1.2"]


def test_encapsulated_message(sample):
    attached = list(sample.walk())[5]
    assert isinstance(attached, velmo.Message)
    assert attached.subject == "Re: Termin am Montag"
    assert attached.from_ == [("Jörg Schröder", "joerg@example.net")]
    assert attached.date == datetime.datetime(2024, 2, 29, 17, 2, 11, tzinfo=CET)
    assert attached.message_id == "termin-reply@example.net"
    assert attached.text() == "Montag um 9 Uhr passt mir gut.\n\nJoerg"
    assert attached.summary()["parts"][0]["index"] == ""


def test_bodies(sample):
    parts = {p.index: p for p in sample.walk()}
    assert parts["1.1"].text() == (
        "Hallo Anna,\n\nanbei die Zahlen für März und die Antwort von Jörg zum Termin.\n\n"
        "Viele Grüße\nJürgen"
    )
    assert parts["1.1"].decoded().startswith("Hallo Anna,\n\nanbei die Zahlen für".encode())
    assert parts["3"].decoded() == "Monat;Umsatz\nJanuar;1200\nFebruar;1350\nMärz;1480\n".encode()
    assert parts["3"].text() == "Monat;Umsatz\nJanuar;1200\nFebruar;1350\nMärz;1480"
    assert parts[""].text() == "" and parts["1"].decoded() == b""


def test_summary(sample):
    summary = sample.summary()
    assert {k: v for k, v in summary.items() if k != "parts"} == {
        "schema": 1,
        "subject": "Grüße aus Köln – Zahlen für März",
        "from": [{"name": "Jürgen Müller", "address": "juergen.mueller@example.org"}],
        "to": [{"name": "Anna Svensson", "address": "anna@example.com"}],
        "cc": [{"name": "Team", "address": "team@example.com"}],
        "date": "2024-03-01T10:15:00+01:00",
        "messageId": "sample-2024-03-01@example.org",
        "signed": False,
        "encrypted": False,
        "hasAttachment": True,
        "hasInvitation": False,
        "list": None,
        "deliveryStatus": None,
        "dispositionNotification": None,
    }
    fields = ("index", "depth", "type", "charset", "encoding", "disposition", "filename", "size")
    assert [tuple(part[f] for f in fields) for part in summary["parts"]] == [
        ("", 0, "multipart/mixed", None, "7bit", None, None, None),
        ("1", 1, "multipart/alternative", None, "7bit", None, None, None),
        ("1.1", 2, "text/plain", "utf-8", "quoted-printable", None, None, 102),
        ("1.2", 2, "text/html", "utf-8", "quoted-printable", None, None, 159),
        ("2", 1, "message/rfc822", None, "7bit", "attachment", "Termin.eml", None),
        ("2.1", 2, "text/plain", "us-ascii", "7bit", None, None, 38),
        ("3", 1, "text/csv", "utf-8", "base64", "attachment", "Zahlen März.csv", 49),
    ]
    assert all(type(part["size"]) is int for part in summary["parts"] if part["size"] is not None)


UUENCODED_FILE = b"line of the file\n" * 6
UUENCODED = (
    b"Subject: file\n\nSee the file:\n\nbegin 644 hello.txt\n"
    + b"".join(binascii.b2a_uu(UUENCODED_FILE[i : i + 45]) for i in range(0, len(UUENCODED_FILE), 45))
    + b"`\nend\n\nBye\n"
)


@pytest.mark.parametrize(
    "raw",
    [
        pytest.param(None, id="sample"),
        pytest.param(b"Subject: x\n\nno type, no encoding\n", id="no MIME headers"),
        pytest.param(b"Content-Type: text/plain; charset=x-unheard-of\n\nt\xe4xt\n", id="unknown charset"),
        pytest.param(
            b"Content-Type: text/plain\nContent-Transfer-Encoding: base64\n\naGVsbG8K\n", id="base64 text"
        ),
        pytest.param(UUENCODED, id="uuencoded file"),
    ],
)
def test_reading_changes_nothing(raw, sample_bytes):
    # The library decodes a text body in place when its text is read, which would change what
    # decoded() and the summary give afterwards; the binding must read without leaving a trace.
    message = velmo.parse(sample_bytes if raw is None else raw)
    before = message.summary()
    parts = list(message.walk())
    state = [(p.headers, p.charset, p.decoded()) for p in parts]
    texts = [p.text() for p in parts]
    assert [(p.headers, p.charset, p.decoded()) for p in parts] == state
    assert [p.text() for p in parts] == texts
    assert message.summary() == before


def test_parts_the_parser_made():
    parts = list(velmo.parse(UUENCODED).walk())
    assert [(p.index, p.content_type, p.filename, p.is_attachment, p.headers) for p in parts] == [
        ("", "multipart/mixed", None, False, [("Subject", "file")]),
        ("1", "text/plain", None, False, []),
        ("2", "text/plain", "hello.txt", True, []),
    ]
    assert parts[1].text() == "See the file:\n\n\nBye"
    assert parts[2].decoded() == UUENCODED_FILE
    assert parts[2].text() == UUENCODED_FILE.decode()[:-1]


def test_headers_list_only_the_head():
    # parse() gives a part without Content-Type one, and decoding creates a
    # Content-Transfer-Encoding; neither is in the message.
    message = velmo.parse(b"Subject: x\nX-Empty:\n\nbody\n")
    message.decoded(), message.text(), message.summary()
    assert message.headers == [("Subject", "x"), ("X-Empty", "")]
    assert message.content_type == "text/plain" and message.charset == "us-ascii"


@pytest.mark.parametrize(
    "head, attribute, expected",
    [
        (b"", "subject", None),
        (b"Subject:", "subject", ""),
        (b"Subject: =?iso-8859-1?q?Caf=E9?= ok", "subject", "Café ok"),
        (b"From: bare@example.org", "from_", [("", "bare@example.org")]),
        (b'From: "Doe, Jane" <jane@example.org>', "from_", [("Doe, Jane", "jane@example.org")]),
        (b"To: =?utf-8?b?WsO2ZQ==?= <zoe@example.org>", "to", [("Zöe", "zoe@example.org")]),
        (b"To: Team: a@example.org, <b@example.org>;, c@example.org", "to",
         [("", "a@example.org"), ("", "b@example.org"), ("", "c@example.org")]),
        (b"To: undisclosed-recipients:;", "to", []),
        (b"Cc: ", "cc", []),
        (b"Date: Mon, 1 Jan 2024 00:00:00 +0530", "date",
         datetime.datetime(2024, 1, 1, tzinfo=datetime.timezone(datetime.timedelta(hours=5, minutes=30)))),
        (b"Date: Fri, 01 Mar 2024 10:15:00 -0000", "date", datetime.datetime(2024, 3, 1, 10, 15, tzinfo=datetime.timezone.utc)),
        # An offset of 99:59 is beyond what datetime.timezone takes: the same moment in UTC.
        (b"Date: 1 Jan 2024 00:00:00 +9959", "date", datetime.datetime(2023, 12, 27, 20, 1, tzinfo=datetime.timezone.utc)),
        (b"Date: garbage", "date", None),
        (b"Date: 1 Jan 99999 00:00:00 +0000", "date", None),
        (b"Message-ID: <a.b@example.org>", "message_id", "a.b@example.org"),
        (b"Message-ID: <>", "message_id", None),
        (b"To: a@example.org\nTo: b@example.org", "headers", [("To", "a@example.org"), ("To", "b@example.org")]),
        (b'To: "Doe, Jane" <jane@example.org>', "headers", [("To", '"Doe, Jane" <jane@example.org>')]),
    ],
)
def test_message_fields(head, attribute, expected):
    assert getattr(velmo.parse(head + b"\n\nbody\n"), attribute) == expected


def test_line_ends_do_not_matter(sample_bytes):
    crlf = velmo.parse(sample_bytes.replace(b"\n", b"\r\n"))
    lf = velmo.parse(sample_bytes)
    assert crlf.summary() == lf.summary()
    assert [p.decoded() for p in crlf.walk()] == [p.decoded() for p in lf.walk()]


def test_parts_keep_their_message_alive(sample_bytes):
    part = list(velmo.parse(sample_bytes).walk())[6]
    assert part.decoded().startswith(b"Monat;Umsatz")
    assert repr(part) == "<velmo.Part 3 text/csv>"


def _stub_names():
    stub = ast.parse((pathlib.Path(velmo.__file__).parent / "_velmo.pyi").read_text())
    names = {}
    for node in stub.body:
        if isinstance(node, ast.ClassDef):
            names[node.name] = {
                n.name for n in node.body if isinstance(n, ast.FunctionDef) and not n.name.startswith("_")
            }
        elif isinstance(node, ast.FunctionDef):
            names[node.name] = None
    return names


def test_stubs_match_the_module():
    stubs = _stub_names()
    public = {name for name in dir(velmo._velmo) if not name.startswith("_")}
    assert set(stubs) == public
    for name, members in stubs.items():
        if members is not None:
            runtime = {m for m in vars(getattr(velmo, name)) if not m.startswith("_")}
            assert members == runtime, name
            assert all(getattr(getattr(velmo, name), m).__doc__ for m in members), name
