# SPDX-License-Identifier: LGPL-2.1-or-later
"""The JSON Lines record of a message: Message.summary() with where the message was found.

    {"source": "inbox.mbox", "number": 12, "offset": 30817, "cc": [...], ..., "to": [...]}

The fields are those of `velmo-inspect --json` (schema 1, tools/velmo-inspect.md): "source" is
the file, "number" the 1-based position of the message in it and "offset" the byte offset of the
message (in an mbox, of its envelope line). A worker encodes all but "source" and "number",
which come first; a task reading a byte range of an mbox cannot know how many messages came
before its range, so the client numbers the records as the results arrive in order.
"""

import json
from typing import Dict, List, Tuple

# (source, position among the task's messages of that source, the record's JSON after "{"
# without "source" and "number")
Tail = Tuple[str, int, str]


def record_tail(source: str, position: int, offset: int, message) -> Tail:
    fields = message.summary()
    fields["offset"] = offset
    text = json.dumps(fields, ensure_ascii=False, sort_keys=True, separators=(",", ":"))
    return source, position, text[1:]


class Numbering:
    """Turns the tails of consecutive task results into complete lines, numbering the messages
    of each source on from where the previous task left off."""

    def __init__(self):
        self._count: Dict[str, int] = {}

    def lines(self, tails: List[Tail]) -> List[str]:
        lines = []
        last: Dict[str, int] = {}
        for source, position, tail in tails:
            number = self._count.get(source, 0) + position
            last[source] = number
            # json.dumps escapes what a file name may hold that UTF-8 cannot (surrogate escapes).
            lines.append('{"source":%s,"number":%d,%s\n' % (json.dumps(source), number, tail))
        self._count.update(last)
        return lines
