# SPDX-License-Identifier: LGPL-2.1-or-later
"""Running tasks, in this process or on a Dask cluster, with the results in task order.

On a cluster a bounded window of tasks is in flight ahead of the first result not yet handed
out, so that neither the scheduler nor the client holds the whole archive at once, however many
tasks it makes. A task whose worker dies is run again elsewhere by the scheduler (up to its
"distributed.scheduler.allowed-failures" times); its result replaces nothing, as no result of it
arrived.
"""

from typing import Dict, Iterable, Iterator, Optional

from velmo.archive.sources import Task
from velmo.archive.tasks import TaskResult, read_task


def run(tasks: Iterable[Task], client=None, window: Optional[int] = None) -> Iterator[TaskResult]:
    """The results of `tasks`, in their order: on the cluster of the distributed.Client `client`,
    or here, one after the other, without it. `window` is the number of tasks in flight
    (four per worker thread unless given)."""
    if client is None:
        return map(read_task, tasks)
    return _run_on_cluster(tasks, client, window or max(8, 4 * sum(client.nthreads().values())))


def _run_on_cluster(tasks: Iterable[Task], client, window: int) -> Iterator[TaskResult]:
    from distributed import as_completed

    queue = enumerate(tasks)
    running = as_completed()
    index_of: Dict[str, int] = {}
    arrived: Dict[int, TaskResult] = {}
    submitted = handed_out = 0

    def top_up():
        nonlocal submitted
        while submitted < handed_out + window:
            item = next(queue, None)
            if item is None:
                return
            future = client.submit(read_task, item[1], pure=False)
            index_of[future.key] = item[0]
            running.add(future)
            submitted += 1

    top_up()
    for future in running:
        arrived[index_of.pop(future.key)] = future.result()
        while handed_out in arrived:
            yield arrived.pop(handed_out)
            handed_out += 1
        top_up()
