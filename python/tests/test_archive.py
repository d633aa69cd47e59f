# SPDX-License-Identifier: LGPL-2.1-or-later
"""velmo-archive on a generated archive: every message once, in the same records whether read in
one process, on a local cluster of two workers, or on a cluster that loses a worker midway."""

import base64
import json
import logging
import os
import pty
import subprocess
import sys

import pytest

import velmo
from conftest import ARCHIVE
from velmo import archive

WORDS = "mail archive message folder thread reply draft sender".split()


def _message(n):
    """Message n of the archive: plain, alternative, with an attachment or forwarding one, with
    body lines that begin with "From " (quoted in an mbox) and of varying length."""
    head = (
        f"From: =?utf-8?q?J=C3=BCrgen_{n}?= <user{n}@example.org>\nTo: list@example.org\n"
        f"Subject: {WORDS[n % 8]} {n}\nDate: Mon, {n % 28 + 1} Jan 2024 10:00:00 +0100\n"
        f"Message-ID: <m{n}@archive.example>\nMIME-Version: 1.0\n"
    )
    text = "".join(f"{WORDS[(n + i) % 8]} line {i}\n" for i in range(n % 40))
    text += "From the archive, a line an mbox must quote.\n>From one already quoted.\n"
    kind = n % 4
    if kind == 0:
        return head + "Content-Type: text/plain; charset=utf-8\n\n" + text
    if kind == 1:
        return (
            head + 'Content-Type: multipart/alternative; boundary="alt"\n\n--alt\nContent-Type: text/plain\n\n'
            + text + "--alt\nContent-Type: text/html\n\n<p>" + text + "</p>\n--alt--\n"
        )
    if kind == 2:
        attachment = base64.encodebytes(bytes(range(256)) * (n % 9 + 1)).decode()
        return (
            head + 'Content-Type: multipart/mixed; boundary="mix"\n\n--mix\n\n' + text
            + f'--mix\nContent-Type: application/octet-stream; name="f{n}.bin"\n'
            "Content-Transfer-Encoding: base64\n\n" + attachment + "--mix--\n"
        )
    return head + "Content-Type: message/rfc822\n\n" + _message(n + 1).replace("<m", "<fwd", 1)


def _mbox_entry(n, line_end="\n"):
    quoted = "".join(">" + line if line.lstrip(">").startswith("From ") else line for line in _message(n).splitlines(True))
    return (f"From user{n}@example.org Mon Jan  1 00:00:00 2024\n" + quoted + "\n").replace("\n", line_end)


@pytest.fixture(scope="module")
def generated(tmp_path_factory):
    """The archive and what it holds: {source: [Message-ID, ...]} in file order."""
    root = tmp_path_factory.mktemp("archive")
    expected = {}
    numbers = iter(range(10**6))

    def write(path, entries, text):
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_bytes("".join(text(n) for n in entries).encode())
        expected[str(path)] = [f"m{n}@archive.example" for n in entries]

    write(root / "inbox.mbox", [next(numbers) for _ in range(2000)], _mbox_entry)
    write(root / "lists" / "dev", [next(numbers) for _ in range(500)], lambda n: _mbox_entry(n, "\r\n"))
    for n in [next(numbers) for _ in range(300)]:
        write(root / "eml" / f"{n % 3}" / f"{n}.eml", [n], _message)
    for folder, count in (("cur", 150), ("new", 50), (".Sent/cur", 50)):
        for n in [next(numbers) for _ in range(count)]:
            write(root / "Maildir" / folder / f"{n}.host:2,S", [n], _message)
    for skipped in ("Maildir/tmp/half-written", "Maildir/.Sent/new/.hidden", "notes.txt"):
        (root / skipped).parent.mkdir(parents=True, exist_ok=True)
        (root / skipped).write_text("Subject: not a message of the archive\n\n")
    (root / "Maildir" / ".Sent" / "tmp").mkdir()
    return root, expected


def _run(*arguments, check=True):
    done = subprocess.run([sys.executable, str(ARCHIVE), *map(str, arguments)], capture_output=True, timeout=120)
    if check:
        assert done.returncode == 0, done.stderr.decode()
    return done


@pytest.fixture(scope="module")
def single_process(generated):
    return _run("--single-process", generated[0]).stdout


def test_every_message_once(generated, single_process):
    root, expected = generated
    records = [json.loads(line) for line in single_process.splitlines()]
    found = {}
    for record in records:
        found.setdefault(record["source"], []).append(record)
    assert {s: [r["messageId"] for r in rs] for s, rs in found.items()} == expected
    for source, of_source in found.items():
        data = open(source, "rb").read()
        assert [r["number"] for r in of_source] == list(range(1, len(of_source) + 1))
        if data.startswith(b"From "):
            assert all(data[r["offset"] :].startswith(b"From user") for r in of_source)
        else:
            assert [r["offset"] for r in of_source] == [0]
    # The record is the message's summary with where it was found.
    eml = next(r for r in records if r["source"].endswith(".eml"))
    summary = {k: v for k, v in eml.items() if k not in ("source", "number", "offset")}
    assert summary == velmo.parse(open(eml["source"], "rb").read()).summary()


def test_local_cluster_gives_the_same_records(generated, single_process):
    # Small tasks, so that the mboxes are read in ranges by both workers.
    assert _run("--workers", 2, "--chunk-size", "64k", generated[0]).stdout == single_process


class KillOnce:
    """A worker plugin that kills its worker as it begins its third task, once in all."""

    def __init__(self, marker):
        self.marker = marker
        self.started = 0

    def transition(self, key, start, finish, **kwargs):
        if finish != "executing":
            return
        self.started += 1
        if self.started == 3:
            try:
                os.close(os.open(self.marker, os.O_CREAT | os.O_EXCL))
            except FileExistsError:
                return
            os._exit(1)


def test_a_killed_worker_loses_nothing(generated, single_process, tmp_path):
    from distributed import Client, LocalCluster

    marker = tmp_path / "killed"
    with LocalCluster(
        n_workers=2, threads_per_worker=1, processes=True, dashboard_address=None, silence_logs=logging.CRITICAL
    ) as cluster, Client(cluster) as client:
        client.register_worker_plugin(KillOnce(str(marker)), name="kill-once")
        out = _run("--scheduler", cluster.scheduler_address, "--chunk-size", "64k", generated[0]).stdout
    assert marker.exists()
    assert out == single_process


MBOX = b"".join(
    [
        _mbox_entry(0).encode(),
        b"From - \nSubject: empty\n\n\n",
        _mbox_entry(1, "\r\n").encode(),
        b"From x\n\nFrom y\nFrom z\n\n",
        _mbox_entry(2).encode(),
    ]
)


def test_ranges_hand_out_each_message_once(tmp_path):
    path = tmp_path / "box"
    path.write_bytes(MBOX)
    whole = archive.read_task(archive.MboxRange(str(path), 0, len(MBOX))).tails
    assert len(whole) == 7
    for chunk in range(1, len(MBOX) + 1):
        tasks, errors = archive.plan([str(path)], chunk_bytes=chunk)
        numbering = archive.Numbering()
        lines = [line for task in tasks for line in numbering.lines(archive.read_task(task).tails)]
        assert lines == archive.Numbering().lines(whole), chunk


def test_unreadable_inputs_are_named(generated, tmp_path):
    one = generated[0] / "eml" / "0"
    done = _run("--single-process", tmp_path / "missing", one, check=False)
    assert done.returncode == 2
    assert f"{tmp_path / 'missing'}: No such file or directory" in done.stderr.decode()
    assert len(done.stdout.splitlines()) == 100


def test_progress_bar_on_a_terminal(generated):
    controller, terminal = pty.openpty()
    with open(os.devnull, "wb") as nowhere:
        subprocess.run(
            [sys.executable, str(ARCHIVE), "--single-process", "--chunk-size", "64k", str(generated[0])],
            stdout=nowhere, stderr=terminal, check=True, timeout=120,
        )
    os.close(terminal)
    shown = os.read(controller, 1 << 16).decode()
    os.close(controller)
    assert "[####" in shown and " messages " in shown and "100%" in shown
