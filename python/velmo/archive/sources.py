# SPDX-License-Identifier: LGPL-2.1-or-later
"""What an archive holds, cut into tasks.

A path named on the command line is read whatever its name: an mbox when its first five bytes
are "From ", else one message. In a folder tree, *.eml files are messages, a folder holding cur/
and new/ is a Maildir whose messages are the files in those two (tmp/ holds deliveries still
being written), and any other file is taken when it is an mbox; the rest is left out. Names are
visited in sorted order, so the same archive always gives the same tasks in the same order.

Message files are batched into tasks of up to `batch_bytes` or `batch_files`; an mbox larger
than `chunk_bytes` becomes byte ranges of that size, each of which tasks.read_task starts at the
first envelope line inside it (see there).
"""

import dataclasses
import os
from typing import Iterable, Iterator, List, Tuple, Union

DEFAULT_CHUNK_BYTES = 64 * 1024 * 1024
DEFAULT_BATCH_FILES = 500


@dataclasses.dataclass(frozen=True)
class FileBatch:
    """Message files, each read as one message (or as an mbox when it begins with "From ")."""

    paths: Tuple[str, ...]
    size: int


@dataclasses.dataclass(frozen=True)
class MboxRange:
    """The messages of an mbox whose envelope line begins in [start, end)."""

    path: str
    start: int
    end: int

    @property
    def size(self) -> int:
        return self.end - self.start


Task = Union[FileBatch, MboxRange]


def is_mbox(path: str) -> bool:
    with open(path, "rb") as file:
        return file.read(5) == b"From "


def is_maildir(path: str) -> bool:
    return os.path.isdir(os.path.join(path, "cur")) and os.path.isdir(os.path.join(path, "new"))


def _files_in(directory: str) -> List[os.DirEntry]:
    with os.scandir(directory) as entries:
        return sorted((e for e in entries if e.is_file(follow_symlinks=False)), key=lambda e: e.name)


def _walk(root: str, errors: List[Tuple[str, str]]) -> Iterator[Tuple[str, int, bool]]:
    """(path, size, is an mbox) of every input below root, in sorted order."""
    for directory, subdirectories, _ in os.walk(root, onerror=lambda e: errors.append((e.filename, e.strerror))):
        subdirectories.sort()
        if is_maildir(directory):
            # Maildir++ keeps its folders as ".Name" Maildirs beside cur, new and tmp.
            subdirectories[:] = [d for d in subdirectories if d not in ("cur", "new", "tmp")]
            for folder in ("new", "cur"):
                for entry in _files_in(os.path.join(directory, folder)):
                    if not entry.name.startswith("."):
                        yield entry.path, entry.stat().st_size, False
        for entry in _files_in(directory):
            try:
                if entry.name.lower().endswith(".eml"):
                    yield entry.path, entry.stat().st_size, False
                elif is_mbox(entry.path):
                    yield entry.path, entry.stat().st_size, True
            except OSError as error:
                errors.append((entry.path, error.strerror))


def _inputs(paths: Iterable[str], errors: List[Tuple[str, str]]) -> Iterator[Tuple[str, int, bool]]:
    for path in paths:
        try:
            if os.path.isdir(path):
                yield from _walk(path, errors)
            else:
                yield path, os.path.getsize(path), is_mbox(path)
        except OSError as error:
            errors.append((path, error.strerror))


def plan(
    paths: Iterable[str],
    chunk_bytes: int = DEFAULT_CHUNK_BYTES,
    batch_files: int = DEFAULT_BATCH_FILES,
) -> Tuple[List[Task], List[Tuple[str, str]]]:
    """The tasks that read the archive at `paths`, in archive order, and the (path, reason) of
    every input that could not be looked at."""
    tasks: List[Task] = []
    errors: List[Tuple[str, str]] = []
    batch: List[str] = []
    batch_size = 0

    def close_batch():
        nonlocal batch, batch_size
        if batch:
            tasks.append(FileBatch(tuple(batch), batch_size))
            batch, batch_size = [], 0

    for path, size, mbox in _inputs(paths, errors):
        if mbox:
            close_batch()
            tasks.extend(MboxRange(path, start, min(start + chunk_bytes, size)) for start in range(0, max(size, 1), chunk_bytes))
            continue
        if batch and (len(batch) >= batch_files or batch_size + size > chunk_bytes):
            close_batch()
        batch.append(path)
        batch_size += size
    close_batch()
    return tasks, errors
