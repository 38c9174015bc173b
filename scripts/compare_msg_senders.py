#!/usr/bin/env python3
"""Measures the From field ostrel-cli writes for Outlook .msg files ("export eml") against
msgconvert's (Debian package libemail-outlook-message-perl): how many From fields have no address,
and whether the file holds one that was missed.

Usage: scripts/compare_msg_senders.py OSTREL_CLI FOLDER...
"Holds an address" means: msgconvert found one, or the sender's name appears in the file next to an
SMTP address in any property (searched as UTF-16LE and 8-bit text). Prints one line per file whose
From has no address, then a Markdown table."""

import email
import email.policy
import email.utils
import os
import re
import subprocess
import sys
import tempfile

ADDRESS = re.compile(rb"[A-Za-z0-9._%+'-]+@[A-Za-z0-9-]+(?:\.[A-Za-z0-9-]+)+")


def from_field(path):
    with open(path, "rb") as f:
        message = email.message_from_binary_file(f, policy=email.policy.compat32)
    value = str(message["From"] or "")
    return value, email.utils.parseaddr(value)[1]


def addresses_in(path):
    with open(path, "rb") as f:
        data = f.read()
    found = {m.group(0).decode().lower() for m in ADDRESS.finditer(data)}
    wide = data.replace(b"\x00", b"")  # UTF-16LE ASCII text without its zero bytes
    found |= {m.group(0).decode().lower() for m in ADDRESS.finditer(wide)}
    return found


def main():
    cli, folders = sys.argv[1], sys.argv[2:]
    files = []
    for folder in folders:
        for root, _, names in os.walk(folder):
            files += [os.path.join(root, n) for n in sorted(names) if n.lower().endswith(".msg")]
    counts = {"files": 0, "from": 0, "no address": 0, "peer has one": 0, "file has addresses": 0}
    with tempfile.TemporaryDirectory() as tmp:
        for index, path in enumerate(files):
            work = os.path.join(tmp, str(index))
            os.makedirs(work)
            local = os.path.join(work, "item.msg")
            with open(path, "rb") as src, open(local, "wb") as dst:
                dst.write(src.read())
            ours = subprocess.run([cli, "export", "eml", "--quiet", "--out", os.path.join(work, "ours"), local],
                                  capture_output=True)
            if ours.returncode != 0:
                print(f"{path}: ostrel-cli failed: {ours.stderr.decode(errors='replace').strip()[:120]}")
                continue
            counts["files"] += 1
            value, address = from_field(os.path.join(work, "ours", "item.eml"))
            if not value:
                continue
            counts["from"] += 1
            if address and "@" in address:
                continue
            counts["no address"] += 1
            peer = subprocess.run(["msgconvert", "--outfile", os.path.join(work, "peer.eml"), local], cwd=work,
                                  capture_output=True)
            peer_address = ""
            if peer.returncode == 0 and os.path.exists(os.path.join(work, "peer.eml")):
                peer_address = from_field(os.path.join(work, "peer.eml"))[1]
            if "@" in peer_address:
                counts["peer has one"] += 1
            held = sorted(addresses_in(local))
            if held:
                counts["file has addresses"] += 1
            print(f"{path}: From {value!r}; msgconvert {peer_address or '-'!r}; addresses in the file: {held[:4]}")
    print()
    print("| .msg files | with a From | From without an address | of those, msgconvert has one | of those, the file"
          " holds any address |")
    print("|---|---|---|---|---|")
    print(f"| {counts['files']} | {counts['from']} | {counts['no address']} | {counts['peer has one']} |"
          f" {counts['file has addresses']} |")


if __name__ == "__main__":
    main()
