# SPDX-License-Identifier: LGPL-2.1-or-later
"""Reading one task on a worker: the messages of a batch of files or of a range of an mbox.

A range [start, end) of an mbox holds the messages whose envelope line begins in it. Every line
that begins with "From " is an envelope line (the rule of velmo.mbox(), whose writers quote such
lines in bodies), so the first envelope line of a range is found by searching for "\\nFrom "
from start - 1, without reading what came before; the last message of a range is read to its end,
past `end`, as far as the next envelope line. The ranges of a file thus hand out each of its
messages exactly once, as one reading of the whole file would.
"""

import dataclasses
import mmap
from typing import Iterator, List, Tuple

import velmo
from velmo.archive.records import Tail, record_tail
from velmo.archive.sources import MboxRange, Task


@dataclasses.dataclass
class TaskResult:
    tails: List[Tail]
    # (path, reason) of what could not be read
    errors: List[Tuple[str, str]]
    # the bytes the task covered, for progress
    size: int


def first_envelope(path: str, start: int) -> int:
    """The offset of the first line at or after `start` that begins with "From "; the size of
    the file when there is none."""
    if start == 0:
        return 0
    with open(path, "rb") as file, mmap.mmap(file.fileno(), 0, access=mmap.ACCESS_READ) as data:
        found = data.find(b"\nFrom ", start - 1)
        return len(data) if found < 0 else found + 1


def _mbox_tails(path: str, start: int, end: int) -> Iterator[Tail]:
    begin = first_envelope(path, start)
    if begin >= end:
        return
    for position, message in enumerate(velmo.mbox(path, offset=begin), 1):
        if message.offset >= end:
            return
        yield record_tail(path, position, message.offset, message)


def _file_tails(path: str) -> Iterator[Tail]:
    with open(path, "rb") as file:
        data = file.read()
    if data.startswith(b"From "):
        yield from _mbox_tails(path, 0, len(data))
    else:
        yield record_tail(path, 1, 0, velmo.parse(data))


def _sources(task: Task) -> List[Tuple[str, Iterator[Tail]]]:
    if isinstance(task, MboxRange):
        return [(task.path, _mbox_tails(task.path, task.start, task.end))]
    return [(path, _file_tails(path)) for path in task.paths]


def read_task(task: Task) -> TaskResult:
    """Summarises the messages of `task`. A file that cannot be read is reported in the result's
    errors, with the messages read from it before the failure kept."""
    result = TaskResult([], [], task.size)
    for path, tails in _sources(task):
        try:
            for tail in tails:
                result.tails.append(tail)
        except (OSError, ValueError) as error:
            result.errors.append((path, getattr(error, "strerror", None) or str(error)))
    return result
