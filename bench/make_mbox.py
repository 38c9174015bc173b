#!/usr/bin/env python3
"""Writes an mbox archive of at least MEGABYTES MB from the message files under SOURCE folders, for
bench/speed_table.sh. The files (at most --largest bytes each, sorted by path) are taken in turn, again
and again, until the archive is large enough; each gets an envelope line "From benchN@example.org
<date>", its own ">From " body lines quoted once more (mboxrd), and an empty line after it. A file that
starts with an envelope line of its own loses it; a file with bare CR line breaks is skipped (it would
be one long line in an LF archive). Deterministic: the same sources give the same bytes.

usage: make_mbox.py OUT MEGABYTES SOURCE... [--largest BYTES]
prints the number of messages written"""
import argparse
import os
import re
import sys

parser = argparse.ArgumentParser()
parser.add_argument('out')
parser.add_argument('megabytes', type=int)
parser.add_argument('sources', nargs='+')
parser.add_argument('--largest', type=int, default=65536)
args = parser.parse_args()

quoted = re.compile(rb'^(>*From )', re.MULTILINE)
messages = []
for source in args.sources:
    for root, folders, files in os.walk(source):
        folders.sort()
        folders[:] = [f for f in folders if not f.startswith('_')]
        for name in sorted(files):
            if name.endswith(('.md', '.msg', '.pst', '.ost')):
                continue
            with open(os.path.join(root, name), 'rb') as f:
                data = f.read(args.largest + 1)
            if not data or len(data) > args.largest or data.count(b'\r') != data.count(b'\r\n'):
                continue
            if data.startswith(b'From '):
                data = data[data.find(b'\n') + 1:]
            data = quoted.sub(rb'>\1', data)
            if not data.endswith(b'\n'):
                data += b'\n'
            messages.append(data)
if not messages:
    sys.exit('make_mbox: no message files under ' + ' '.join(args.sources))

target = args.megabytes << 20
written = count = 0
with open(args.out, 'wb') as out:
    while written < target:
        data = messages[count % len(messages)]
        envelope = b'From bench%d@example.org Mon Jan  1 10:%02d:00 2001\n' % (count % 97, count % 60)
        out.write(envelope + data + b'\n')
        written += len(envelope) + len(data) + 1
        count += 1
print(count)
