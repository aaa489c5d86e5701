#!/usr/bin/env python3
"""Every icon that the code names is drawn in the default theme.

The libraries and plug-ins name their icons by path below the theme's
images directory ("menu/save", "tree/folder_closed"); the platform's form
templates and scripts do the same. A name whose first part is one of the
default theme's image directories is an icon name, and the default theme
must hold it as a PNG or SVG file: without it the action or button shows
no icon (the images are drawn by scripts/generate-theme-images.py).
Usage: theme_icons.py <source root>
"""
import os
import re
import sys

THEME = os.path.join("storage", "halcyon", "themes", "default", "images")
# The folders scanned: every library and plug-in and the platform storage's
# templates and scripts; not the tests, benchmarks, build trees or docs.
SKIPPED_DIRS = {"tests", "bench", "docs", "scripts", "cmake", ".git"}
SOURCE_SUFFIXES = (".cpp", ".h", ".ui")
STORAGE_DIRS = [os.path.join("storage", "halcyon", d) for d in ("templates", "scripts", "qtscripts")]
STORAGE_SUFFIXES = (".gui", ".js", ".html", ".json")


def theme_has(theme, name):
    return any(os.path.isfile(os.path.join(theme, name + suffix)) for suffix in (".png", ".svg"))


def scan(root):
    theme = os.path.join(root, THEME)
    folders = sorted(d for d in os.listdir(theme) if os.path.isdir(os.path.join(theme, d)))
    name = re.compile(r"[\"'>]((?:%s)/[A-Za-z0-9_\-/]+)[\"'<]" % "|".join(map(re.escape, folders)))
    places = []
    for top in sorted(os.listdir(root)):
        path = os.path.join(root, top)
        if top in SKIPPED_DIRS or top.startswith("build") or top == "storage" or not os.path.isdir(path):
            continue
        places.append((path, SOURCE_SUFFIXES))
    places += [(os.path.join(root, d), STORAGE_SUFFIXES) for d in STORAGE_DIRS]
    missing = {}
    for base, suffixes in places:
        for folder, _, files in os.walk(base):
            for file in files:
                if not file.endswith(suffixes):
                    continue
                file_path = os.path.join(folder, file)
                with open(file_path, encoding="utf-8", errors="replace") as f:
                    text = f.read()
                for match in name.finditer(text):
                    icon = match.group(1)
                    if not theme_has(theme, icon):
                        missing.setdefault(icon, set()).add(os.path.relpath(file_path, root))
    return missing


def main(argv):
    if len(argv) != 2:
        print(__doc__)
        return 2
    missing = scan(argv[1])
    for icon in sorted(missing):
        print("%s: not in the default theme (named in %s)" % (icon, ", ".join(sorted(missing[icon]))))
    if missing:
        print("%d icon name(s) without an image" % len(missing))
        return 1
    print("every icon name has its image")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
