#!/usr/bin/python3
"""Prints the decoded headers and body of a stored message as JSON."""

import json
import sys
from email import policy
from email.parser import BytesParser
from email.utils import getaddresses

with open(sys.argv[1], "rb") as f:
    msg = BytesParser(policy=policy.default).parse(f)
print(json.dumps({
    "from": [list(a) for a in getaddresses([str(msg["From"])])],
    "to": [list(a) for a in getaddresses([str(msg["To"])])],
    "subject": str(msg["Subject"]),
    "rawSubject": msg.get("Subject", failobj="").__str__() if False else
    [line for line in open(sys.argv[1], "rb").read().decode("ascii", "replace").split("\r\n")
     if line.startswith("Subject:")][0],
    "body": msg.get_body(preferencelist=("plain",)).get_content(),
    "headers": list(msg.keys()),
}, ensure_ascii=False))
