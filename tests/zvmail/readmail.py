#!/usr/bin/python3
"""Prints the decoded headers and body of a stored message as JSON."""

import json
import sys
from email import policy
from email.header import decode_header, make_header
from email.parser import BytesParser
from email.utils import getaddresses

with open(sys.argv[1], "rb") as f:
    msg = BytesParser(policy=policy.default).parse(f)
with open(sys.argv[1], "rb") as f:
    raw = BytesParser().parse(f)


def display_name(header):
    """The display name as RFC 2047 decodes it: the white space between
    adjacent encoded words is dropped (the newer address parser keeps it)."""
    text = str(make_header(decode_header(header)))
    if text.endswith(">") and "<" in text:
        text = text[:text.rindex("<")].rstrip()
    if len(text) >= 2 and text[0] == '"' and text[-1] == '"':
        text = text[1:-1].replace('\\"', '"').replace("\\\\", "\\")
    return text

print(json.dumps({
    "from": [list(a) for a in getaddresses([str(msg["From"])])],
    "to": [list(a) for a in getaddresses([str(msg["To"])])],
    "subject": str(msg["Subject"]),
    "fromName": display_name(raw["From"]),
    "rawSubject": msg.get("Subject", failobj="").__str__() if False else
    [line for line in open(sys.argv[1], "rb").read().decode("ascii", "replace").split("\r\n")
     if line.startswith("Subject:")][0],
    "body": msg.get_body(preferencelist=("plain",)).get_content(),
    "headers": list(msg.keys()),
}, ensure_ascii=False))
