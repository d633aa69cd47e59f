# SPDX-License-Identifier: LGPL-2.1-or-later
"""The progress bar velmo-archive draws on standard error when that is a terminal."""

import shutil
import sys
import time

_REDRAW_SECONDS = 0.2
_MEBIBYTE = 1024 * 1024


class ProgressBar:
    """One line, redrawn in place: a bar of the bytes done, the share, the messages, the rate."""

    def __init__(self, total_bytes: int, stream=None):
        self._stream = stream or sys.stderr
        self._enabled = self._stream.isatty()
        self._total = max(total_bytes, 1)
        self._started = time.monotonic()
        self._drawn_at = 0.0
        self._shown = False

    def update(self, done_bytes: int, messages: int, force: bool = False):
        now = time.monotonic()
        if not self._enabled or (not force and now - self._drawn_at < _REDRAW_SECONDS):
            return
        self._drawn_at = now
        share = min(done_bytes / self._total, 1.0)
        rate = done_bytes / _MEBIBYTE / max(now - self._started, 1e-3)
        text = f" {share:4.0%}  {messages} messages  {rate:.1f} MiB/s"
        width = max(shutil.get_terminal_size().columns - len(text) - 3, 10)
        filled = int(share * width)
        self._stream.write("\r[" + "#" * filled + "." * (width - filled) + "]" + text)
        self._stream.flush()
        self._shown = True

    def clear(self):
        """Erases the line, so that other output can take its place."""
        if self._shown:
            self._stream.write("\r\x1b[K")
            self._stream.flush()
            self._shown = False
