# SPDX-License-Identifier: LGPL-2.1-or-later
"""Whatever it is given, the binding answers with a result or a Python exception, never a crash."""

import array
import mmap
import random

import pytest

import velmo


def read_everything(message):
    """Every accessor of the message and of each of its parts, as a caller might use them."""
    values = [message.subject, message.from_, message.to, message.cc, message.date, message.message_id]
    values.append(message.summary())
    for part in message.walk():
        values += [part.index, part.content_type, part.charset, part.filename, part.disposition]
        values += [part.is_attachment, part.headers, part.decoded(), part.text(), repr(part)]
    return values


@pytest.mark.parametrize("data", ["Subject: x\n\nbody", None, 42, ["Subject: x"], object()], ids=type)
def test_not_bytes(data):
    with pytest.raises(TypeError):
        velmo.parse(data)


def test_a_strided_buffer_is_refused():
    with pytest.raises(BufferError):
        velmo.parse(memoryview(b"Subject: x\n\nbody")[::2])


@pytest.mark.parametrize("wrap", [bytearray, memoryview, lambda b: array.array("B", b)], ids=["bytearray", "memoryview", "array"])
def test_bytes_like(wrap, sample_bytes):
    assert velmo.parse(wrap(sample_bytes)).summary() == velmo.parse(sample_bytes).summary()


def test_a_bytearray_changed_after_parsing(sample_bytes):
    data = bytearray(sample_bytes)
    message = velmo.parse(data)
    data[:] = b"x" * len(data)
    assert message.subject == "Grüße aus Köln – Zahlen für März"


@pytest.mark.parametrize("data", [b"", b"\n", b"\r\n\r\n", b"\x00" * 100, b"no colon, no head"])
def test_empty_or_headless(data):
    message = velmo.parse(data)
    assert (message.subject, message.from_, message.date, message.headers) == (None, [], None, [])
    assert [p.content_type for p in message.walk()] == ["text/plain"]
    read_everything(message)


def test_two_gibibytes_are_refused():
    # An anonymous mapping is not touched, so this costs no memory.
    with mmap.mmap(-1, 2**31) as huge:
        with pytest.raises(ValueError):
            velmo.parse(memoryview(huge))


def _many_parts(count):
    return b"Content-Type: multipart/mixed; boundary=b\n\n" + b"--b\n\nx\n" * count + b"--b--\n"


def _nested(depth):
    opening = b"".join(b"Content-Type: multipart/mixed; boundary=x%dx\n\n--x%dx\n" % (i, i) for i in range(depth))
    return opening + b"\ninnermost\n"


@pytest.mark.parametrize(
    "data, entities",
    [
        pytest.param(_many_parts(100_000), 100_001, id="100000 parts"),
        pytest.param(_nested(5000), 101, id="nested 5000 deep"),
        pytest.param(b"".join(b"X-F%d: v\n" % i for i in range(100_000)) + b"\nbody\n", 1, id="100000 fields"),
        pytest.param(b"To: " + b", ".join(b"u%d@example.org" % i for i in range(50_000)) + b"\n\n", 1, id="50000 addresses"),
        pytest.param(b"Subject: " + b"=?utf-8?q?=C3=A4?= " * 100_000 + b"\n\n", 1, id="100000 encoded words"),
        pytest.param(b"Subject: " + b"a" * 20_000_000 + b"\n\n", 1, id="20 MB field"),
    ],
)
def test_large_and_hostile(data, entities):
    message = velmo.parse(data)
    assert len(list(message.walk())) == entities
    assert len(message.summary()["parts"]) == entities


@pytest.mark.parametrize(
    "data",
    [
        # A lone surrogate, which UTF-8 cannot carry, in the body and in an encoded word.
        b"Content-Type: text/plain; charset=utf-16le\n\n\x00\xd8a\x00",
        b"Subject: =?utf-16le?b?ANg=?=\n\n",
        b"Subject: a\x00b\xff\nFrom: \xc3\xa4 <\xff@\x00>\n\n\xff\xfe",
        b"Content-Type: text/plain; charset=\"\xff\"\nContent-Transfer-Encoding: base64\n\n!!!!\n",
        b"Content-Type: multipart/mixed\n\nno boundary\n",
        b"Content-Type: message/rfc822\n\n",
        b"Date: Tue, 31 Feb 2024 25:61:61 +2400\n\n",
    ],
)
def test_malformed_values_give_str(data):
    for value in read_everything(velmo.parse(data)):
        if isinstance(value, str):
            value.encode("utf-8")


def test_mutated_messages(sample_bytes):
    rng = random.Random(19)
    for _ in range(300):
        data = bytearray(sample_bytes)
        for _ in range(rng.randint(1, 20)):
            at = rng.randrange(len(data))
            choice = rng.random()
            if choice < 0.4:
                data[at] = rng.randrange(256)
            elif choice < 0.7:
                del data[at : at + rng.randint(1, 50)]
            else:
                data[at:at] = rng.choice([b"\n", b"--", b"=?", b"?=", b"\n--=-alt-91c2\n", b";", b"\x00", b'"'])
        read_everything(velmo.parse(bytes(data)))
