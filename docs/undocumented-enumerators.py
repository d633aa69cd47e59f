#!/usr/bin/env python3
# SPDX-License-Identifier: LGPL-2.1-or-later
"""Lists the enumerators of the API reference that have no documentation of their own.

Doxygen before 1.9.8 warns about an undocumented enumeration but not about its values; this
reads the XML output of the docs target and reports each such value in Doxygen's warning
format. The exit status is 1 when there is one, so that the docs target fails.
"""

import glob
import os
import sys
import xml.etree.ElementTree as ET


def text_of(element):
    return "".join(element.itertext()).strip() if element is not None else ""


def undocumented(xml_dir):
    seen = set()
    for path in sorted(glob.glob(os.path.join(xml_dir, "*.xml"))):
        for enum in ET.parse(path).getroot().iter("memberdef"):
            if enum.get("kind") != "enum":
                continue
            for value in enum.iter("enumvalue"):
                if text_of(value.find("briefdescription")) or text_of(value.find("detaileddescription")):
                    continue
                location = enum.find("location")
                where = (location.get("file"), location.get("line")) if location is not None else ("?", "0")
                entry = (where, text_of(enum.find("name")), text_of(value.find("name")))
                if entry not in seen:
                    seen.add(entry)
                    yield entry


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: undocumented-enumerators.py XML_DIR")
    found = list(undocumented(sys.argv[1]))
    for (file, line), enum, value in found:
        print(f"{file}:{line}: warning: Enumerator {value} of enumeration {enum} is not documented.")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
