#!/usr/bin/python3
# SPDX-License-Identifier: LGPL-2.1-or-later
"""The Python binding against Python's email package, side by side in one process.

    PYTHONPATH=BUILD/python bench/python-vs-email.py [--rounds N] [--threads] INPUT...

INPUT is an mbox, a message file or a directory, picked as velmo-vs-gmime picks them (see
bench/README.md); every input is read into memory with LF line ends before timing. The workload,
for each message: parse, walk every entity, and decode every leaf: the text of a text part as
str, the bytes of any other. The two libraries take turns within every round, the one that goes
first alternating; each figure is the median of the rounds, CPU time of this thread. With
--threads, Velmo's wall time in 2 and 4 threads (parse alone, and the whole workload) is set
against one thread.
"""

import argparse
import email.parser
import email.policy
import pathlib
import statistics
import sys
import time
from concurrent.futures import ThreadPoolExecutor

import velmo

PATTERNS = ("*.msg", "*.eml", "*.txt", "*.ntx")
MEBIBYTE = 1024 * 1024


def split_mbox(data):
    # As bench/benchinput.cpp splits: at an envelope line after an empty line.
    messages = []
    for chunk in data.split(b"\n\nFrom "):
        messages.append(chunk.split(b"\n", 1)[1] if b"\n" in chunk else b"")
    return messages


def load(paths):
    messages = []
    for path in map(pathlib.Path, paths):
        files = [path] if path.is_file() else sorted(
            f for pattern in PATTERNS for f in path.rglob(pattern)
            if "_decoded" not in f.name and f.name not in ("LICENSE.txt", "NOTICE.txt")
        )
        for file in files:
            data = file.read_bytes().replace(b"\r\n", b"\n")
            messages += split_mbox(data) if data.startswith(b"From ") else [data]
    return messages


def is_container(content_type):
    return content_type.startswith("multipart/") or content_type == "message/rfc822"


def velmo_workload(messages):
    for data in messages:
        for part in velmo.parse(data).walk():
            content_type = part.content_type
            if not is_container(content_type):
                part.text() if content_type.startswith("text/") else part.decoded()


EMAIL_PARSER = email.parser.BytesParser(policy=email.policy.default)


def email_workload(messages):
    for data in messages:
        for part in EMAIL_PARSER.parsebytes(data).walk():
            if not part.is_multipart():
                try:
                    part.get_content()  # str for text, bytes for the rest
                except (LookupError, ValueError, AssertionError):
                    pass  # an unknown charset or a malformed part: a result of its own


def timed(workload, messages):
    start = time.thread_time()
    workload(messages)
    return time.thread_time() - start


def compare(messages, rounds):
    size = sum(map(len, messages)) / MEBIBYTE
    times = {"velmo": [], "email": []}
    contenders = [("velmo", velmo_workload), ("email", email_workload)]
    for round_number in range(rounds):
        for name, workload in contenders if round_number % 2 == 0 else contenders[::-1]:
            times[name].append(timed(workload, messages))
    ratios = [e / v for v, e in zip(times["velmo"], times["email"])]
    print(f"{len(messages)} messages, {size:.1f} MiB, {rounds} rounds")
    print("| workload | Velmo MiB/s | email MiB/s | ratio | range |")
    print("|---|---|---|---|---|")
    print(
        f"| parse, walk, decode | {size / statistics.median(times['velmo']):.1f} "
        f"| {size / statistics.median(times['email']):.1f} | {statistics.median(ratios):.1f} "
        f"| {min(ratios):.1f}-{max(ratios):.1f} |"
    )


def wall(threads, workload, messages):
    slices = [messages[i::threads] for i in range(threads)]
    with ThreadPoolExecutor(threads) as pool:
        start = time.perf_counter()
        list(pool.map(workload, slices))
        return time.perf_counter() - start


def parse_only(messages):
    for data in messages:
        velmo.parse(data)


def scaling(messages, rounds):
    # The messages repeated until one thread takes about a second, so that starting the threads
    # does not count.
    once = wall(1, velmo_workload, messages)
    messages = messages * max(1, round(1.0 / max(once, 1e-3)))
    print(f"{len(messages)} messages, {sum(map(len, messages)) / MEBIBYTE:.1f} MiB, {rounds} rounds")
    print("| Velmo, wall time | 2 threads over 1 | 4 threads over 1 |")
    print("|---|---|---|")
    for label, workload in (("parse", parse_only), ("parse, walk, decode", velmo_workload)):
        one = statistics.median(wall(1, workload, messages) for _ in range(rounds))
        gains = [one / statistics.median(wall(n, workload, messages) for _ in range(rounds)) for n in (2, 4)]
        print(f"| {label} | {gains[0]:.2f} | {gains[1]:.2f} |")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("inputs", nargs="+", metavar="INPUT")
    parser.add_argument("--rounds", type=int, default=7)
    parser.add_argument("--threads", action="store_true", help="Velmo in 2 and 4 threads against 1")
    arguments = parser.parse_args()
    messages = load(arguments.inputs)
    if not messages:
        sys.exit("python-vs-email: no messages in the inputs")
    scaling(messages, arguments.rounds) if arguments.threads else compare(messages, arguments.rounds)


if __name__ == "__main__":
    main()
