# SPDX-License-Identifier: LGPL-2.1-or-later
"""The command line of velmo-archive (tools/velmo-archive)."""

import argparse
import contextlib
import logging
import os
import re
import sys

from velmo.archive.progress import ProgressBar
from velmo.archive.records import Numbering
from velmo.archive.scheduling import run
from velmo.archive.sources import DEFAULT_CHUNK_BYTES, plan

_EPILOG = """\
By default the work runs on a Dask cluster started on this machine, one worker process per core.
To spread it over machines, start a scheduler on one and a worker on each, all with velmo
installed and the archive at the same path (a shared file system, or an object store mounted
there):

    dask-scheduler                          # on host A; listens on tcp://A:8786
    dask-worker tcp://A:8786 --nworkers -1 --nthreads 1   # on every host: a process per core
    velmo-archive --scheduler tcp://A:8786 /srv/mail > mail.jsonl

Exit status: 0 when every input was read, 2 when one could not be (the others are still read)
or the cluster failed.
"""


def _size(text: str) -> int:
    match = re.fullmatch(r"(\d+)([kKmMgG]?)", text)
    if not match or int(match.group(1)) == 0:
        raise argparse.ArgumentTypeError(f"not a size: {text!r} (such as 64M)")
    return int(match.group(1)) * 1024 ** " kmg".index(match.group(2).lower() or " ")


def _arguments(argv):
    parser = argparse.ArgumentParser(
        prog="velmo-archive",
        description="Summarises a mail archive (.eml files, mboxes and Maildirs, in folder trees) "
        "into JSON Lines: one object per message, with its source and offset, the fields of "
        "velmo-inspect --json.",
        epilog=_EPILOG,
        formatter_class=argparse.RawDescriptionHelpFormatter,
    )
    parser.add_argument("paths", nargs="+", metavar="PATH", help="a message, an mbox, a Maildir or a folder tree")
    parser.add_argument("-o", "--output", metavar="FILE", help="write to FILE instead of standard output")
    where = parser.add_mutually_exclusive_group()
    where.add_argument("--scheduler", metavar="ADDRESS", help="the scheduler of a running Dask cluster, such as tcp://host:8786")
    where.add_argument("--workers", type=int, metavar="N", help="worker processes of the local cluster (default: the cores)")
    where.add_argument("--single-process", action="store_true", help="read everything in this process, without Dask")
    parser.add_argument(
        "--chunk-size", type=_size, default=DEFAULT_CHUNK_BYTES, metavar="SIZE",
        help="bytes per task: mboxes larger than this are read in ranges of it (default 64M)",
    )
    return parser.parse_args(argv)


def _client(arguments, stack: contextlib.ExitStack):
    if arguments.single_process:
        return None
    from distributed import Client, LocalCluster

    if arguments.scheduler:
        return stack.enter_context(Client(arguments.scheduler))
    cluster = stack.enter_context(
        LocalCluster(
            n_workers=arguments.workers or os.cpu_count(),
            threads_per_worker=1,
            processes=True,
            dashboard_address=None,
            silence_logs=logging.ERROR,
        )
    )
    return stack.enter_context(Client(cluster))


class _Run:
    def __init__(self, output, total_bytes):
        self.output = output
        self.progress = ProgressBar(total_bytes)
        self.numbering = Numbering()
        self.failed = False
        self.done_bytes = 0
        self.messages = 0

    def report(self, errors):
        for path, reason in errors:
            self.progress.clear()
            print(f"velmo-archive: {path}: {reason}", file=sys.stderr)
            self.failed = True

    def take(self, result):
        lines = self.numbering.lines(result.tails)
        if self.output.isatty():
            self.progress.clear()
        self.output.write("".join(lines).encode("utf-8"))
        self.report(result.errors)
        self.done_bytes += result.size
        self.messages += len(lines)
        self.progress.update(self.done_bytes, self.messages)


def main(argv=None) -> int:
    arguments = _arguments(argv)
    # Notes about doubtful input go to the library's log; the records say what was read.
    os.environ.setdefault("QT_LOGGING_RULES", "velmo*=false")
    tasks, errors = plan(arguments.paths, chunk_bytes=arguments.chunk_size)
    with contextlib.ExitStack() as stack:
        output = stack.enter_context(open(arguments.output, "wb")) if arguments.output else sys.stdout.buffer
        state = _Run(output, sum(task.size for task in tasks))
        state.report(errors)
        try:
            for result in run(tasks, _client(arguments, stack)):
                state.take(result)
        except Exception as error:  # the cluster's failures come in many types
            state.progress.clear()
            print(f"velmo-archive: {type(error).__name__}: {error}", file=sys.stderr)
            return 2
        state.progress.update(state.done_bytes, state.messages, force=True)
        state.progress.clear()
    return 2 if state.failed else 0
