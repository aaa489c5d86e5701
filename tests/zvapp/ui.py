#!/usr/bin/python3
"""The road tests' hands and eyes: finds what the program shows through the
accessibility bus (at-spi) by role and name, presses it through its action,
reads its texts and states, and waits for a state with a deadline.

    ui.py <command> [options] [arguments]

Every command that looks for something waits for it up to its deadline
(-t, seconds; 20 by default) and ends with status 1 and a line saying what
was not found (and what was there instead) when the deadline passes. The
program is found by its name on the bus (ZV_UI_APP, "zvapp" by default);
of two programs of that name running at once, ZV_UI_PID (a process id)
picks the one to look at.

A deadline is never shorter than ZV_ROAD_WAIT seconds (the road's own
deadline, road_lib.sh sets it): a loaded machine takes seconds for a window
or a list an idle one shows at once, and a wait that ends when its state
comes costs a passing road nothing. A look for what may rightly not come
(a box that must not show, one of two outcomes) gives its time with -p
SECONDS instead: that one is kept as given.

Where to look:
  -w PATTERN   only under the top-level windows whose name (title) matches
               the regular expression PATTERN (search, not full match);
               without it, every window of the program
  -r ROLE      only elements of this role ("push button", "menu item",
               "text", "check box", "table cell", "page tab", ...)
  -i N         the N-th match (from 0) in the order of the tree; -1 the
               last (of several windows with one title: the newest)
  -t SECONDS   the deadline of the wait (raised to ZV_ROAD_WAIT)
  -p SECONDS   a probe: looks this long and no longer
  NAME         the element's accessible name: the exact text, or a regular
               expression when it starts with "~" (search, not full match)

Commands:
  windows                       the program's top-level windows, one a line
  wait-window PATTERN           waits for a showing window; prints its name
  wait-gone PATTERN             waits until no showing window matches
  close PATTERN                 closes the matching windows as their close
                                button would, and waits until they are gone
  find NAME                     waits for the element; prints role and name
  press NAME                    waits until it is showing and enabled, then
                                clicks it where it is shown
  press-by-focus KEYS NAME      sends the keys ("shift+Tab") and presses
                                NAME beside the element they focused (the
                                buttons of an editor open in a table cell,
                                which the table does not publish)
  act NAME                      does the element's accessible action (only
                                for what opens no modal window: the action
                                runs inside the bus's call)
  click NAME [--double]         a real click of the mouse at the middle of
                                the element (for what has no action)
  focus NAME                    gives it the keyboard focus (for typing)
  text NAME                     prints its text (the text of a field, else
                                its name)
  set-text NAME TEXT            replaces the text of an editable field
  entry NAME [--field N] [--chars N] [--focused]
                                waits until the field (of a frame, its N-th
                                editable field, from 0) holds N characters
                                and/or has the keyboard focus: a password
                                entry's length is on the bus, its text not
  state NAME STATE              waits until the element has STATE
                                ("enabled", "checked", "focused", "selected",
                                "showing", ...); "!STATE" waits until not
  set-value NAME VALUE          sets the value of a slider or scroll bar
                                ("max" its maximum, "min" its minimum)
  gone NAME                     waits until no showing element matches
  close-boxes [--no] [--most N] answers the open message boxes (titled
                                "Ошибка", "Внимание", "Информация", "Вопрос",
                                "Подтверждение"; -w another pattern) with
                                "ОК"/"Да", or with --no "Нет"/"Отмена";
                                prints each box's title and text
  menu ITEM [ITEM...]           the menu bar's path, each step clicked in
                                turn: "Справочники" "Склады" (-i N: the
                                N-th item of that name in the last menu)
  menu-items BAR                the names of a bar menu's items, one a line
  page-texts                    the names of the web pages' elements, one a
                                line (the road exports
                                QTWEBENGINE_ENABLE_LINUX_ACCESSIBILITY=1)
  links                         the pages' links: name TAB x TAB y (middle)
  selected [NAME]               the cells of the table's selected rows
  checked                       the table cells with their check marks:
                                name TAB 1 (ticked) or 0
  place NAME                    prints the element's place: x y width height
                                (for a click computed inside a canvas)
  cell-place ROW COL [NAME]     the same for a table cell (scrolled to)
  cells [-r ROLE] [NAME]        the rows of the table (the first, or NAME),
                                cells joined by TAB, one row a line
                                (--rows N: at most N rows; default 200)
  cell ROW COL [NAME]           the text of a table cell
  click-cell ROW COL [NAME] [--double]
                                a real click on a table cell (scrolled to)
  select-row ROW [NAME]         makes ROW the selected row of the table
  row-count [NAME]              the table's row count
  dump [-d DEPTH]               the tree, for finding names
"""

import argparse
import os
import re
import subprocess
import sys
import time

import pyatspi
from gi.repository import GLib

APP = os.environ.get("ZV_UI_APP", "zvapp")
PID = os.environ.get("ZV_UI_PID", "")
# Tables and lists publish a child a cell: walking them is only for the
# table commands, never for a search of the window.
CELL_PARENTS = {"table", "tree table", "tree", "list", "list box"}
MAX_CHILDREN = 400


class NotFound(Exception):
    pass


def role_of(acc):
    try:
        return acc.getRoleName()
    except Exception:
        return ""


def name_of(acc):
    try:
        return acc.name or ""
    except Exception:
        return ""


def states_of(acc):
    try:
        return acc.getState()
    except Exception:
        return None


def has_state(acc, state):
    s = states_of(acc)
    return s is not None and s.contains(state)


def children(acc):
    try:
        n = min(acc.childCount, MAX_CHILDREN)
    except Exception:
        return []
    out = []
    for i in range(n):
        try:
            c = acc.getChildAtIndex(i)
        except Exception:
            c = None
        if c is not None:
            out.append(c)
    return out


def application():
    desktop = pyatspi.Registry.getDesktop(0)
    for app in children(desktop):
        if name_of(app) != APP:
            continue
        if PID:
            try:
                if str(app.get_process_id()) != PID:
                    continue
            except Exception:
                continue
        return app
    return None


def showing(acc):
    return has_state(acc, pyatspi.STATE_SHOWING) or has_state(acc, pyatspi.STATE_VISIBLE)


def top_windows(pattern=None, only_showing=True):
    app = application()
    if app is None:
        return []
    out = []
    for w in children(app):
        if only_showing and not showing(w):
            continue
        if pattern is not None and not re.search(pattern, name_of(w)):
            continue
        out.append(w)
    return out


def name_matches(spec, name):
    if spec is None:
        return True
    if spec.startswith("~"):
        return re.search(spec[1:], name) is not None
    return name == spec


STATE_NAMES = {
    "enabled": pyatspi.STATE_ENABLED, "sensitive": pyatspi.STATE_SENSITIVE,
    "checked": pyatspi.STATE_CHECKED, "focused": pyatspi.STATE_FOCUSED,
    "selected": pyatspi.STATE_SELECTED, "showing": pyatspi.STATE_SHOWING,
    "visible": pyatspi.STATE_VISIBLE, "editable": pyatspi.STATE_EDITABLE,
    "active": pyatspi.STATE_ACTIVE, "expanded": pyatspi.STATE_EXPANDED,
    "pressed": pyatspi.STATE_PRESSED, "focusable": pyatspi.STATE_FOCUSABLE,
}


def walk(root, into_cells=False, hidden=False):
    """The elements under root, in tree order; hidden ones only when asked
    (a closed menu's items are not showing but can be pressed)."""
    stack = [root]
    while stack:
        acc = stack.pop()
        yield acc
        if not into_cells and role_of(acc) in CELL_PARENTS and acc is not root:
            continue
        kids = children(acc)
        if not hidden:
            kids = [k for k in kids if showing(k) or role_of(k) in ("menu", "popup menu", "menu item")]
        stack.extend(reversed(kids))


def search(args, name, roles=None, into_cells=False, hidden=False):
    roles = roles if roles is not None else ([args.role] if args.role else None)
    found = []
    for w in top_windows(args.window):
        for acc in walk(w, into_cells=into_cells, hidden=hidden):
            if roles and role_of(acc) not in roles:
                continue
            if name is not None and not name_matches(name, name_of(acc)):
                continue
            found.append(acc)
    return found


def describe_near(args):
    """What was there instead: the named elements of the windows looked in."""
    lines = []
    wins = top_windows(args.window)
    if not wins:
        return "no showing window%s; windows: %s" % (
            " matching %r" % args.window if args.window else "",
            ", ".join(repr(name_of(w)) for w in top_windows()) or "none")
    for w in wins:
        names = []
        for acc in walk(w):
            n = name_of(acc)
            if n:
                names.append("%s %r" % (role_of(acc), n))
            if len(names) >= 60:
                names.append("...")
                break
        lines.append("window %r: %s" % (name_of(w), "; ".join(names)))
    return "\n".join(lines)


def wait_for(what, probe, args):
    deadline = time.monotonic() + args.timeout
    while True:
        try:
            result = probe()
        except Exception:
            result = None
        if result:
            return result
        if time.monotonic() >= deadline:
            raise NotFound("%s not found within %gs\n%s" % (what, args.timeout, describe_near(args)))
        time.sleep(0.15)


def label(args, name):
    parts = []
    if args.role:
        parts.append(args.role)
    parts.append(repr(name) if name is not None else "element")
    if args.window:
        parts.append("in window %r" % args.window)
    return " ".join(parts)


def pick(found, args):
    """The -i-th match; -1 is the last (of windows: the newest)."""
    if -len(found) <= args.index < len(found):
        return found[args.index]
    return None


def find_one(args, name, usable=False, hidden=False):
    def probe():
        found = search(args, name, hidden=hidden)
        if usable:
            found = [a for a in found if has_state(a, pyatspi.STATE_ENABLED) or has_state(a, pyatspi.STATE_SENSITIVE)]
        return pick(found, args)
    return wait_for(label(args, name), probe, args)


def do_action(acc):
    try:
        action = acc.queryAction()
    except NotImplementedError:
        action = None
    if action is not None and action.nActions > 0:
        names = [action.getName(i) for i in range(action.nActions)]
        for wanted in ("press", "Press", "click", "Click", "toggle", "Toggle", "activate", "Activate",
                       "showMenu", "ShowMenu", "SetFocus", "setFocus"):
            if wanted in names:
                action.doAction(names.index(wanted))
                return True
        action.doAction(0)
        return True
    return False


def centre(acc):
    comp = acc.queryComponent()
    ext = comp.getExtents(pyatspi.DESKTOP_COORDS)
    if ext.width <= 0 or ext.height <= 0:
        raise NotFound("%s %r has no place on the screen" % (role_of(acc), name_of(acc)))
    return ext.x + ext.width // 2, ext.y + ext.height // 2


def pointer():
    out = subprocess.run(["xdotool", "getmouselocation", "--shell"], capture_output=True, text=True).stdout
    place = dict(line.split("=", 1) for line in out.split() if "=" in line)
    try:
        return int(place.get("X", -1)), int(place.get("Y", -1))
    except ValueError:
        return -1, -1


def real_click(acc, double=False):
    x, y = centre(acc)
    # "--sync" waits for the pointer to move, which it never does when it
    # is already there (a second click on the same element).
    sync = ["--sync"] if pointer() != (x, y) else []
    cmd = ["xdotool", "mousemove"] + sync + [str(x), str(y), "click"]
    if double:
        cmd += ["--repeat", "2", "--delay", "80"]
    cmd.append("1")
    subprocess.run(cmd, check=False)


def text_of(acc):
    try:
        t = acc.queryText()
        return t.getText(0, -1)
    except Exception:
        return name_of(acc)


def find_table(args, name):
    roles = [args.role] if args.role else ["table", "tree table", "tree", "list"]

    def probe():
        return pick(search(args, name, roles=roles), args)
    return wait_for("table %s" % label(args, name), probe, args)


def table_cell(table, row, col):
    t = table.queryTable()
    if row >= t.nRows or col >= t.nColumns:
        raise NotFound("cell %d,%d outside the table's %d rows and %d columns" % (row, col, t.nRows, t.nColumns))
    return t.getAccessibleAt(row, col)


def cmd_windows(args):
    for w in top_windows(None, only_showing=not args.all):
        print(name_of(w))


def cmd_wait_window(args):
    w = wait_for("window %r" % args.pattern, lambda: pick(top_windows(args.pattern), args), args)
    print(name_of(w))


def cmd_wait_gone(args):
    wait_for("no window %r" % args.pattern, lambda: not top_windows(args.pattern), args)


def cmd_find(args):
    acc = find_one(args, args.name)
    print("%s\t%s" % (role_of(acc), name_of(acc)))


def has_place(acc):
    try:
        ext = acc.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        return ext.width > 0 and ext.height > 0
    except Exception:
        return False


def press(acc):
    """A press as the user makes it: a click of the mouse on the element
    found. (Its accessible action would run inside the bus's call, and a
    modal window the press opens would then hold the bus until it closes.)"""
    if has_place(acc):
        activate_window(acc, always_raise=True)
        real_click(acc)
    elif not do_action(acc):
        raise NotFound("%s %r can be neither clicked nor pressed" % (role_of(acc), name_of(acc)))


def cmd_press(args):
    def probe():
        usable = [acc for acc in search(args, args.name)
                  if (has_state(acc, pyatspi.STATE_ENABLED) or has_state(acc, pyatspi.STATE_SENSITIVE))
                  and has_state(acc, pyatspi.STATE_SHOWING) and has_place(acc)]
        return pick(usable, args)
    press(wait_for("%s (showing and enabled)" % label(args, args.name), probe, args))


def cmd_press_by_focus(args):
    """The keys go (xdotool), and the element NAME beside the one they gave
    the keyboard focus is pressed: under that element's parent, or the
    parent's parent. An editor a table opens in place in a cell is no child
    of the table on the bus (the table's children are its cells): the
    focus event is what names it, and its buttons are its siblings."""
    focused = []

    def on_focus(event):
        try:
            if event.detail1 == 1 and event.source is not None:
                focused.append(event.source)
        except Exception:
            pass
    pyatspi.Registry.registerEventListener(on_focus, "object:state-changed:focused")
    try:
        # The program sends focus events once the registry has told it of a
        # listener: a call to it after the registration comes behind that
        # news, so the keys go once it is answered.
        wait_for("the program on the bus", lambda: children(application()) or None, args)
        subprocess.run(["xdotool", "key"] + args.keys.split(), check=False)
        context = GLib.MainContext.default()

        def probe():
            while context.pending():
                context.iteration(False)
            for acc in reversed(focused):
                try:
                    from_app = acc.getApplication()
                except Exception:
                    from_app = None
                app = application()
                if app is None or from_app is None or name_of(from_app) != name_of(app):
                    continue
                holder = acc
                for _ in range(2):
                    try:
                        holder = holder.parent
                    except Exception:
                        holder = None
                    if holder is None:
                        break
                    for near in walk(holder):
                        if near is acc or (args.role and role_of(near) != args.role):
                            continue
                        if name_matches(args.name, name_of(near)) and has_place(near) \
                                and (has_state(near, pyatspi.STATE_ENABLED) or has_state(near, pyatspi.STATE_SENSITIVE)):
                            return near
            return None
        near = wait_for("%s beside the element the keys %r gave the focus" % (label(args, args.name), args.keys),
                        probe, args)
    finally:
        pyatspi.Registry.deregisterEventListener(on_focus, "object:state-changed:focused")
    activate_window(near, always_raise=True)
    real_click(near)


def cmd_act(args):
    acc = find_one(args, args.name, usable=True)
    if not do_action(acc):
        raise NotFound("%s %r has no action" % (role_of(acc), name_of(acc)))


def cmd_click(args):
    acc = find_one(args, args.name)
    activate_window(acc, always_raise=True)
    real_click(acc, args.double)


EDIT_ROLES = ("text", "password text", "entry", "spin button", "editbar", "paragraph", "combo box")


def top_window_of(acc):
    node = acc
    for _ in range(60):
        try:
            parent = node.parent
        except Exception:
            return None
        if parent is None or role_of(parent) == "application":
            return node
        node = parent
    return None


def x_window_of(win, ids):
    """The X window of an accessible window among those of its title: two
    windows of one title (a list opened twice) are told apart by their
    place and size; where that does not tell, the newest is taken."""
    if len(ids) <= 1:
        return ids
    try:
        ext = win.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    except Exception:
        return ids[-1:]
    same = []
    for wid in ids:
        out = subprocess.run(["xdotool", "getwindowgeometry", "--shell", wid],
                             capture_output=True, text=True).stdout
        geo = dict(line.split("=", 1) for line in out.split() if "=" in line)
        try:
            if (int(geo["X"]), int(geo["Y"]), int(geo["WIDTH"]), int(geo["HEIGHT"])) == \
                    (ext.x, ext.y, ext.width, ext.height):
                same.append(wid)
        except (KeyError, ValueError):
            continue
    return (same or ids)[-1:]


def x_windows_named(pattern):
    """The visible X windows whose title matches, of the program ZV_UI_PID
    names when it is set (another program's window of that title is not
    one of them)."""
    ids = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", pattern],
                         capture_output=True, text=True).stdout.split()
    if PID:
        own = set(subprocess.run(["xdotool", "search", "--pid", PID],
                                 capture_output=True, text=True).stdout.split())
        ids = [w for w in ids if w in own]
    return ids


def activate_window(acc, always_raise=False):
    """Makes the element's window the one on top that takes the keys: the
    road's screen has no window manager, so the window is raised and given
    the input focus by its title."""
    win = top_window_of(acc)
    if win is None or role_of(win) in ("popup menu", "menu"):
        return
    if has_state(win, pyatspi.STATE_ACTIVE) and not always_raise:
        return
    title = name_of(win)
    if not title:
        return
    ids = x_windows_named("^%s$" % re.escape(title))
    for wid in x_window_of(win, ids):
        subprocess.run(["xdotool", "windowraise", wid], capture_output=True)
        if has_state(win, pyatspi.STATE_ACTIVE):
            continue
        if subprocess.run(["xdotool", "windowactivate", "--sync", wid], capture_output=True).returncode != 0:
            subprocess.run(["xdotool", "windowfocus", "--sync", wid], capture_output=True)


def focus_target(acc):
    """The element itself when it takes the focus, else the first field
    inside it (a form's field is a frame named after it around its editor)."""
    if has_state(acc, pyatspi.STATE_FOCUSABLE) and role_of(acc) not in ("frame", "panel", "filler"):
        return acc
    inner = [a for a in walk(acc) if a is not acc and has_state(a, pyatspi.STATE_FOCUSABLE)]
    for wanted in EDIT_ROLES:
        for a in inner:
            if role_of(a) == wanted:
                return a
    return inner[0] if inner else acc


def give_focus(acc):
    activate_window(acc)
    try:
        if acc.queryComponent().grabFocus():
            return
    except Exception:
        pass
    try:
        action = acc.queryAction()
        names = [action.getName(i) for i in range(action.nActions)]
        for wanted in ("SetFocus", "setFocus"):
            if wanted in names:
                action.doAction(names.index(wanted))
                return
    except Exception:
        pass


def cmd_focus(args):
    acc = focus_target(find_one(args, args.name))
    give_focus(acc)
    wait_for("focus on %s" % label(args, args.name), lambda: has_state(acc, pyatspi.STATE_FOCUSED) or
             any(has_state(a, pyatspi.STATE_FOCUSED) for a in walk(acc)), args)


def cmd_text(args):
    acc = find_one(args, args.name)
    if role_of(acc) in ("frame", "panel", "filler"):
        acc = focus_target(acc)
    print(text_of(acc))


def editable(acc):
    try:
        acc.queryEditableText()
        return True
    except Exception:
        return False


def cmd_set_text(args):
    # A label and its field may share the name ("Имя файла:"): the field.
    def probe():
        found = [focus_target(a) for a in search(args, args.name)]
        return pick([a for a in found if editable(a)], args)
    acc = wait_for("editable %s" % label(args, args.name), probe, args)
    e = acc.queryEditableText()
    e.setTextContents(args.text)
    wait_for("text %r in %s" % (args.text, label(args, args.name)), lambda: text_of(acc) == args.text, args)


def editable_fields(acc):
    """The editable fields under an element, in the order of the tree (the
    element itself when it is one)."""
    return [a for a in walk(acc) if role_of(a) in EDIT_ROLES and editable(a)]


def char_count(acc):
    try:
        return acc.queryText().characterCount
    except Exception:
        return -1


def cmd_entry(args):
    """Waits until the field holds --chars characters and/or has the focus.
    Keys typed pass the accessibility bus's key listeners before the field
    gets them, a click does not: a road waits here before it clicks on."""
    seen = []

    def probe():
        seen.clear()
        for acc in search(args, args.name):
            # Without --field: the field `focus` gives the keys to.
            fields = [focus_target(acc)] if args.field is None else editable_fields(acc)
            if not -len(fields) <= (args.field or 0) < len(fields):
                continue
            field = fields[args.field or 0]
            count, focused = char_count(field), has_state(field, pyatspi.STATE_FOCUSED)
            seen.append("%s of %d characters%s" % (role_of(field), count, ", focused" if focused else ""))
            if (args.chars is None or count == args.chars) and (not args.focused or focused):
                return field
        return None
    want = []
    if args.chars is not None:
        want.append("%d characters" % args.chars)
    if args.focused:
        want.append("the focus")
    what = "%s%s with %s" % (label(args, args.name), "" if args.field is None else " field %d" % args.field,
                             " and ".join(want) or "a field")
    try:
        wait_for(what, probe, args)
    except NotFound as e:
        raise NotFound("%s\nseen: %s" % (e, "; ".join(seen) or "no such field"))


def cmd_state(args):
    negate = args.state.startswith("!")
    st = STATE_NAMES[args.state.lstrip("!")]

    def probe():
        for acc in search(args, args.name, hidden=True):
            if has_state(acc, st) != negate:
                return acc
        return None
    wait_for("%s %s%s" % (label(args, args.name), "not " if negate else "", args.state.lstrip("!")), probe, args)


BOX_TITLES = r"^(Ошибка|Внимание|Информация|Вопрос|Подтверждение|Предупреждение)$"
# "Продолжить": the question after a file was written ("Показать файл",
# "Открыть файл", "Продолжить"), answered by doing nothing.
ACCEPT = ("ОК", "OK", "Ok", "Да", "Yes", "Закрыть", "Close", "Продолжить")
REFUSE = ("Нет", "No", "Отмена", "Cancel", "Закрыть", "Close", "ОК", "OK", "Ok", "Продолжить")


def cmd_close_boxes(args):
    """Answers the message boxes that are open, newest first: the accepting
    button ("ОК", "Да"), or with --no the refusing one ("Нет", "Отмена");
    at most --most boxes. Prints each box's title and text."""
    order = REFUSE if args.no else ACCEPT
    for _ in range(args.most):
        boxes = top_windows(args.window or BOX_TITLES)
        if not boxes:
            return
        box = boxes[-1]
        buttons = [a for a in walk(box) if role_of(a) == "push button" and showing(a)]
        texts = [text_of(a) for a in walk(box) if role_of(a) == "label" and name_of(a)]
        chosen = None
        for wanted in order:
            # A button counting down to its answer reads "Да (10)".
            chosen = next((b for b in buttons if name_of(b) == wanted
                           or name_of(b).startswith(wanted + " (")), None)
            if chosen is not None:
                break
        if chosen is None and args.no:
            # "Не открывать", "Не сохранять": the refusing one of a question.
            chosen = next((b for b in buttons if name_of(b).startswith("Не ")), None)
        if chosen is None and buttons:
            chosen = buttons[0]
        print("%s\t%s" % (name_of(box), " ".join(texts)))
        if chosen is None:
            raise NotFound("box %r has no button" % name_of(box))
        press(chosen)
        wait_for("box %r closed" % name_of(box), lambda: not showing(box), args)


def cmd_set_value(args):
    acc = find_one(args, args.name)
    try:
        value = acc.queryValue()
    except Exception:
        raise NotFound("%s %r has no value" % (role_of(acc), name_of(acc)))
    wanted = {"max": value.maximumValue, "min": value.minimumValue}.get(args.value)
    target = float(args.value) if wanted is None else wanted
    value.currentValue = target
    wait_for("value %s of %s" % (args.value, label(args, args.name)),
             lambda: abs(value.currentValue - target) < 0.5, args)


def cmd_gone(args):
    wait_for("%s gone" % label(args, args.name), lambda: not search(args, args.name), args)


def main_menu_bar(args):
    def probe():
        for w in top_windows(args.window):
            for acc in walk(w):
                if role_of(acc) == "menu bar":
                    return acc
        return None
    return wait_for("menu bar" + (" in window %r" % args.window if args.window else ""), probe, args)


def menu_children(item):
    """The items of a menu element: a bar item's menu, or a menu's items."""
    out = []
    for c in children(item):
        if role_of(c) in ("menu", "popup menu"):
            out.extend(children(c))
        else:
            out.append(c)
    return out


def cmd_menu(args):
    """Each step clicked where it is shown: the bar's title opens its menu,
    the item is clicked once the menu shows it."""
    bar = main_menu_bar(args)
    parent = bar
    path = []
    for depth, step in enumerate(args.items):
        path.append(step)
        nth = args.index if depth == len(args.items) - 1 else 0

        def probe(parent=parent, step=step, nth=nth):
            level = children(parent) if parent is bar else menu_children(parent)
            hits = [a for a in level if name_matches(step, name_of(a))]
            if len(hits) <= nth:
                return None
            acc = hits[nth]
            if not (has_state(acc, pyatspi.STATE_ENABLED) or has_state(acc, pyatspi.STATE_SENSITIVE)):
                return None
            if not has_state(acc, pyatspi.STATE_SHOWING) or not has_place(acc):
                return None
            return acc
        acc = wait_for("menu element %r shown and enabled (path %s)" % (step, " → ".join(path)), probe, args)
        if parent is bar:
            activate_window(acc, always_raise=True)
        real_click(acc)
        parent = acc


def cmd_menu_items(args):
    bar = main_menu_bar(args)
    for acc in children(bar):
        if name_matches(args.bar, name_of(acc)):
            for c in menu_children(acc):
                if role_of(c) != "separator":
                    print(name_of(c))
            return
    raise NotFound("no bar menu %r" % args.bar)


def cmd_place(args):
    """Prints the element's place on the screen: x y width height."""
    acc = find_one(args, args.name)
    ext = acc.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    print("%d %d %d %d" % (ext.x, ext.y, ext.width, ext.height))


def cmd_cell_place(args):
    table = find_table(args, args.name)
    cell = table_cell(table, args.row, args.col)
    try:
        cell.queryComponent().scrollTo(pyatspi.SCROLL_ANYWHERE)
    except Exception:
        pass
    ext = cell.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    print("%d %d %d %d" % (ext.x, ext.y, ext.width, ext.height))


def send_close_request(window_ids):
    """The close request of the window protocol (WM_DELETE_WINDOW), as a
    title bar's close button sends it: the program answers it like the
    user's close. (Destroying the X window instead leaves the program
    believing the window is shown.)"""
    import ctypes
    x = ctypes.cdll.LoadLibrary("libX11.so.6")
    x.XOpenDisplay.restype = ctypes.c_void_p
    x.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x.XInternAtom.restype = ctypes.c_ulong
    x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
    x.XFlush.argtypes = [ctypes.c_void_p]
    x.XCloseDisplay.argtypes = [ctypes.c_void_p]

    class ClientMessage(ctypes.Structure):
        _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                    ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                    ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]

    class Event(ctypes.Union):
        _fields_ = [("xclient", ClientMessage), ("pad", ctypes.c_long * 24)]
    display = x.XOpenDisplay(None)
    if not display:
        raise NotFound("no X display to send the close request to")
    protocols = x.XInternAtom(display, b"WM_PROTOCOLS", 0)
    delete = x.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
    for wid in window_ids:
        ev = Event()
        ev.xclient.type = 33  # ClientMessage
        ev.xclient.window = int(wid)
        ev.xclient.message_type = protocols
        ev.xclient.format = 32
        ev.xclient.data[0] = delete
        x.XSendEvent(display, int(wid), 0, 0, ctypes.byref(ev))
    x.XFlush(display)
    x.XCloseDisplay(display)


def cmd_close(args):
    """Closes the showing windows whose title matches, as their close
    button would, and waits until they are gone."""
    ids = x_windows_named(args.pattern)
    if ids:
        send_close_request(ids)
    wait_for("windows %r closed" % args.pattern, lambda: not top_windows(args.pattern), args)


def page_documents(args):
    """The web pages of the windows looked in (Qt WebEngine publishes a
    page on the bus when QTWEBENGINE_ENABLE_LINUX_ACCESSIBILITY is set)."""
    for w in top_windows(args.window):
        for a in walk(w, hidden=True):
            if role_of(a) == "document web":
                yield a


def cmd_page_texts(args):
    """The names of a page's elements, one a line."""
    for doc in page_documents(args):
        for a in walk(doc, into_cells=True, hidden=True):
            if a is not doc and name_of(a):
                print(name_of(a))


def cmd_links(args):
    """The links of the pages: "name<TAB>x<TAB>y", x and y the link's middle."""
    for doc in page_documents(args):
        for a in walk(doc, into_cells=True, hidden=True):
            if role_of(a) == "link" and has_place(a):
                ext = a.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
                print("%s\t%d\t%d" % (name_of(a), ext.x + ext.width // 2, ext.y + ext.height // 2))


def cmd_selected(args):
    """The cells of the table's selected rows, joined by TAB."""
    t = find_table(args, args.name).queryTable()
    for r in t.getSelectedRows():
        print("\t".join(text_of(t.getAccessibleAt(r, c)) for c in range(t.nColumns)))


def cmd_checked(args):
    """The cells of the windows' tables and trees with their check marks:
    "name<TAB>1" for a ticked cell, "name<TAB>0" for the others."""
    for w in top_windows(args.window):
        for a in walk(w, into_cells=True):
            if role_of(a) == "table cell":
                print("%s\t%d" % (name_of(a), 1 if has_state(a, pyatspi.STATE_CHECKED) else 0))


def cmd_cells(args):
    table = find_table(args, args.name)
    t = table.queryTable()
    for r in range(min(t.nRows, args.rows)):
        cells = []
        for c in range(t.nColumns):
            cell = t.getAccessibleAt(r, c)
            cells.append(text_of(cell) if cell is not None else "")
        print("\t".join(cells))


def cmd_cell(args):
    table = find_table(args, args.name)
    print(text_of(table_cell(table, args.row, args.col)))


def cmd_click_cell(args):
    table = find_table(args, args.name)
    cell = table_cell(table, args.row, args.col)
    try:
        cell.queryComponent().scrollTo(pyatspi.SCROLL_ANYWHERE)
    except Exception:
        pass
    activate_window(table, always_raise=True)
    real_click(cell, args.double)
    if args.double:
        # A double click opens an editor or a window: its road waits for that.
        return
    # The keys a road sends next go where the click put them: it ends once
    # the cell is the table's current one and the table (or an editor it
    # opened in place) has the focus.
    wait_for("cell %d,%d current in the focused %s" % (args.row, args.col, label(args, args.name)),
             lambda: clicked_cell_taken(table, args.row, args.col), args)


def clicked_cell_taken(table, row, col):
    cell = table.queryTable().getAccessibleAt(row, col)
    # A cell is "focused" when it is the view's current one. Qt's table
    # accessible reports no focus of its own, so the keys' target is known
    # by the window: the table's window is the active one (or an editor
    # opened in place has the focus).
    if cell is None or not has_state(cell, pyatspi.STATE_FOCUSED):
        return False
    if has_state(table, pyatspi.STATE_FOCUSED):
        return True
    if any(has_state(a, pyatspi.STATE_FOCUSED) for a in children(table)
           if role_of(a) not in ("table cell", "column header", "row header",
                                 "table column header", "table row header")):
        return True
    win = top_window_of(table)
    return win is not None and has_state(win, pyatspi.STATE_ACTIVE)


def cmd_select_row(args):
    table = find_table(args, args.name)
    t = table.queryTable()
    if args.row >= t.nRows:
        raise NotFound("row %d outside the table's %d rows" % (args.row, t.nRows))
    t.addRowSelection(args.row)
    wait_for("row %d selected" % args.row, lambda: t.isRowSelected(args.row), args)


def cmd_row_count(args):
    print(find_table(args, args.name).queryTable().nRows)


def cmd_dump(args):
    wins = top_windows(args.window, only_showing=not args.all)

    def rec(acc, depth, indent):
        st = states_of(acc)
        flags = []
        if st is not None:
            for key in ("enabled", "focused", "checked", "selected", "showing"):
                if st.contains(STATE_NAMES[key]):
                    flags.append(key)
        print("%s%s %r [%s]" % ("  " * indent, role_of(acc), name_of(acc), ",".join(flags)))
        if depth == 0 or role_of(acc) in CELL_PARENTS:
            return
        for c in children(acc):
            rec(c, depth - 1, indent + 1)
    for w in wins:
        rec(w, args.depth, 0)


def main():
    p = argparse.ArgumentParser(prog="ui.py", description=__doc__,
                                formatter_class=argparse.RawDescriptionHelpFormatter)
    sub = p.add_subparsers(dest="command", required=True)

    def add(name, fn, *positional, **extra):
        s = sub.add_parser(name)
        s.add_argument("-w", "--window")
        s.add_argument("-r", "--role")
        s.add_argument("-i", "--index", type=int, default=0)
        s.add_argument("-t", "--timeout", type=float, default=float(os.environ.get("ZV_UI_TIMEOUT", "20")))
        s.add_argument("-p", "--probe", type=float)
        for pos in positional:
            if isinstance(pos, tuple):
                s.add_argument(pos[0], **pos[1])
            else:
                s.add_argument(pos)
        for k, v in extra.items():
            s.add_argument(k, **v)
        s.set_defaults(fn=fn)
        return s

    opt = {"nargs": "?"}
    add("windows", cmd_windows, **{"--all": {"action": "store_true"}})
    add("wait-window", cmd_wait_window, "pattern")
    add("wait-gone", cmd_wait_gone, "pattern")
    add("close", cmd_close, "pattern")
    add("find", cmd_find, ("name", opt))
    add("press", cmd_press, "name")
    add("press-by-focus", cmd_press_by_focus, "keys", "name")
    add("act", cmd_act, "name")
    add("click", cmd_click, "name", **{"--double": {"action": "store_true"}})
    add("focus", cmd_focus, "name")
    add("text", cmd_text, "name")
    add("set-text", cmd_set_text, "name", "text")
    add("state", cmd_state, "name", "state")
    add("entry", cmd_entry, "name", **{"--field": {"type": int}, "--chars": {"type": int},
                                       "--focused": {"action": "store_true"}})
    add("gone", cmd_gone, "name")
    add("set-value", cmd_set_value, "name", "value")
    add("close-boxes", cmd_close_boxes, **{"--no": {"action": "store_true"},
                                           "--most": {"type": int, "default": 5}})
    add("menu", cmd_menu, ("items", {"nargs": "+"}))
    add("menu-items", cmd_menu_items, "bar")
    add("place", cmd_place, "name")
    add("page-texts", cmd_page_texts)
    add("checked", cmd_checked)
    add("links", cmd_links)
    add("selected", cmd_selected, ("name", opt))
    add("cell-place", cmd_cell_place, ("row", {"type": int}), ("col", {"type": int}), ("name", opt))
    add("cells", cmd_cells, ("name", opt), **{"--rows": {"type": int, "default": 200}})
    add("cell", cmd_cell, ("row", {"type": int}), ("col", {"type": int}), ("name", opt))
    add("click-cell", cmd_click_cell, ("row", {"type": int}), ("col", {"type": int}), ("name", opt),
        **{"--double": {"action": "store_true"}})
    add("select-row", cmd_select_row, ("row", {"type": int}), ("name", opt))
    add("row-count", cmd_row_count, ("name", opt))
    add("dump", cmd_dump, **{"-d": {"dest": "depth", "type": int, "default": 12},
                             "--all": {"action": "store_true"}})
    args = p.parse_args()
    if args.probe is not None:
        args.timeout = args.probe
    else:
        args.timeout = max(args.timeout, float(os.environ.get("ZV_ROAD_WAIT") or 0))
    # A name of "-" means any name (the first element of the role).
    if getattr(args, "name", None) == "-":
        args.name = None
    try:
        args.fn(args)
    except NotFound as e:
        print("ui: %s" % e, file=sys.stderr)
        return 1
    except BrokenPipeError:
        # The reader had enough (grep -q): not a failure of the command.
        os.dup2(os.open(os.devnull, os.O_WRONLY), sys.stdout.fileno())
        return 0
    return 0


if __name__ == "__main__":
    sys.exit(main())
