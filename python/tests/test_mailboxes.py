# SPDX-License-Identifier: LGPL-2.1-or-later
"""velmo.mbox(): the library's mbox reader as a Python iterator."""

import datetime
import pathlib
import threading

import pytest

import velmo

UTC = datetime.timezone.utc
JAN1 = datetime.datetime(2024, 1, 1, tzinfo=UTC)
TWO = (
    b"From a@example.org Mon Jan  1 00:00:00 2024\nSubject: one\n\nbody\n\n"
    b"From b@example.org Tue Jan  2 00:00:00 2024\nSubject: two\n\nbody 2\n"
)


@pytest.fixture
def write(tmp_path):
    def write(data, name="box"):
        path = tmp_path / name
        path.write_bytes(data)
        return path

    return write


def read(path, **options):
    return [(m.offset, m.envelope_sender, m.subject, m.text()) for m in velmo.mbox(path, **options)]


@pytest.mark.parametrize(
    "data, options, expected",
    [
        pytest.param(TWO, {}, [(0, "a@example.org", "one", "body"), (64, "b@example.org", "two", "body 2")], id="two messages"),
        pytest.param(
            TWO.replace(b"body\n\n", b"body\n"), {}, [(0, "a@example.org", "one", "body"), (63, "b@example.org", "two", "body 2")],
            id="no empty line before an envelope",
        ),
        pytest.param(TWO.replace(b"\n", b"\r\n"), {}, [(0, "a@example.org", "one", "body"), (69, "b@example.org", "two", "body 2")], id="CR LF"),
        pytest.param(b"From - \nSubject: q\n\n>From here\n>>From there\n", {}, [(0, "-", "q", "From here\n>From there")], id="mboxrd"),
        pytest.param(
            b"From - \nSubject: q\n\n>From here\n>>From there\n", {"format": "mboxo"}, [(0, "-", "q", "From here\n>>From there")], id="mboxo"
        ),
        pytest.param(b"Subject: lead\n\nx\n\n" + TWO[:64], {}, [(0, None, "lead", "x"), (18, "a@example.org", "one", "body")], id="bytes before the first envelope"),
        pytest.param(TWO[:124], {}, [(0, "a@example.org", "one", "body"), (64, "b@example.org", "two", "bo")], id="truncated"),
        pytest.param(b"", {}, [], id="empty"),
        pytest.param(TWO, {"offset": 64}, [(64, "b@example.org", "two", "body 2")], id="from an offset"),
        pytest.param(TWO, {"offset": 10_000}, [], id="from beyond the end"),
    ],
)
def test_messages(write, data, options, expected):
    assert read(write(data), **options) == expected


def test_envelope_date_and_message(write):
    message = next(velmo.mbox(write(TWO)))
    assert isinstance(message, velmo.Message) and isinstance(message, velmo.MboxMessage)
    assert message.envelope_date == JAN1
    assert next(velmo.mbox(write(b"From -\n\n"))).envelope_date is None


@pytest.mark.parametrize("kind", [str, bytes, pathlib.Path])
def test_path_types(write, kind):
    path = write(TWO)
    assert len(read(kind(str(path)) if kind is not bytes else bytes(path))) == 2


def test_errors(tmp_path, write):
    with pytest.raises(FileNotFoundError):
        velmo.mbox(tmp_path / "missing")
    with pytest.raises(OSError, match="at byte 0"):
        next(velmo.mbox(tmp_path))
    with pytest.raises(ValueError):
        velmo.mbox(write(TWO), format="mbox-unheard-of")
    with pytest.raises(ValueError):
        velmo.mbox(write(TWO), offset=-1)
    with pytest.raises(TypeError):
        velmo.mbox(42)


def test_threads_share_one_iterator(write):
    count = 400
    path = write(b"".join(b"From - \nMessage-ID: <%d@x>\n\nbody\n\n" % i for i in range(count)))
    messages = velmo.mbox(path)
    seen = [[] for _ in range(4)]

    def take(into):
        into.extend(m.message_id for m in messages)

    threads = [threading.Thread(target=take, args=(s,)) for s in seen]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    assert sorted(sum(seen, [])) == sorted(f"{i}@x" for i in range(count))


@pytest.fixture
def folder(tmp_path):
    """A Maildir: two messages in new/ (one with CR LF), two in cur/ with flags, and what a
    reader leaves alone: a dot file and a delivery still in tmp/."""
    files = {
        "new/1700000002.b.host": b"Subject: new two\n\nx\n",
        "new/1700000001.a.host": b"Subject: new one\r\n\r\nx\r\n",
        "new/.hidden": b"Subject: hidden\n\n",
        "cur/1600000000.c.host:2,SR": b"Subject: seen\n\nx\n",
        "cur/1600000001.d.host:2,": b"Subject: no flags\n\nx\n",
        "tmp/1700000003.e.host": b"Subject: half writ",
    }
    for name, data in files.items():
        (tmp_path / name).parent.mkdir(exist_ok=True)
        (tmp_path / name).write_bytes(data)
    return tmp_path


def test_maildir(folder):
    messages = list(velmo.maildir(folder))
    assert all(isinstance(m, velmo.MaildirMessage) for m in messages)
    assert [(m.subject, m.key, m.flags, m.is_new, m.path) for m in messages] == [
        ("new one", "1700000001.a.host", "", True, str(folder / "new/1700000001.a.host")),
        ("new two", "1700000002.b.host", "", True, str(folder / "new/1700000002.b.host")),
        ("seen", "1600000000.c.host", "RS", False, str(folder / "cur/1600000000.c.host:2,SR")),
        ("no flags", "1600000001.d.host", "", False, str(folder / "cur/1600000001.d.host:2,")),
    ]


def test_maildir_errors(folder, tmp_path_factory):
    with pytest.raises(OSError, match="not a Maildir"):
        velmo.maildir(tmp_path_factory.mktemp("plain"))
    with pytest.raises(OSError, match="not a Maildir"):
        velmo.maildir(folder / "missing")
    # A file a mail reader moved after the listing: an error for it, then the next message.
    messages = velmo.maildir(bytes(folder))
    (folder / "new/1700000001.a.host").unlink()
    with pytest.raises(OSError, match="1700000001.a.host"):
        next(messages)
    assert [m.subject for m in messages] == ["new two", "seen", "no flags"]
