# SPDX-License-Identifier: LGPL-2.1-or-later
"""Summarising mail archives: folder trees of .eml files, mboxes and Maildirs.

    from velmo import archive
    tasks, errors = archive.plan(["/srv/mail"])
    numbering = archive.Numbering()
    for result in archive.run(tasks, client):   # a distributed.Client, or None for this process
        sys.stdout.writelines(numbering.lines(result.tails))

The archive is cut into tasks (batches of message files, byte ranges of large mboxes cut at
envelope lines) that run on a Dask cluster or here; the results come back in archive order, and
each line is one message's record (velmo.archive.records). tools/velmo-archive is the command
line over it.
"""

from velmo.archive.records import Numbering
from velmo.archive.scheduling import run
from velmo.archive.sources import FileBatch, MboxRange, plan
from velmo.archive.tasks import TaskResult, read_task

__all__ = ["FileBatch", "MboxRange", "Numbering", "TaskResult", "plan", "read_task", "run"]
