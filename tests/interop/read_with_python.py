#!/usr/bin/env python3
# SPDX-License-Identifier: LGPL-2.1-or-later
"""Reads messages with Python's email package (policy default) and prints, as one JSON object
keyed by file name, what it finds in each: subject, addresses, and every leaf part's type, file
names, text or bytes, and the defects the parser noted.

    read_with_python.py FILE...
"""
import email
import email.policy
import json
import os
import sys


def unicode_domain(domain):
    """The domain with its A-labels (RFC 5890) shown in Unicode."""
    labels = []
    for label in domain.split("."):
        if label.lower().startswith("xn--"):
            label = label.encode("ascii").decode("idna")
        labels.append(label)
    return ".".join(labels)


def mailbox(address):
    return [address.display_name, address.username + "@" + unicode_domain(address.domain)]


def address_list(header):
    if header is None:
        return []
    groups = []
    for group in header.groups:
        groups.append({"group": group.display_name,
                       "mailboxes": [mailbox(a) for a in group.addresses]})
    return groups


def header_defects(part):
    found = []
    for name, value in part.items():
        found += ["%s: %s" % (name, type(d).__name__) for d in getattr(value, "defects", [])]
    return found


def leaf(part):
    result = {
        "type": part.get_content_type(),
        "filename": part.get_filename(),
        "name": part["Content-Type"].params.get("name") if part["Content-Type"] else None,
    }
    content = part.get_content()
    if isinstance(content, str):
        result["text"] = content.replace("\r\n", "\n")
    else:
        result["hex"] = content.hex()
    return result


def read(path):
    with open(path, "rb") as f:
        msg = email.message_from_bytes(f.read(), policy=email.policy.default)
    defects = []
    parts = []
    for part in msg.walk():
        defects += [type(d).__name__ for d in part.defects] + header_defects(part)
        if not part.is_multipart():
            parts.append(leaf(part))
    return {
        "subject": msg["Subject"],
        "from": address_list(msg["From"]),
        "to": address_list(msg["To"]),
        "cc": address_list(msg["Cc"]),
        "parts": parts,
        "defects": defects,
    }


def main():
    results = {}
    for path in sys.argv[1:]:
        key = os.path.splitext(os.path.basename(path))[0]
        try:
            results[key] = read(path)
        except Exception as e:  # a reader failure is a finding about that message
            results[key] = {"error": "%s: %s" % (type(e).__name__, e)}
    json.dump(results, sys.stdout, ensure_ascii=True)


if __name__ == "__main__":
    main()
