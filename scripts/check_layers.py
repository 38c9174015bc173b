#!/usr/bin/env python3
"""Checks that every #include of the project's own headers runs down the layers, never up or sideways.

Layers, bottom first (a folder may include its own headers and those of the folders it lists):
  base                         nothing of ours (the bottom library; not there yet)
  mail                         base
  formats                      base, mail
  app/core, lang, about, service   base, mail, formats (side by side: never each other)
  index                        base, mail, formats, app/core
  ui, app/pdf                  the above
  */widgets, app/window        the above, ui, app/pdf, and the widget folders below them
  cli                          everything but the windows
Tests, benchmarks and fuzz targets may include anything. Exits 1 and names each include that breaks a rule.
"""
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

BOTTOM = ["base", "mail", "formats"]
CORE = ["app/core", "lang", "about", "service"]
ALLOWED = {
    "base": [],
    "mail": ["base"],
    "formats": ["base", "mail"],
    "app/core": BOTTOM,
    "lang": BOTTOM,
    "about": BOTTOM,
    "service": BOTTOM,
    "index": BOTTOM + ["app/core"],
    "ui": BOTTOM + CORE,
    "app/pdf": BOTTOM + CORE,
    "lang/widgets": BOTTOM + CORE + ["ui"],
    "about/widgets": BOTTOM + CORE + ["ui", "lang/widgets"],
    "service/widgets": BOTTOM + CORE + ["ui", "lang/widgets"],
    "app/window": BOTTOM + CORE + ["index", "ui", "app/pdf", "lang/widgets", "about/widgets", "service/widgets"],
    "cli": BOTTOM + CORE + ["index", "app/pdf"],
}
# The most specific folder first, so that "about/widgets" is not taken for "about".
LAYERS = sorted(ALLOWED, key=len, reverse=True)
# Includes that still run sideways between the side-by-side layers, until what they share (SHA-256, the
# settings store, the web host, the program's files) moves into a bottom library. Reported, not failed;
# any other include against the layers fails.
KNOWN = {
    ("app/core/data_folder.cpp", "about/program_files.h"),
    ("lang/language_folder.cpp", "about/program_files.h"),
    ("service/machine_id.cpp", "app/core/sha256.h"),
    ("service/hmac_sha256.cpp", "app/core/sha256.h"),
    ("service/download_address.h", "app/core/settings_store.h"),
    ("service/download_address.cpp", "app/core/web_host.h"),
}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def layer_of(relative):
    for layer in LAYERS:
        if relative == layer or relative.startswith(layer + "/"):
            return layer
    return None


def main():
    faults = []
    known = []
    for layer in ALLOWED:
        folder = os.path.join(ROOT, layer)
        for directory, _, files in os.walk(folder):
            for name in files:
                if not name.endswith((".h", ".cpp")):
                    continue
                path = os.path.join(directory, name)
                relative = os.path.relpath(path, ROOT)
                if layer_of(relative) != layer:
                    continue  # a deeper layer's file, checked under its own
                with open(path, encoding="utf-8", errors="replace") as source:
                    for number, line in enumerate(source, 1):
                        match = INCLUDE.match(line)
                        if not match or "/" not in match.group(1):
                            continue
                        target = layer_of(match.group(1))
                        if target is None or target == layer or target in ALLOWED[layer]:
                            continue
                        text = f"{relative}:{number}: {layer} includes {match.group(1)} ({target})"
                        if (relative, match.group(1)) in KNOWN:
                            known.append(text)
                        else:
                            faults.append(text)
    for text in known:
        print("known, to be moved down:", text)
    for fault in faults:
        print(fault)
    if faults:
        print(f"{len(faults)} include(s) run against the layers", file=sys.stderr)
        return 1
    print("no other include runs against the layers" if known else "every include runs down the layers")
    return 0


if __name__ == "__main__":
    sys.exit(main())
