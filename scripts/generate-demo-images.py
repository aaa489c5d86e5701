#!/usr/bin/python3
"""Draws the menu images of the demo project.

The demo menu's elements carry images of their own (PNG as base64 text in
the "image" and "menu_image" columns of the subsystem structure). Everything
is drawn here from simple shapes. Run from the repository root after
changing a drawing:

    python3 scripts/generate-demo-images.py

It rewrites the block between the two marker lines in
storage/app/scripts/demo_project.sql. The output is deterministic.
"""

import base64
import io
import os

from PIL import Image, ImageDraw

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DEMO = os.path.join(ROOT, "storage", "app", "scripts", "demo_project.sql")
BEGIN = "-- Menu images (drawn by scripts/generate-demo-images.py; do not edit by hand)"
END = "-- End of menu images"

BLUE = (47, 126, 216, 255)
DARK = (29, 63, 102, 255)
GREEN = (58, 166, 91, 255)
ORANGE = (240, 163, 10, 255)
RED = (217, 52, 43, 255)
GREY = (140, 150, 160, 255)
WHITE = (255, 255, 255, 255)
PAPER = (250, 250, 246, 255)

SIZE = 48
SCALE = 4


def s(*values):
    return [v * SCALE for v in values]


def folder(d):
    d.rounded_rectangle(s(4, 10, 22, 18), radius=2 * SCALE, fill=ORANGE)
    d.rounded_rectangle(s(4, 14, 44, 40), radius=3 * SCALE, fill=ORANGE)
    d.rounded_rectangle(s(4, 18, 44, 40), radius=3 * SCALE, fill=(250, 192, 60, 255))


def warehouse(d):
    d.polygon(s(4, 20, 24, 6, 44, 20), fill=DARK)
    d.rectangle(s(8, 20, 40, 42), fill=BLUE)
    d.rectangle(s(16, 26, 32, 42), fill=WHITE)
    for y in (30, 34, 38):
        d.line(s(16, y, 32, y), fill=GREY, width=SCALE)


def building(d):
    d.rectangle(s(10, 6, 38, 42), fill=BLUE)
    for x in (14, 22, 30):
        for y in (10, 18, 26):
            d.rectangle(s(x, y, x + 4, y + 5), fill=WHITE)
    d.rectangle(s(21, 33, 27, 42), fill=DARK)


def package(d):
    d.polygon(s(6, 14, 24, 6, 42, 14, 24, 22), fill=(214, 170, 110, 255))
    d.polygon(s(6, 14, 24, 22, 24, 42, 6, 34), fill=(190, 140, 80, 255))
    d.polygon(s(42, 14, 24, 22, 24, 42, 42, 34), fill=(166, 118, 62, 255))
    d.line(s(15, 10, 33, 18), fill=WHITE, width=2 * SCALE)


def shelves(d):
    d.rectangle(s(6, 6, 10, 42), fill=DARK)
    d.rectangle(s(38, 6, 42, 42), fill=DARK)
    for y in (16, 28, 40):
        d.rectangle(s(6, y, 42, y + 2), fill=DARK)
    d.rectangle(s(13, 8, 21, 16), fill=ORANGE)
    d.rectangle(s(24, 10, 34, 16), fill=GREEN)
    d.rectangle(s(13, 21, 25, 28), fill=BLUE)
    d.rectangle(s(28, 33, 36, 40), fill=RED)


def person(d):
    d.ellipse(s(16, 5, 32, 21), fill=BLUE)
    d.rounded_rectangle(s(8, 24, 40, 44), radius=8 * SCALE, fill=BLUE)
    d.ellipse(s(29, 26, 43, 40), fill=GREEN)
    d.ellipse(s(32, 29, 40, 37), fill=WHITE)


def document(d):
    d.polygon(s(10, 4, 30, 4, 38, 12, 38, 44, 10, 44), fill=PAPER)
    d.line(s(10, 4, 30, 4, 38, 12, 38, 44, 10, 44, 10, 4), fill=DARK, width=2 * SCALE)
    d.polygon(s(30, 4, 38, 12, 30, 12), fill=GREY)
    for y in (18, 24, 30, 36):
        d.line(s(15, y, 33, y), fill=BLUE, width=2 * SCALE)


def stock(d):
    for i, (h, c) in enumerate(((14, BLUE), (26, GREEN), (20, ORANGE), (34, BLUE))):
        x = 6 + i * 10
        d.rectangle(s(x, 42 - h, x + 7, 42), fill=c)
    d.line(s(4, 43, 44, 43), fill=DARK, width=2 * SCALE)


def recount(d):
    d.arc(s(6, 6, 42, 42), 200, 340, fill=GREEN, width=5 * SCALE)
    d.arc(s(6, 6, 42, 42), 20, 160, fill=BLUE, width=5 * SCALE)
    d.polygon(s(36, 6, 44, 16, 32, 18), fill=GREEN)
    d.polygon(s(12, 42, 4, 32, 16, 30), fill=BLUE)


def report(d):
    document(d)
    d.rectangle(s(15, 16, 34, 34), fill=PAPER)
    d.rectangle(s(16, 28, 20, 36), fill=GREEN)
    d.rectangle(s(22, 22, 26, 36), fill=ORANGE)
    d.rectangle(s(28, 18, 32, 36), fill=RED)


def png(draw):
    img = Image.new("RGBA", (SIZE * SCALE, SIZE * SCALE), (0, 0, 0, 0))
    draw(ImageDraw.Draw(img))
    img = img.resize((SIZE, SIZE), Image.LANCZOS)
    out = io.BytesIO()
    img.save(out, "PNG", optimize=True)
    return base64.b64encode(out.getvalue()).decode("ascii")


# (subsystem, element condition, drawing) of the demo menu's elements.
ELEMENTS = [
    (4001, "childsubsystem_id = 4002", folder),
    (4001, "childsubsystem_id = 4003", warehouse),
    (4002, "table_id = 1002", building),
    (4002, "table_id = 1003", package),
    (4002, "table_id = 1004", shelves),
    (4002, "table_id = 1001", person),
    (4003, "table_id = 1006", document),
    (4003, "table_id = 1008", stock),
    (4003, "procedure_id = 3001", recount),
    (4003, "report_id = 3101", report),
]


def block():
    lines = [BEGIN]
    for subsystem, condition, draw in ELEMENTS:
        data = png(draw)
        lines.append("UPDATE s_meta.t_subsystem_structure SET image = '%s', menu_image = '%s'"
                     " WHERE subsystem_id = %d AND %s;" % (data, data, subsystem, condition))
    lines.append(END)
    return "\n".join(lines) + "\n"


def main():
    with open(DEMO, encoding="utf-8") as f:
        text = f.read()
    new = block()
    if BEGIN in text:
        start = text.index(BEGIN)
        stop = text.index(END, start) + len(END) + 1
        text = text[:start] + new + text[stop:]
    else:
        anchor = "UPDATE s_meta.t_project_settings SET menu_subsystem_id = 4001;\n"
        text = text.replace(anchor, anchor + new, 1)
    with open(DEMO, "w", encoding="utf-8") as f:
        f.write(text)


if __name__ == "__main__":
    main()
