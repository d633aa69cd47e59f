# SPDX-License-Identifier: LGPL-2.1-or-later
"""Threads: parsing lets other Python threads run, and parallel parses read what one thread reads."""

import threading
import time
from concurrent.futures import ThreadPoolExecutor

import velmo
from conftest import corpus_files


def test_parallel_parses_agree(sample_bytes):
    inputs = [sample_bytes] + [path.read_bytes() for path in corpus_files()]
    expected = [velmo.parse(data).summary() for data in inputs]
    with ThreadPoolExecutor(8) as pool:
        for _ in range(3):
            assert list(pool.map(lambda data: velmo.parse(data).summary(), inputs)) == expected


def test_other_threads_run_while_parsing():
    # A long parse; if it held the GIL, the sampling thread could not run during its middle half.
    big = b"Subject: big\n\n" + b"A line of an ordinary message body, long enough.\n" * 4_000_000
    for _ in range(3):
        samples = []
        done = threading.Event()

        def sample():
            while not done.is_set():
                samples.append(time.monotonic())
                time.sleep(0.001)

        sampler = threading.Thread(target=sample)
        sampler.start()
        time.sleep(0.01)
        start = time.monotonic()
        velmo.parse(big)
        end = time.monotonic()
        done.set()
        sampler.join()
        quarter = (end - start) / 4
        if any(start + quarter < t < end - quarter for t in samples):
            return
    raise AssertionError("no other thread ran during three parses")
