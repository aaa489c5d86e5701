#!/usr/bin/python3
"""Draws the images of the default theme and the shared icon resource.

Everything is drawn here from simple shapes; nothing is copied from
elsewhere. Run from the repository root after changing a drawing:

    python3 scripts/generate-theme-images.py

Writes (the tree icons of rows marked for deletion, "-deleted", among them):
  storage/halcyon/themes/default/images/...   theme icons (PNG, with
      "-selected" and "-disabled" variants where widgets show states) and the
      animations "circul", "splash", "waitDialogProgressBar" (102 frames,
      frame p + 1 shows p per cent), "waitDialogDetailedProgressBar1" (the
      moving track) and "waitDialogDetailedProgressBar2" (101 frames, frame p
      shows p per cent)
  resources/icons/icons/*.png and resources/icons/icons.qrc   the shared
      icon resource (":/icons/icons/...")
The output is deterministic, so a re-run changes no file unless a drawing
changed.
"""

import math
import os
import sys

from PIL import Image, ImageDraw, ImageFont

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
THEME = os.path.join(ROOT, "storage", "halcyon", "themes", "default", "images")
RESOURCE = os.path.join(ROOT, "resources", "icons")

BLUE = (47, 126, 216, 255)
DARK = (29, 63, 102, 255)
GREEN = (58, 166, 91, 255)
RED = (217, 52, 43, 255)
ORANGE = (240, 163, 10, 255)
GREY = (140, 150, 160, 255)
WHITE = (255, 255, 255, 255)

SCALE = 4  # icons are drawn four times larger and scaled down (smooth edges)


def canvas(size=32):
    img = Image.new("RGBA", (size * SCALE, size * SCALE), (0, 0, 0, 0))
    return img, ImageDraw.Draw(img)


def s(*values):
    return [v * SCALE for v in values]


def finish(img, size=32):
    return img.resize((size, size), Image.LANCZOS)


# ---- glyphs (32 x 32 units) -------------------------------------------------

def g_plus(d, c):
    d.rectangle(s(13, 5, 19, 27), fill=c)
    d.rectangle(s(5, 13, 27, 19), fill=c)


def g_minus(d, c):
    d.rectangle(s(5, 13, 27, 19), fill=c)


def g_cross(d, c):
    d.line(s(7, 7, 25, 25), fill=c, width=5 * SCALE)
    d.line(s(25, 7, 7, 25), fill=c, width=5 * SCALE)


def g_play(d, c):
    d.polygon(s(9, 5, 27, 16, 9, 27), fill=c)


def g_pencil(d, c):
    d.polygon(s(6, 22, 21, 7, 25, 11, 10, 26), fill=c)
    d.polygon(s(4, 28, 6, 22, 10, 26), fill=DARK)


def g_floppy(d, c):
    d.rounded_rectangle(s(5, 5, 27, 27), radius=2 * SCALE, fill=c)
    d.rectangle(s(10, 5, 22, 13), fill=WHITE)
    d.rectangle(s(18, 7, 20, 11), fill=c)
    d.rectangle(s(9, 18, 23, 27), fill=WHITE)


def g_magnifier(d, c):
    d.ellipse(s(5, 5, 21, 21), outline=c, width=4 * SCALE)
    d.line(s(18, 18, 27, 27), fill=c, width=5 * SCALE)


def g_zoom(sign):
    def draw(d, c):
        g_magnifier(d, c)
        d.rectangle(s(9, 12, 17, 14), fill=c)
        if sign == "+":
            d.rectangle(s(12, 9, 14, 17), fill=c)
        elif sign == "=":
            # the original size: a square frame inside the lens
            d.rectangle(s(9, 12, 17, 14), fill=(0, 0, 0, 0))
            d.rectangle(s(9, 9, 17, 17), outline=c, width=2 * SCALE)
    return draw


def g_document(d, c):
    d.polygon(s(7, 4, 20, 4, 26, 10, 26, 28, 7, 28), fill=WHITE, outline=c)
    d.line(s(7, 4, 20, 4, 26, 10, 26, 28, 7, 28, 7, 4), fill=c, width=2 * SCALE)
    for y in (13, 17, 21):
        d.line(s(11, y, 22, y), fill=c, width=2 * SCALE)


def g_script(d, c):
    g_document(d, c)
    d.polygon(s(14, 18, 24, 23, 14, 28), fill=GREEN)


def g_bug(d, c):
    d.ellipse(s(10, 9, 22, 27), fill=c)
    d.ellipse(s(12, 4, 20, 11), fill=c)
    for y in (13, 18, 23):
        d.line(s(5, y, 27, y), fill=c, width=2 * SCALE)


def g_eye(d, c):
    d.ellipse(s(3, 9, 29, 23), outline=c, width=3 * SCALE)
    d.ellipse(s(12, 12, 20, 20), fill=c)


def g_hide(d, c):
    g_eye(d, c)
    d.line(s(5, 27, 27, 5), fill=RED, width=3 * SCALE)


def g_folder(open_):
    def draw(d, c):
        d.polygon(s(3, 8, 12, 8, 15, 11, 29, 11, 29, 26, 3, 26), fill=c)
        if open_:
            d.polygon(s(7, 15, 31, 15, 27, 26, 3, 26), fill=(255, 214, 120, 255))
    return draw


def g_arrow(up):
    def draw(d, c):
        if up:
            d.polygon(s(6, 21, 16, 10, 26, 21), fill=c)
        else:
            d.polygon(s(6, 11, 16, 22, 26, 11), fill=c)
    return draw


def g_list(d, c):
    for y in (8, 15, 22):
        d.rectangle(s(5, y, 9, y + 3), fill=c)
        d.rectangle(s(12, y, 27, y + 3), fill=c)


def g_dots(d, c):
    for x in (6, 14, 22):
        d.ellipse(s(x, 13, x + 5, 18), fill=c)


def g_link(d, c):
    d.rounded_rectangle(s(3, 11, 17, 21), radius=5 * SCALE, outline=c, width=3 * SCALE)
    d.rounded_rectangle(s(15, 11, 29, 21), radius=5 * SCALE, outline=c, width=3 * SCALE)


def g_link_with(extra):
    def draw(d, c):
        g_link(d, c)
        extra(d)
    return draw


def g_open_file(d, c):
    g_folder(True)(d, c)


def g_save_file(d, c):
    g_floppy(d, c)


def g_check(d, c):
    d.line(s(5, 17, 13, 25, 27, 8), fill=c, width=4 * SCALE, joint="curve")


def g_envelope(d, c):
    d.rectangle(s(4, 8, 28, 24), outline=c, width=2 * SCALE)
    d.line(s(4, 8, 16, 18, 28, 8), fill=c, width=2 * SCALE)


def g_trash(d, c):
    d.rectangle(s(8, 9, 24, 28), fill=c)
    d.rectangle(s(5, 5, 27, 8), fill=c)
    d.rectangle(s(13, 2, 19, 5), fill=c)


def g_close_box(d, c):
    d.rounded_rectangle(s(4, 4, 28, 28), radius=4 * SCALE, outline=c, width=2 * SCALE)
    d.line(s(10, 10, 22, 22), fill=c, width=3 * SCALE)
    d.line(s(22, 10, 10, 22), fill=c, width=3 * SCALE)


def g_slider_end(kind):
    def draw(d, c):
        if kind == "start":
            d.rounded_rectangle(s(10, 4, 32, 28), radius=6 * SCALE, fill=c)
            d.rectangle(s(20, 4, 32, 28), fill=c)
        elif kind == "end":
            d.rounded_rectangle(s(0, 4, 22, 28), radius=6 * SCALE, fill=c)
            d.rectangle(s(0, 4, 12, 28), fill=c)
        else:
            d.rectangle(s(0, 4, 32, 28), fill=c)
            d.line(s(16, 4, 16, 28), fill=GREY, width=SCALE)
    return draw


def g_logo(d, c):
    d.rounded_rectangle(s(2, 2, 30, 30), radius=7 * SCALE, fill=DARK)
    d.line(s(9, 10, 23, 10, 9, 22, 23, 22), fill=WHITE, width=3 * SCALE)


def g_excel(d, c):
    d.rounded_rectangle(s(4, 4, 28, 28), radius=3 * SCALE, fill=GREEN)
    for x in (12, 20):
        d.line(s(x, 6, x, 26), fill=WHITE, width=SCALE)
    for y in (12, 20):
        d.line(s(6, y, 26, y), fill=WHITE, width=SCALE)


def g_etap(up):
    def draw(d, c):
        d.rectangle(s(6, 24, 26, 28), fill=c)
        g_arrow(up)(d, c)
    return draw


def icon(glyph, colour, size=32):
    img, d = canvas(size)
    glyph(d, colour)
    return finish(img, size)


def disabled(img):
    grey = img.convert("LA").convert("RGBA")
    r, g, b, a = grey.split()
    a = a.point(lambda v: v * 45 // 100)
    return Image.merge("RGBA", (r, g, b, a))


def selected(img):
    r, g, b, a = img.split()
    lift = lambda v: min(255, v + 40)
    return Image.merge("RGBA", (r.point(lift), g.point(lift), b.point(lift), a))


THEME_ICONS = {
    "editor/loadscript_unique_file": (g_cross, RED),
    "editor/save": (g_floppy, BLUE),
    "editor/exec_script": (g_play, GREEN),
    "editor/debug_script": (g_bug, ORANGE),
    "editor/script-view": (g_script, DARK),
    "editor/search": (g_magnifier, DARK),
    "editor/zoom-in": (g_zoom("+"), DARK),
    "editor/zoom-out": (g_zoom("-"), DARK),
    "editor/zoom-original": (g_zoom("="), DARK),
    "editor/close": (g_close_box, DARK),
    "hide_off": (g_hide, DARK),
    "edit_add": (g_plus, GREEN),
    "menu/edit_edit": (g_pencil, ORANGE),
    "menu/play": (g_play, GREEN),
    "menu/save": (g_floppy, BLUE),
    "menu/link_show_list": (g_list, DARK),
    "menu/etc": (g_dots, DARK),
    "menu/link_add": (g_link_with(lambda d: g_plus_small(d, GREEN)), BLUE),
    "menu/link_view": (g_link_with(lambda d: None), BLUE),
    "menu/link_delete": (g_link_with(lambda d: g_cross_small(d, RED)), BLUE),
    "menu/open_file": (g_open_file, ORANGE),
    "menu/save_file": (g_save_file, BLUE),
    "editor/fastOverloadFieldEdit/edit_properties": (g_pencil, ORANGE),
    "editor/fastOverloadFieldEdit/clear_properties": (g_cross, RED),
    "notifications/menuOpen": (g_eye, BLUE),
    "notifications/menuRead": (g_check, GREEN),
    "notifications/menuRemove": (g_trash, RED),
    "notifications/menuClose": (g_cross, DARK),
    "tree/folder_opened": (g_folder(True), ORANGE),
    "tree/folder_closed": (g_folder(False), ORANGE),
    "tree/folder_file": (g_document, DARK),
    "components/arrow-up": (g_arrow(True), DARK),
    "components/arrow-down": (g_arrow(False), DARK),
}

# ---- message dialog: the icon of each message type (48 px) ----------------

def g_message_type(kind):
    def draw(d, c):
        if kind == "warning":
            d.polygon(s(16, 2, 31, 29, 1, 29), fill=c)
            d.rectangle(s(14, 10, 18, 21), fill=WHITE)
            d.rectangle(s(14, 23, 18, 26), fill=WHITE)
            return
        d.ellipse(s(1, 1, 31, 31), fill=c)
        if kind == "information":
            d.rectangle(s(14, 7, 18, 11), fill=WHITE)
            d.rectangle(s(14, 13, 18, 25), fill=WHITE)
        elif kind == "critical":
            d.line(s(10, 10, 22, 22), fill=WHITE, width=4 * SCALE)
            d.line(s(22, 10, 10, 22), fill=WHITE, width=4 * SCALE)
        else:
            d.arc(s(10, 6, 22, 18), 180, 90, fill=WHITE, width=4 * SCALE)
            d.rectangle(s(14, 17, 18, 21), fill=WHITE)
            d.rectangle(s(14, 23, 18, 26), fill=WHITE)
    return draw


MESSAGE_ICONS = {"information": BLUE, "warning": ORANGE, "critical": RED, "question": BLUE}

# ---- item views and calendar: sort and filter marks, period arrows ----------

def g_triangle(up):
    def draw(d, c):
        if up:
            d.polygon(s(16, 6, 28, 24, 4, 24), fill=c)
        else:
            d.polygon(s(4, 8, 28, 8, 16, 26), fill=c)
    return draw


def g_funnel(d, c):
    d.polygon(s(3, 4, 29, 4, 19, 16, 19, 28, 13, 24, 13, 16), fill=c)


def g_chevron(left):
    def draw(d, c):
        if left:
            d.line(s(21, 4, 9, 16), fill=c, width=5 * SCALE)
            d.line(s(9, 16, 21, 28), fill=c, width=5 * SCALE)
        else:
            d.line(s(11, 4, 23, 16), fill=c, width=5 * SCALE)
            d.line(s(23, 16, 11, 28), fill=c, width=5 * SCALE)
    return draw


# Seven-segment digits, so that the sort numbers need no font file.
SEGMENTS = {1: "bc", 2: "abged", 3: "abgcd", 4: "fgbc", 5: "afgcd", 6: "afgecd", 7: "abc", 8: "abcdefg",
            9: "abcdfg"}


def g_number(n):
    def draw(d, c):
        d.ellipse(s(1, 1, 31, 31), fill=c)
        box = {"a": (11, 6, 21, 9), "b": (18, 6, 21, 16), "c": (18, 15, 21, 26), "d": (11, 23, 21, 26),
               "e": (11, 15, 14, 26), "f": (11, 6, 14, 16), "g": (11, 14, 21, 17)}
        for seg in SEGMENTS[n]:
            d.rectangle(s(*box[seg]), fill=WHITE)
    return draw


THEME_ICONS.update({
    "menu/sorts/asc": (g_triangle(True), BLUE),
    "menu/sorts/desc": (g_triangle(False), BLUE),
    "menu/filtered_field": (g_funnel, ORANGE),
    "menu/filter-selected": (g_funnel, BLUE),
    "menu/search": (g_magnifier, DARK),
    "menu/previous": (g_triangle(True), DARK),
    "menu/next": (g_triangle(False), DARK),
    "calendar/previous_period": (g_chevron(True), DARK),
    "calendar/next_period": (g_chevron(False), DARK),
    "calendar/reject": (g_cross, RED),
})
THEME_ICONS.update({"menu/sorts/field_number_%d" % n: (g_number(n), DARK) for n in range(1, 10)})


# Images that widgets show in a "-disabled" or "-selected" state.
VARIANTS = ["menu/save", "menu/edit_edit", "menu/play", "edit_add", "editor/save", "editor/exec_script",
            "editor/debug_script", "tree/folder_opened", "tree/folder_closed", "tree/folder_file",
            "editor/script-edit", "editor/script-load"]

# ---- form components (layouts, labels, buttons, tabs, frames) ----------------
# The help button of menu entries, the tab-menu button and the palette icons
# of the form editor for the container and label components.

def g_help(d, c):
    d.ellipse(s(3, 3, 29, 29), outline=c, width=3 * SCALE)
    d.arc(s(11, 8, 21, 18), 180, 90, fill=c, width=3 * SCALE)
    d.rectangle(s(15, 17, 18, 21), fill=c)
    d.rectangle(s(15, 23, 18, 26), fill=c)


def g_toggle_off(d, c):
    d.rounded_rectangle(s(2, 9, 30, 23), radius=7 * SCALE, outline=c, width=2 * SCALE)
    d.ellipse(s(5, 12, 13, 20), fill=c)


def g_cells(cells):
    def draw(d, c):
        for x0, y0, x1, y1 in cells:
            d.rectangle(s(x0, y0, x1, y1), outline=c, width=2 * SCALE)
    return draw


def g_lines(rows):
    def draw(d, c):
        for x0, y0, x1, y1 in rows:
            d.rectangle(s(x0, y0, x1, y1), fill=c)
    return draw


def g_spring(vertical):
    def draw(d, c):
        points = []
        for i in range(7):
            a, b = 4 + i * 4, (8 if i % 2 else 24)
            points += [b, a] if vertical else [a, b]
        d.line(s(*points), fill=c, width=2 * SCALE)
    return draw


def g_message(d, c):
    d.rounded_rectangle(s(3, 5, 29, 23), radius=3 * SCALE, outline=c, width=2 * SCALE)
    d.polygon(s(9, 23, 15, 23, 9, 29), fill=c)
    d.rectangle(s(15, 9, 18, 15), fill=c)
    d.rectangle(s(15, 17, 18, 20), fill=c)


THEME_ICONS.update({
    "menu/help_for_action": (g_help, BLUE),
    "menu/toggle-off": (g_toggle_off, DARK),
    "components/components_base_box_layout": (g_cells([(3, 3, 29, 12), (3, 16, 29, 29)]), BLUE),
    "components/components_base_flow_layout": (g_cells([(2, 4, 14, 13), (17, 4, 30, 13), (2, 18, 20, 27)]), BLUE),
    "components/components_base_grid_layout": (g_cells([(3, 3, 15, 15), (17, 3, 29, 15), (3, 17, 15, 29),
                                                        (17, 17, 29, 29)]), BLUE),
    "components/components_base_splitter": (g_cells([(3, 4, 13, 28), (19, 4, 29, 28)]), DARK),
    "components/components_base_spacer_horizontal": (g_spring(False), GREY),
    "components/components_base_spacer_vertical": (g_spring(True), GREY),
    "components/components_base_label": (g_lines([(4, 9, 28, 12), (4, 16, 22, 19)]), DARK),
    "components/components_base_caption_label": (g_lines([(3, 7, 29, 13), (3, 18, 20, 21)]), DARK),
    "components/components_base_separator_label": (g_lines([(2, 15, 30, 17)]), GREY),
    "components/components_base_tool_button": (g_cells([(6, 6, 26, 26)]), GREEN),
    "components/components_base_button_group": (g_cells([(2, 10, 14, 22), (18, 10, 30, 22)]), GREEN),
    "components/components_base_tab_widget": (g_cells([(3, 4, 13, 10), (3, 10, 29, 28)]), ORANGE),
    "components/components_base_frame": (g_cells([(3, 4, 29, 10), (3, 12, 29, 28)]), ORANGE),
    "components/components_base_message_box": (g_message, RED),
})

# ---- further form widgets ----------------------------------------------------
# The rich-text toolbar (text styles, colours, alignment, insertions), the
# buttons and help mark of the properties editor, and the palette icons of
# the header label, plain frame, radio group, timer and diagram components.

def g_letter_b(d, c):
    d.rectangle(s(8, 4, 12, 28), fill=c)
    d.rounded_rectangle(s(8, 4, 22, 16), radius=5 * SCALE, outline=c, width=4 * SCALE)
    d.rounded_rectangle(s(8, 14, 24, 28), radius=6 * SCALE, outline=c, width=4 * SCALE)


def g_letter_i(d, c):
    d.line(s(19, 4, 13, 28), fill=c, width=3 * SCALE)
    d.line(s(14, 4, 24, 4), fill=c, width=2 * SCALE)
    d.line(s(8, 28, 18, 28), fill=c, width=2 * SCALE)


def g_letter_u(d, c):
    d.arc(s(8, 4, 24, 24), 0, 180, fill=c, width=3 * SCALE)
    d.line(s(8, 4, 8, 14), fill=c, width=3 * SCALE)
    d.line(s(24, 4, 24, 14), fill=c, width=3 * SCALE)
    d.rectangle(s(6, 26, 26, 28), fill=c)


def g_letter_s(d, c):
    d.arc(s(9, 3, 23, 16), 20, 270, fill=c, width=3 * SCALE)
    d.arc(s(9, 15, 23, 28), 200, 90, fill=c, width=3 * SCALE)
    d.rectangle(s(4, 15, 28, 17), fill=RED)


def g_letter_a(d, c):
    d.line(s(6, 26, 16, 4, 26, 26), fill=c, width=3 * SCALE)
    d.line(s(10, 18, 22, 18), fill=c, width=3 * SCALE)


def g_back_color(d, c):
    d.rectangle(s(4, 4, 28, 28), fill=c)
    g_letter_a(d, WHITE)


def g_clear_format(d, c):
    g_lines([(4, 8, 20, 11), (4, 15, 16, 18)])(d, c)
    d.line(s(17, 17, 29, 29), fill=RED, width=3 * SCALE)
    d.line(s(29, 17, 17, 29), fill=RED, width=3 * SCALE)


def g_align(kind):
    widths = [24, 16, 24, 12, 24]

    def draw(d, c):
        for row, width in enumerate(widths):
            y = 4 + row * 5
            if kind == "justify":
                x0, x1 = 4, 28
            elif kind == "left":
                x0, x1 = 4, 4 + width
            elif kind == "right":
                x0, x1 = 28 - width, 28
            else:
                x0, x1 = 16 - width // 2, 16 + width // 2
            d.rectangle(s(x0, y, x1, y + 2), fill=c)
    return draw


def g_picture(d, c):
    d.rectangle(s(3, 6, 29, 26), outline=c, width=2 * SCALE)
    d.polygon(s(6, 23, 13, 13, 18, 19, 21, 16, 26, 23), fill=GREEN)
    d.ellipse(s(20, 9, 25, 14), fill=ORANGE)


def g_refresh(d, c):
    d.arc(s(5, 5, 27, 27), 40, 330, fill=c, width=3 * SCALE)
    d.polygon(s(22, 2, 29, 10, 20, 12), fill=c)


def g_radio(d, c):
    for y in (4, 18):
        d.ellipse(s(3, y, 13, y + 10), outline=c, width=2 * SCALE)
        d.rectangle(s(16, y + 4, 29, y + 6), fill=c)
    d.ellipse(s(6, 7, 10, 11), fill=c)


def g_clock(d, c):
    d.ellipse(s(3, 3, 29, 29), outline=c, width=3 * SCALE)
    d.line(s(16, 16, 16, 8), fill=c, width=3 * SCALE)
    d.line(s(16, 16, 22, 19), fill=c, width=3 * SCALE)


def g_boxes(d, c):
    for box in ((12, 3, 20, 9), (3, 21, 11, 27), (21, 21, 29, 27)):
        d.rectangle(s(*box), fill=c)
    d.line(s(16, 9, 7, 21), fill=c, width=2 * SCALE)
    d.line(s(16, 9, 25, 21), fill=c, width=2 * SCALE)


THEME_ICONS.update({
    "texteditor/textclearall": (g_clear_format, DARK),
    "texteditor/textclear": (g_clear_format, GREY),
    "texteditor/new_textbold": (g_letter_b, DARK),
    "texteditor/new_textitalic": (g_letter_i, DARK),
    "texteditor/new_textunder": (g_letter_u, DARK),
    "texteditor/new_textstriked": (g_letter_s, DARK),
    "texteditor/text_color": (g_letter_a, DARK),
    "texteditor/back_color": (g_back_color, ORANGE),
    "texteditor/textleft": (g_align("left"), DARK),
    "texteditor/textcenter": (g_align("center"), DARK),
    "texteditor/textright": (g_align("right"), DARK),
    "texteditor/textjustify": (g_align("justify"), DARK),
    "texteditor/new_inserthyperlink": (g_link, BLUE),
    "texteditor/new_insertimage": (g_picture, DARK),
    "texteditor/new_inserttable": (g_cells([(3, 5, 11, 13), (11, 5, 19, 13), (19, 5, 27, 13), (3, 13, 11, 21),
                                            (11, 13, 19, 21), (19, 13, 27, 21)]), BLUE),
    "menu/list_refresh": (g_refresh, GREEN),
    "menu/list_save": (g_floppy, BLUE),
    "menu/help_for_label": (g_help, BLUE),
    "components/components_base_header_label": (g_cells([(3, 6, 15, 14), (15, 6, 29, 14)]), DARK),
    "components/components_base_common_frame": (g_cells([(3, 5, 29, 27)]), ORANGE),
    "components/components_base_radio_group_frame": (g_radio, ORANGE),
    "components/components_base_timer": (g_clock, DARK),
})

# ---- field editors and the field delegate ----------------------------------
# The accept and cancel buttons of the delegate's big-editor pop-up, the
# type menu of the complex-type editor, the create button of the script
# editor, the check-box and HTML marks of tree cells, and the buttons of the
# image editors and their viewer.

def g_check_box(checked):
    def draw(d, c):
        d.rounded_rectangle(s(5, 5, 27, 27), radius=3 * SCALE, outline=c, width=2 * SCALE)
        if checked:
            d.line(s(10, 16, 15, 22, 23, 10), fill=c, width=3 * SCALE)
    return draw


def g_html_mark(filled):
    def draw(d, c):
        d.polygon(s(4, 16, 12, 8, 12, 12, 8, 16, 12, 20, 12, 24), fill=c)
        d.polygon(s(28, 16, 20, 8, 20, 12, 24, 16, 20, 20, 20, 24), fill=c)
        if filled:
            d.rectangle(s(14, 14, 18, 18), fill=c)
    return draw


THEME_ICONS.update({
    "menu/select_accept": (g_check, GREEN),
    "menu/select_reject": (g_cross, RED),
    "menu/complex_select_type": (g_triangle(False), DARK),
    "editor/script-add": (g_plus, GREEN),
    "editor/script-edit": (g_pencil, ORANGE),
    "editor/script-open": (g_open_file, ORANGE),
    "editor/script-load": (g_folder(True), ORANGE),
    "editor/loadscript_del": (g_link_with(lambda d: g_cross_small(d, RED)), BLUE),
    "components/checkbox-checked": (g_check_box(True), BLUE),
    "components/checkbox-unchecked": (g_check_box(False), GREY),
    "components/html-checked": (g_html_mark(True), BLUE),
    "components/html-unchecked": (g_html_mark(False), GREY),
    "editor/image_view": (g_eye, BLUE),
    "editor/image_clear": (g_cross, RED),
    "editor/image_save": (g_save_file, BLUE),
    "editor/image_load": (g_open_file, ORANGE),
    "editor/image_edit": (g_pencil, ORANGE),
    "editor/image_load_edited": (g_folder(True), GREEN),
    "editor/image_zoom_in_view": (g_zoom("+"), DARK),
    "editor/image_zoom_out_view": (g_zoom("-"), DARK),
    "editor/image_original_size_view": (g_zoom("="), DARK),
    "editor/image_turn_left": (g_chevron(True), DARK),
    "editor/image_turn_right": (g_chevron(False), DARK),
})

# ---- navigation ---------------------------------------------------------------
# The main window's navigation: the favourites (folder, favourite, the
# manager's gear), a group of dictionary records, the back button of the
# navigation bar ("hide"), the tree marks of the left menu and the palette
# icons of the object source, the collection panel and the web view.

def star_points(cx, cy, outer, inner):
    points = []
    for i in range(10):
        a = math.pi / 2 + i * math.pi / 5
        r = outer if i % 2 == 0 else inner
        points += [cx + r * math.cos(a), cy - r * math.sin(a)]
    return points


def g_star(d, c):
    d.polygon(s(*star_points(16, 17, 13, 5.5)), fill=c)


def g_folder_star(d, c):
    g_folder(False)(d, c)
    d.polygon(s(*star_points(16, 19, 7, 3)), fill=WHITE)


def g_gear(d, c):
    for i in range(8):
        a = i * math.pi / 4
        x, y = 16 + 11 * math.cos(a), 16 + 11 * math.sin(a)
        d.ellipse(s(x - 3, y - 3, x + 3, y + 3), fill=c)
    d.ellipse(s(6, 6, 26, 26), fill=c)
    d.ellipse(s(12, 12, 20, 20), fill=(0, 0, 0, 0))


def g_back(d, c):
    d.polygon(s(20, 6, 8, 16, 20, 26), fill=c)


def g_source(d, c):
    d.ellipse(s(6, 4, 26, 10), outline=c, width=2 * SCALE)
    d.line(s(6, 7, 6, 25), fill=c, width=2 * SCALE)
    d.line(s(26, 7, 26, 25), fill=c, width=2 * SCALE)
    d.arc(s(6, 20, 26, 28), 0, 180, fill=c, width=2 * SCALE)


def g_globe(d, c):
    d.ellipse(s(4, 4, 28, 28), outline=c, width=2 * SCALE)
    d.ellipse(s(11, 4, 21, 28), outline=c, width=2 * SCALE)
    d.line(s(4, 16, 28, 16), fill=c, width=2 * SCALE)


THEME_ICONS.update({
    "menu/favorites_catalog": (g_folder_star, ORANGE),
    "menu/favorites_object": (g_star, ORANGE),
    "menu/setting": (g_gear, GREY),
    "menu_group": (g_folder(False), BLUE),
    "hide": (g_back, DARK),
    "tree/branch_closed": (g_play, DARK),
    "tree/branch_opened": (g_triangle(False), DARK),
    "components/components_base_object_source": (g_source, BLUE),
    "components/components_base_webview": (g_globe, BLUE),
})

RESOURCE_ICONS = {
    "edit_view": (g_eye, BLUE),
    "edit_add": (g_plus, GREEN),
    "edit_delete": (g_minus, RED),
    "edit_edit": (g_pencil, ORANGE),
    "etap_down": (g_etap(False), BLUE),
    "etap_up": (g_etap(True), BLUE),
    "export_excel": (g_excel, GREEN),
    "save": (g_floppy, BLUE),
    "open": (g_open_file, ORANGE),
    "close": (g_cross, DARK),
    "search": (g_magnifier, DARK),
    "play": (g_play, GREEN),
    "mail": (g_envelope, BLUE),
    "delete": (g_trash, RED),
    "ok": (g_check, GREEN),
    "folder": (g_folder(False), ORANGE),
    "document": (g_document, DARK),
    "logo": (g_logo, DARK),
}


def g_plus_small(d, c):
    d.rectangle(s(21, 1, 25, 13), fill=c)
    d.rectangle(s(17, 5, 29, 9), fill=c)


def g_cross_small(d, c):
    d.line(s(19, 2, 29, 12), fill=c, width=3 * SCALE)
    d.line(s(29, 2, 19, 12), fill=c, width=3 * SCALE)


def save_png(img, path):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    img.save(path, "PNG", optimize=True)


# ---- animations -------------------------------------------------------------
# Palette frames with index 0 transparent, so that the three stacked labels of
# the wait dialog show through each other.

PALETTE = [
    (255, 255, 255),  # 0 transparent
    (255, 255, 255),  # 1 white
    (221, 227, 233),  # 2 track
    (47, 126, 216),   # 3 blue
    (29, 63, 102),    # 4 dark
    (156, 195, 238),  # 5 light blue
    (96, 96, 96),     # 6 text
    (58, 166, 91),    # 7 green
]
W, H = 280, 240


def pframe(w=W, h=H):
    img = Image.new("P", (w, h), 0)
    flat = []
    for colour in PALETTE:
        flat.extend(colour)
    flat.extend([0, 0, 0] * (256 - len(PALETTE)))
    img.putpalette(flat)
    return img, ImageDraw.Draw(img)


def font(size):
    for path in ("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
                 "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"):
        if os.path.exists(path):
            return ImageFont.truetype(path, size)
    return ImageFont.load_default()


def save_gif(frames, path, duration=40):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    frames[0].save(path, save_all=True, append_images=frames[1:], duration=duration, loop=0,
                   transparency=0, disposal=2, optimize=False)


def spinner_frame(step, steps, cx, cy, radius, colour_on, colour_off, img_draw):
    img, d = img_draw
    for i in range(12):
        angle = 2 * math.pi * i / 12 - math.pi / 2
        x = cx + radius * math.cos(angle)
        y = cy + radius * math.sin(angle)
        lit = (i - step * 12 // steps) % 12
        c = colour_on if lit in (0, 11, 10) else colour_off
        r = 9 if lit == 0 else 7
        d.ellipse((x - r, y - r, x + r, y + r), fill=c)
    return img


def circul():
    return [spinner_frame(k, 24, W // 2, H // 2, 60, 3, 5, pframe()) for k in range(24)]


def splash():
    frames = []
    title = font(26)
    for k in range(24):
        img, d = pframe()
        d.rounded_rectangle((W // 2 - 44, 30, W // 2 + 44, 118), radius=18, fill=3)
        d.line((W // 2 - 22, 52, W // 2 + 22, 52, W // 2 - 22, 96, W // 2 + 22, 96), fill=1, width=8)
        spinner_frame(k, 24, W // 2, 180, 30, 3, 5, (img, d))
        frames.append(img)
    return frames


BAR = (20, 90, 260, 130)        # main progress bar
DETAIL = (20, 190, 260, 206)    # second progress track


def main_progress():
    frames = []
    label = font(18)
    for k in range(102):
        img, d = pframe()
        p = max(0, k - 1)
        d.rounded_rectangle(BAR, radius=8, fill=2)
        if p > 0:
            right = BAR[0] + (BAR[2] - BAR[0]) * p // 100
            d.rounded_rectangle((BAR[0], BAR[1], max(right, BAR[0] + 16), BAR[3]), radius=8, fill=3)
        if k == 0:
            frames.append(img)  # before the first step: the empty track alone
            continue
        text = "%d %%" % p
        box = d.textbbox((0, 0), text, font=label)
        d.text((W // 2 - (box[2] - box[0]) // 2, BAR[1] - 36), text, font=label, fill=4)
        frames.append(img)
    return frames


def detailed_track():
    frames = []
    for k in range(16):
        img, d = pframe()
        d.rectangle(DETAIL, fill=2)
        for x in range(DETAIL[0] - 32 + k * 2, DETAIL[2], 16):
            d.polygon((x, DETAIL[3], x + 8, DETAIL[1], x + 14, DETAIL[1], x + 6, DETAIL[3]), fill=5)
        d.rectangle((DETAIL[0] - 40, DETAIL[1], DETAIL[0] - 1, DETAIL[3]), fill=0)
        d.rectangle((DETAIL[2] + 1, DETAIL[1], DETAIL[2] + 40, DETAIL[3]), fill=0)
        frames.append(img)
    return frames


def detailed_progress():
    frames = []
    for p in range(101):
        img, d = pframe()
        if p > 0:
            right = DETAIL[0] + (DETAIL[2] - DETAIL[0]) * p // 100
            d.rectangle((DETAIL[0], DETAIL[1], right, DETAIL[3]), fill=7)
        frames.append(img)
    return frames


# ---- tiles of the main window's panel (64 x 64, drawn on 32 units) ---------
# The panel shows a menu element's own image or the tile its row names by
# one of these names; without either the theme's "default_image".

def g_gear(d, c):
    cx, cy = 16, 16
    for k in range(8):
        a = k * math.pi / 4
        x, y = cx + 11 * math.cos(a), cy + 11 * math.sin(a)
        d.ellipse(s(x - 3, y - 3, x + 3, y + 3), fill=c)
    d.ellipse(s(6, 6, 26, 26), fill=c)
    d.ellipse(s(12, 12, 20, 20), fill=WHITE)


def g_shield(d, c):
    d.polygon(s(16, 3, 27, 7, 27, 16, 16, 29, 5, 16, 5, 7), fill=c)
    d.line(s(10, 16, 14, 20, 22, 11), fill=WHITE, width=3 * SCALE)


def g_table(d, c):
    d.rectangle(s(4, 6, 28, 26), fill=WHITE, outline=c, width=2 * SCALE)
    d.rectangle(s(4, 6, 28, 11), fill=c)
    for y in (16, 21):
        d.line(s(4, y, 28, y), fill=c, width=SCALE)
    for x in (12, 20):
        d.line(s(x, 11, x, 26), fill=c, width=SCALE)


def g_ledger(d, c):
    for k, y in enumerate((20, 14, 8)):
        d.rounded_rectangle(s(5 + k, y, 27 - k, y + 6), radius=2 * SCALE, fill=c if k != 1 else GREY)


def g_run(d, c):
    d.ellipse(s(3, 3, 29, 29), fill=c)
    d.polygon(s(12, 9, 24, 16, 12, 23), fill=WHITE)


def g_chart(d, c):
    d.line(s(5, 4, 5, 27, 28, 27), fill=DARK, width=2 * SCALE)
    for x, top, colour in ((9, 17, c), (15, 9, GREEN), (21, 13, ORANGE)):
        d.rectangle(s(x, top, x + 4, 26), fill=colour)


PANEL_TILES = {
    "panel/subsystem": (g_folder(False), ORANGE),
    "panel/administration": (g_shield, DARK),
    "panel/service": (g_gear, GREY),
    "panel/procedure": (g_run, GREEN),
    "panel/dict_table": (g_table, BLUE),
    "panel/register_table": (g_ledger, BLUE),
    "panel/function_table": (g_document, DARK),
    "panel/report": (g_chart, BLUE),
}


# ---- platform components, field editors and metadata trees ------------------
# The palette icons of the table, tree, data source, controller, window and
# frame components, of the field editors by edit type ("fieldedit_*"), the
# icons of the platform models' trees ("tree/<kind>") and of the field-
# settings trees ("fields/...").

def g_window(title):
    def draw(d, c):
        d.rectangle(s(3, 5, 29, 27), fill=WHITE, outline=c, width=2 * SCALE)
        d.rectangle(s(3, 5, 29, 10 if title else 8), fill=c)
    return draw


def g_tree(d, c):
    for x0, y in ((4, 4), (10, 13), (10, 22)):
        d.rectangle(s(x0, y, x0 + 6, y + 6), fill=c)
    d.line(s(7, 10, 7, 25, 10, 25), fill=c, width=2 * SCALE)
    d.line(s(7, 16, 10, 16), fill=c, width=2 * SCALE)
    for y in (6, 15, 24):
        d.rectangle(s(19 if y > 6 else 13, y, 29, y + 2), fill=GREY)


def g_scroll_area(d, c):
    g_cells([(3, 4, 29, 28)])(d, c)
    d.rectangle(s(23, 8, 26, 16), fill=c)


def g_padlock(closed):
    def draw(d, c):
        d.rounded_rectangle(s(6, 14, 26, 29), radius=2 * SCALE, fill=c)
        if closed:
            d.arc(s(9, 3, 23, 21), 180, 360, fill=c, width=3 * SCALE)
            d.line(s(9, 12, 9, 15), fill=c, width=3 * SCALE)
        else:
            d.arc(s(15, 1, 29, 19), 180, 360, fill=c, width=3 * SCALE)
        d.line(s(23, 10, 23, 15), fill=c, width=3 * SCALE)
        d.rectangle(s(15, 19, 17, 25), fill=WHITE)
    return draw


def g_gantt(d, c):
    d.line(s(4, 4, 4, 28), fill=DARK, width=2 * SCALE)
    for x0, y, x1, colour in ((7, 6, 18, c), (12, 14, 26, GREEN), (16, 22, 29, ORANGE)):
        d.rectangle(s(x0, y, x1, y + 5), fill=colour)


def g_overload(d, c):
    d.ellipse(s(14, 14, 30, 30), fill=c)
    d.arc(s(17, 17, 27, 27), 30, 300, fill=WHITE, width=2 * SCALE)


def g_field_box(label):
    def draw(d, c):
        d.rounded_rectangle(s(2, 7, 30, 25), radius=2 * SCALE, fill=WHITE, outline=c, width=2 * SCALE)
        if label:
            f = font(len(label) < 3 and 13 * SCALE or 9 * SCALE)
            box = d.textbbox((0, 0), label, font=f)
            w, h = box[2] - box[0], box[3] - box[1]
            d.text(((32 * SCALE - w) / 2 - box[0], (32 * SCALE - h) / 2 - box[1]), label, font=f, fill=c)
    return draw


def g_field_kind(mark):
    def draw(d, c):
        g_field_box("")(d, c)
        mark(d, c)
    return draw


def g_cylinder_small(d, c):
    d.ellipse(s(9, 4, 23, 9), outline=c, width=2 * SCALE)
    d.line(s(9, 6, 9, 22), fill=c, width=2 * SCALE)
    d.line(s(23, 6, 23, 22), fill=c, width=2 * SCALE)
    d.arc(s(9, 19, 23, 25), 0, 180, fill=c, width=2 * SCALE)


def g_palette(d, c):
    d.ellipse(s(3, 5, 29, 27), outline=c, width=2 * SCALE)
    for (x, y), colour in zip(((9, 10), (16, 8), (22, 12), (10, 18)), (RED, ORANGE, GREEN, BLUE)):
        d.ellipse(s(x - 3, y - 3, x + 3, y + 3), fill=colour)


def g_link_type(d, c):
    g_field_box("")(d, c)
    g_link(d, c)


FIELD_EDIT_LABELS = {
    "aliasedit": "@", "bightml": "</>", "bool": "\u2713", "complex": "{}", "date": "31", "editablelist": "\u2261",
    "file": "\u2191", "float": "1,5", "formatted_text": "\u00b6", "html": "<>", "image": "\u25a3",
    "imageplus": "\u25a3+", "integer": "123", "interval": "\u2194", "ipv4address": "IP", "json": "{:}",
    "label": "Aa", "link": "\u2192", "list": "\u2630", "multyline": "\u2261\u2261", "option": "\u2699",
    "password": "***", "pathedit": "/..", "query": "SQL", "querycondition": "WH", "rub": "\u20bd",
    "scripteditor": "js", "string": "abc", "time": "12:", "timestamp": "31:", "universal_storage_view": "\u2637",
    "url": "www", "viewFormat": "#.#",
}

THEME_ICONS.update({
    "components/components_base_table": (g_table, BLUE),
    "components/components_base_table_layout": (g_cells([(3, 4, 15, 12), (17, 4, 29, 12), (3, 14, 15, 22),
                                                         (17, 14, 29, 22), (3, 24, 29, 28)]), BLUE),
    "components/components_base_tree_widget": (g_tree, BLUE),
    "components/components_base_groups_tree": (g_tree, ORANGE),
    "components/components_base_data_source": (g_source, GREEN),
    "components/components_base_controller": (g_gear, DARK),
    "components/components_base_main_window": (g_window(True), DARK),
    "components/components_base_item_dialog": (g_window(False), DARK),
    "components/components_base_scroll_area": (g_scroll_area, ORANGE),
    "components/components_base_search_frame": (g_magnifier, DARK),
    "components/components_base_simple_frame": (g_cells([(3, 8, 29, 24)]), ORANGE),
    "components/components_base_component_layout": (g_cells([(3, 3, 29, 9), (3, 11, 15, 29), (17, 11, 29, 29)]), BLUE),
    "components/components_base_field_frame": (g_field_box("ab"), DARK),
    "components/components_object_widget": (g_cells([(3, 3, 29, 29), (8, 8, 24, 24)]), GREY),
    "components/components_plan_chart": (g_gantt, BLUE),
    "components/components_query_construct_frame": (g_boxes, DARK),
    "components/lock-locked": (g_padlock(True), DARK),
    "components/lock-unlocked": (g_padlock(False), GREY),
    "fields/default": (g_field_box("ab"), DARK),
    "fields/group": (g_folder(False), ORANGE),
    "fields/parts_table": (g_table, GREEN),
    "tree/item_is_overload": (g_overload, ORANGE),
    "tree/root": (g_folder(True), DARK),
    "tree/folder": (g_folder(False), ORANGE),
    "tree/group": (g_folder(False), BLUE),
    "tree/module": (g_boxes, BLUE),
    "tree/subsystem": (g_folder_star, ORANGE),
    "tree/dict": (g_table, BLUE),
    "tree/register": (g_ledger, BLUE),
    "tree/function": (g_document, DARK),
    "tree/part": (g_table, GREEN),
    "tree/virtual_part": (g_table, GREY),
    "tree/report": (g_chart, BLUE),
    "tree/procedure": (g_run, GREEN),
    "tree/stored_procedure": (g_run, DARK),
    "tree/functional_feature": (g_toggle_off, DARK),
    "tree/option": (g_gear, GREY),
    "tree/project_settings": (g_gear, BLUE),
    "tree/subscription": (g_envelope, BLUE),
    "tree/filter": (g_funnel, DARK),
    "tree/color_scheme": (g_palette, DARK),
    "tree/xsd": (g_document, GREEN),
    "tree/item": (g_document, GREY),
    "tree/field": (g_field_box("ab"), DARK),
    "tree/field_type": (g_field_box("T"), DARK),
    "tree/base_type": (g_field_box("B"), GREY),
    "tree/common_type": (g_field_box("T"), BLUE),
    "tree/complex_type": (g_field_box("{}"), BLUE),
    "tree/linked_type": (g_link_type, BLUE),
    "tree/system_type": (g_field_box("S"), GREY),
    "tree/interface_type": (g_field_box("I"), GREY),
    "tree/table_type": (g_table, GREY),
})
THEME_ICONS.update({"components/fieldedit_" + kind: (g_field_box(label), DARK)
                    for kind, label in FIELD_EDIT_LABELS.items()})


# ---- main menu, compare dialogs, alias picker and the report preview ---------
# The main menu's entries (theme, exit, help, about), the buttons of the
# compare dialog's dates, the alias picker's views, the paste of a field's
# meta alias, the search of a path, the commit register's button and the
# tool bar of the report preview window.

def g_door_exit(d, c):
    d.rectangle(s(4, 4, 18, 28), outline=c, width=2 * SCALE)
    d.polygon(s(4, 4, 13, 7, 13, 30, 4, 28), fill=c)
    d.line(s(16, 16, 27, 16), fill=RED, width=3 * SCALE)
    d.polygon(s(24, 10, 30, 16, 24, 22), fill=RED)


def g_circle_letter(letter):
    def draw(d, c):
        d.ellipse(s(3, 3, 29, 29), fill=c)
        f = font(18 * SCALE)
        box = d.textbbox((0, 0), letter, font=f)
        w, h = box[2] - box[0], box[3] - box[1]
        d.text(((32 * SCALE - w) / 2 - box[0], (32 * SCALE - h) / 2 - box[1]), letter, font=f, fill=WHITE)
    return draw


def g_brush(d, c):
    g_palette(d, c)
    d.line(s(15, 27, 28, 14), fill=DARK, width=3 * SCALE)


def g_wand(d, c):
    d.line(s(5, 27, 20, 12), fill=DARK, width=3 * SCALE)
    d.polygon(s(*star_points(23, 9, 7, 3)), fill=c)


def g_ledger_check(d, c):
    g_ledger(d, c)
    d.line(s(17, 9, 21, 13, 29, 3), fill=GREEN, width=3 * SCALE)


def g_clipboard(d, c):
    d.rounded_rectangle(s(5, 5, 27, 29), radius=2 * SCALE, fill=c)
    d.rectangle(s(11, 2, 21, 8), fill=DARK)
    d.rectangle(s(9, 11, 23, 26), fill=WHITE)
    for y in (15, 19, 23):
        d.line(s(11, y, 21, y), fill=GREY, width=SCALE)


def g_label_text(text):
    def draw(d, c):
        d.rounded_rectangle(s(2, 6, 30, 26), radius=3 * SCALE, outline=c, width=2 * SCALE)
        f = font((11 if len(text) > 2 else 13) * SCALE)
        box = d.textbbox((0, 0), text, font=f)
        w, h = box[2] - box[0], box[3] - box[1]
        d.text(((32 * SCALE - w) / 2 - box[0], (32 * SCALE - h) / 2 - box[1]), text, font=f, fill=c)
    return draw


def g_page(x0, y0, x1, y1):
    def draw(d, c):
        d.rectangle(s(x0, y0, x1, y1), fill=WHITE, outline=c, width=2 * SCALE)
        for y in range(y0 + 4, y1 - 2, 4):
            d.line(s(x0 + 3, y, x1 - 3, y), fill=GREY, width=SCALE)
    return draw


def g_pages(rects):
    def draw(d, c):
        for rect in rects:
            g_page(*rect)(d, c)
    return draw


def g_fit_width(d, c):
    g_page(8, 3, 24, 29)(d, c)
    d.line(s(2, 16, 30, 16), fill=DARK, width=2 * SCALE)
    d.polygon(s(1, 16, 6, 12, 6, 20), fill=DARK)
    d.polygon(s(31, 16, 26, 12, 26, 20), fill=DARK)


def g_scale_width(d, c):
    g_page(3, 8, 29, 26)(d, c)
    d.polygon(s(3, 4, 8, 1, 8, 7), fill=DARK)
    d.polygon(s(29, 4, 24, 1, 24, 7), fill=DARK)
    d.line(s(5, 4, 27, 4), fill=DARK, width=2 * SCALE)


def g_edge_step(forward, to_end):
    def draw(d, c):
        if forward:
            d.polygon(s(8, 6, 22, 16, 8, 26), fill=c)
            if to_end:
                d.rectangle(s(23, 6, 26, 26), fill=c)
        else:
            d.polygon(s(24, 6, 10, 16, 24, 26), fill=c)
            if to_end:
                d.rectangle(s(6, 6, 9, 26), fill=c)
    return draw


def g_page_gear(d, c):
    g_page(3, 3, 21, 27)(d, c)
    for k in range(8):
        a = k * math.pi / 4
        x, y = 22 + 7 * math.cos(a), 22 + 7 * math.sin(a)
        d.ellipse(s(x - 2, y - 2, x + 2, y + 2), fill=DARK)
    d.ellipse(s(16, 16, 28, 28), fill=DARK)
    d.ellipse(s(20, 20, 24, 24), fill=WHITE)


def g_printer(d, c):
    d.rectangle(s(9, 3, 23, 12), fill=WHITE, outline=c, width=2 * SCALE)
    d.rounded_rectangle(s(3, 11, 29, 23), radius=2 * SCALE, fill=c)
    d.rectangle(s(9, 19, 23, 29), fill=WHITE, outline=c, width=2 * SCALE)
    d.ellipse(s(24, 14, 27, 17), fill=GREEN)


def g_pdf(d, c):
    g_document(d, c)
    d.rectangle(s(3, 17, 23, 26), fill=RED)
    f = font(7 * SCALE)
    d.text(s(5, 17), "PDF", font=f, fill=WHITE)


def g_compare_clear(d, c):
    g_cross(d, c)


THEME_ICONS.update({
    "menu/exit": (g_door_exit, DARK),
    "menu/help": (g_circle_letter("?"), BLUE),
    "menu/info": (g_circle_letter("i"), BLUE),
    "menu/change": (g_brush, DARK),
    "menu/automatic": (g_wand, ORANGE),
    "menu/commit_register": (g_ledger_check, BLUE),
    "menu/del_compare": (g_compare_clear, RED),
    "menu/etc_compare": (g_dots, DARK),
    "menu/edit_add": (g_plus, GREEN),
    "menu/list_paste": (g_clipboard, ORANGE),
    "menu/show_aliases": (g_label_text("@"), DARK),
    "menu/show_names_and_aliases": (g_label_text("A@"), DARK),
    "menu/reportFitToPageWidth": (g_fit_width, BLUE),
    "menu/reportScalingByWidth": (g_scale_width, BLUE),
    "menu/reportPortraitOrientation": (g_page(8, 3, 24, 29), BLUE),
    "menu/reportLandscapeOrientation": (g_page(3, 8, 29, 24), BLUE),
    "menu/reportToFirstPage": (g_edge_step(False, True), DARK),
    "menu/reportPrevious": (g_edge_step(False, False), DARK),
    "menu/reportNext": (g_edge_step(True, False), DARK),
    "menu/reportBackToLast": (g_edge_step(True, True), DARK),
    "menu/reportOnePage": (g_page(9, 3, 23, 29), DARK),
    "menu/reportMultiplePages": (g_pages([(2, 5, 15, 27), (17, 5, 30, 27)]), DARK),
    "menu/reportAllPages": (g_pages([(2, 2, 14, 14), (18, 2, 30, 14), (2, 18, 14, 30), (18, 18, 30, 30)]), DARK),
    "menu/reportPageOptions": (g_page_gear, BLUE),
    "menu/reportExecutorPrint": (g_printer, DARK),
    "menu/reportExportPdfPanel": (g_pdf, DARK),
    "menu/reportRefresh": (g_refresh, GREEN),
    "menu/reportZoomIn": (g_zoom("+"), DARK),
    "menu/reportZoomOut": (g_zoom("-"), DARK),
})
# The preview's tool bar disables its page steps at either end.
VARIANTS += [name for name in THEME_ICONS if name.startswith("menu/report")]


# The picture of an element that has none of its own (menu entries, tiles,
# empty image fields): a plain tile in the theme's quiet blues, a form's
# title bar and two lines on it, that reads as "an item" beside the
# pictured ones and not as a picture that failed to load.
def g_default_image(d, c):
    d.rounded_rectangle(s(3, 3, 29, 29), radius=5 * SCALE, fill=(236, 241, 247, 255), outline=c, width=2 * SCALE)
    d.rounded_rectangle(s(7, 7, 25, 12), radius=1 * SCALE, fill=(156, 195, 238, 255))
    d.line(s(8, 17, 24, 17), fill=GREY, width=2 * SCALE)
    d.line(s(8, 22, 19, 22), fill=GREY, width=2 * SCALE)


def main():
    img, d = canvas(32)
    g_default_image(d, (120, 150, 185, 255))
    save_png(finish(img, 64), os.path.join(THEME, "default_image.png"))
    for name, (glyph, colour) in sorted(PANEL_TILES.items()):
        img, d = canvas(32)
        glyph(d, colour)
        save_png(finish(img, 64), os.path.join(THEME, name + ".png"))
    for name, (glyph, colour) in sorted(THEME_ICONS.items()):
        img = icon(glyph, colour)
        save_png(img, os.path.join(THEME, name + ".png"))
        if name in VARIANTS:
            save_png(disabled(img), os.path.join(THEME, name + "-disabled.png"))
            save_png(selected(img), os.path.join(THEME, name + "-selected.png"))
    save_png(icon(g_logo, DARK, 64), os.path.join(THEME, "apps", "logo.png"))
    # Slider parts of the number fields: white and blue, 18 pixels high.
    for kind in ("start", "step", "end"):
        for colour_name, colour in (("white", WHITE), ("blue", BLUE)):
            img = icon(g_slider_end(kind), colour)
            save_png(img.resize((18 if kind != "step" else 10, 18), Image.LANCZOS),
                     os.path.join(THEME, "editor", "fieldEditSlider", "%s_%s.png" % (kind, colour_name)))
    # Tree rows with a commit state.
    save_png(icon(g_document, GREEN), os.path.join(THEME, "tree", "folder_file-commited.png"))
    save_png(icon(g_document, GREY), os.path.join(THEME, "tree", "folder_file-uncommited.png"))
    # Rows marked for deletion: the row's icon with a small red cross.
    for name, (glyph, colour) in (("folder_file", (g_document, DARK)),
                                  ("folder_file-commited", (g_document, GREEN)),
                                  ("folder_file-uncommited", (g_document, GREY)),
                                  ("folder_closed", (g_folder(False), ORANGE))):
        img = icon(glyph, colour)
        mark = icon(g_cross, RED).resize((16, 16), Image.LANCZOS)
        img.alpha_composite(mark, (16, 16))
        save_png(img, os.path.join(THEME, "tree", name + "-deleted.png"))

    for kind, colour in sorted(MESSAGE_ICONS.items()):
        save_png(icon(g_message_type(kind), colour, 48), os.path.join(THEME, "message", kind + ".png"))

    save_gif(circul(), os.path.join(THEME, "circul.gif"), 40)
    save_gif(splash(), os.path.join(THEME, "splash.gif"), 40)
    save_gif(main_progress(), os.path.join(THEME, "waitDialogProgressBar.gif"), 40)
    save_gif(detailed_track(), os.path.join(THEME, "waitDialogDetailedProgressBar1.gif"), 40)
    save_gif(detailed_progress(), os.path.join(THEME, "waitDialogDetailedProgressBar2.gif"), 40)

    names = []
    for name, (glyph, colour) in sorted(RESOURCE_ICONS.items()):
        save_png(icon(glyph, colour), os.path.join(RESOURCE, "icons", name + ".png"))
        names.append(name)
    with open(os.path.join(RESOURCE, "icons.qrc"), "w", encoding="utf-8") as qrc:
        qrc.write("<!DOCTYPE RCC>\n<RCC version=\"1.0\">\n<qresource prefix=\"/icons\">\n")
        for name in names:
            qrc.write("    <file>icons/%s.png</file>\n" % name)
        qrc.write("</qresource>\n</RCC>\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
