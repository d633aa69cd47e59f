# SPDX-License-Identifier: LGPL-2.1-or-later
"""The binding reads the real mail of ../shared/corpus as velmo-inspect --json (the C++ API)
reads it: summary() equals the record, and every accessor agrees with its field."""

import datetime
import json
import os
import subprocess

import pytest

import velmo
from conftest import INSPECT, corpus_files

# In CI (CI=true) the corpus must be there: its absence fails the tests instead of skipping them.
pytestmark = pytest.mark.skipif(
    not corpus_files() and os.environ.get("CI") != "true", reason="../shared/corpus is absent"
)


def _is_mbox(path):
    # velmo-inspect reads a file that begins with "From " as an mbox.
    return path.read_bytes().startswith(b"From ")


def _inspect(files):
    out = subprocess.run([str(INSPECT), "--json", *map(str, files)], check=True, capture_output=True).stdout
    return [json.loads(line) for line in out.splitlines()]


@pytest.fixture(scope="module")
def inspected():
    assert len(corpus_files()) >= 75, "the corpus holds 75 messages"
    files = [path for path in corpus_files() if not _is_mbox(path)]
    records = _inspect(files)
    assert [r["source"] for r in records] == [str(f) for f in files]
    return list(zip(files, records))


def test_mbox_records_are_the_inspect_records():
    mboxes = [path for path in corpus_files() if _is_mbox(path)]
    if not mboxes:
        pytest.skip("no mbox in the corpus")
    records = [
        dict(m.summary(), source=str(path), number=number, offset=m.offset)
        for path in mboxes
        for number, m in enumerate(velmo.mbox(path), 1)
    ]
    assert records == _inspect(mboxes)


def _pairs(mailboxes):
    return [(m["name"], m["address"]) for m in mailboxes]


def test_summary_is_the_inspect_record(inspected):
    for path, record in inspected:
        expected = {k: v for k, v in record.items() if k not in ("source", "number", "offset")}
        assert velmo.parse(path.read_bytes()).summary() == expected, path.name


def test_accessors_agree_with_the_record(inspected):
    for path, record in inspected:
        message = velmo.parse(path.read_bytes())
        assert message.subject == record["subject"], path.name
        assert (message.from_, message.to, message.cc) == tuple(
            _pairs(record[k]) for k in ("from", "to", "cc")
        ), path.name
        assert message.message_id == record["messageId"], path.name
        date = record["date"] and datetime.datetime.fromisoformat(record["date"])
        assert message.date == date and (date is None or message.date.utcoffset() == date.utcoffset()), path.name
        parts = list(message.walk())
        assert [(p.index, p.content_type, p.charset, p.disposition, p.filename) for p in parts] == [
            (e["index"], e["type"], e["charset"], e["disposition"], e["filename"]) for e in record["parts"]
        ], path.name
        sizes = [(p.index, len(p.decoded())) for p, e in zip(parts, record["parts"]) if e["size"] is not None]
        assert sizes == [(e["index"], e["size"]) for e in record["parts"] if e["size"] is not None], path.name


def test_text_reads_every_text_part(inspected):
    # Every text leaf gives a str, and reading it leaves decoded() as it was.
    for path, _ in inspected:
        message = velmo.parse(path.read_bytes())
        for part in message.walk():
            before = part.decoded()
            assert isinstance(part.text(), str)
            assert part.decoded() == before, (path.name, part.index)
