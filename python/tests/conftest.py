# SPDX-License-Identifier: LGPL-2.1-or-later
"""Shared fixtures: where the examples, the corpus and the tools are.

CTest sets the variables below; run by hand, the paths default to the source tree and to
build/release, with PYTHONPATH=build/release/python.
"""

import os
import pathlib

import pytest

TOP = pathlib.Path(__file__).resolve().parents[2]


def _path(variable, default):
    return pathlib.Path(os.environ.get(variable, default))


EXAMPLES_DIR = _path("VELMO_EXAMPLES_DIR", TOP / "examples")
CORPUS_DIR = _path("VELMO_CORPUS_DIR", TOP / ".." / "shared" / "corpus")
INSPECT = _path("VELMO_INSPECT", TOP / "build" / "release" / "tools" / "velmo-inspect")
ARCHIVE = _path("VELMO_ARCHIVE", TOP / "tools" / "velmo-archive")


def corpus_files():
    """The corpus messages as the benchmarks pick them: sorted, licence texts and the decoded
    bodies of the mime4j messages left out. Empty when the corpus is absent."""
    if not CORPUS_DIR.is_dir():
        return []
    return sorted(
        path
        for pattern in ("*.msg", "*.eml", "*.txt", "*.ntx")
        for path in CORPUS_DIR.rglob(pattern)
        if "_decoded" not in path.name and path.name not in ("LICENSE.txt", "NOTICE.txt")
    )


@pytest.fixture(scope="session")
def sample_bytes():
    return (EXAMPLES_DIR / "sample.eml").read_bytes()
