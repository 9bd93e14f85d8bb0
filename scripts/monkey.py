#!/usr/bin/env python3
"""Monkey runs: random key scripts (keys, and gestures with Ctrl+S, Alt+Left and Alt+Right, which the
host layer turns into keys) through the headless program, checked for crashes, hangs, sanitizer
reports and lost files.

    scripts/monkey.py --binary build/asan/velomi --runs 200 --seed 1
    scripts/monkey.py --binary build/asan/velomi --replay 123456789

Each run gets its own seed, derived from --seed and the run's number. The seed fixes the key script,
the key patience and the program's random numbers, so a run replays exactly with --replay SEED.
Every run works in a fresh folder seeded with the shipped palettes, velomi.mem and a few saved views.
The program notes every file it writes or removes in a file log (VELOMI_FILE_LOG), which tells the
changes the script asked for from lost data. A run fails when:

- the program does not end with exit code 0, or runs longer than --timeout seconds;
- anything is written to standard error (a sanitizer report, a run-time error);
- a file of the folder that the script did not remove on purpose is gone or changed;
- a file other than a saved view or velomi.mem was written or removed, a saved view was replaced,
  or a file (a temporary one, say) is left that nobody wrote;
- a saved view written by the run is not a well-formed 13-line file, or does not load back the
  values it holds (checked by a second run that chooses it in the fractal chooser);
- velomi.mem is not 2 bytes, or does not hold the number of the last view saved.

A failing run is kept under build/monkey/failures/SEED with its script, its starting folder, the
folder as the run left it, the file log and standard error; the summary prints how to replay it.
"""

import argparse
import concurrent.futures
import hashlib
import json
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# ---------------------------------------------------------------------------------------------
# The starting folder

# Saved views put in every starting folder: (name, lines). Small pictures keep the runs quick; the
# last two are the odd files a user may have lying about.
SAVED_VIEWS = [
    ("1.fid", ["Zoom", "101", "-0.75000000000000000", "0.100000000000000000", "0.001000000000000000",
               "1", "1", "160", "120", "FIRE.PAL", "0.000000000000000000", "0.000000000000000000", "130"]),
    ("2.fid", ["Julia 1", "102", "-2.50000000000000000", "1.875000000000000000", "0.031250000000000000",
               "2", "3", "160", "120", "OCEAN.PAL", "-0.70000000000000000", "0.270150000000000000", "69"]),
    ("3.fid", ["Helix", "105", "-2.50000000000000000", "1.875000000000000000", "0.031250000000000000",
               "3", "4", "160", "100", "VELOMI.PAL", "0.850000000000000000", "0.600000000000000000", "69"]),
    ("7.fid", ["Kort", "101", "-2.50000000000000000", "1.875000000000000000", "0.031250000000000000"]),
    ("10.fid", ["Stor och konstig bild med lång titel", "102", "-2.5", "1.875", "0.00001", "7", "9",
                "1500", "900", "SAKNAS.PAL", "1e400", "abc", "65600"]),
]
COUNTER_START = 3  # velomi.mem: the next save tries 4.fid, 5.fid, 6.fid, then steps past 7.fid

NAME_CHARS = set(".0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz\x84\x86\x8e\x8f\x94\x99")


def saved_views(crowded):
    """The saved views of a starting folder; a crowded folder has more than the catalogue holds."""
    views = list(SAVED_VIEWS)
    if crowded:
        for n in range(100, 136):
            lines = list(SAVED_VIEWS[n % 3][1])
            lines[0] = "Vy %d" % n
            views.append(("%d.fid" % n, lines))
    return views


def make_start_folder(path, crowded=False):
    os.makedirs(path)
    data = os.path.join(ROOT, "data")
    for name in sorted(os.listdir(data)):
        if name.lower().endswith(".pal"):
            shutil.copyfile(os.path.join(data, name), os.path.join(path, name))
    with open(os.path.join(path, "velomi.mem"), "wb") as f:
        f.write(COUNTER_START.to_bytes(2, "little", signed=True))
    for name, lines in saved_views(crowded):
        with open(os.path.join(path, name), "wb") as f:
            f.write("".join(line + "\r\n" for line in lines).encode("cp437", "replace"))


def natural_key(name):
    """The program's listing order: case ignored, digit runs by value, fewer leading zeros first."""
    parts = []
    for run in re.findall(r"\d+|\D", name):
        if run.isdigit():
            parts.append((0, int(run), len(run), ""))
        else:
            parts.append((1, 0, 0, run.lower()))
    return (parts, name)


def fid_files(folder):
    names = [n for n in os.listdir(folder) if n.lower().endswith(".fid") and os.path.isfile(os.path.join(folder, n))]
    return sorted(names, key=natural_key)


def palette_files(folder):
    names = [n for n in os.listdir(folder) if n.lower().endswith(".pal") and os.path.isfile(os.path.join(folder, n))]
    return sorted(names, key=natural_key)


# ---------------------------------------------------------------------------------------------
# The key script generator: a rough model of the screen the program shows, so that most keys go
# to a screen that handles them. The model need not be right: a wrong guess is just more monkey.

ESCAPE_TYPES = {1, 2, 5, 101, 102, 105}
IFS_TYPES = {7, 8, 9, 10, 107, 108, 109, 110}
# J opens the Julia picker for these types both while the picture is drawn and after it (the
# Newton renderer passes J by while it draws, and the view loop ignores J on Julia pictures).
JULIA_SURE = {1, 5, 101, 105, 106}
# Letters that the view loop and the escape-time renderer leave alone, for titles and names.
QUIET_LETTERS = "abdefgkmnprtuvxyABDEFGKMNRTUVXY\u00e4\u00c4\u00f6\u00e5"


class Script:
    def __init__(self):
        self.items = []
        self.keys = 0

    def key(self, token, poll=None):
        if poll is not None:
            self.items.append("{poll:%d}" % poll)
        self.items.append(token)
        self.keys += 1

    def text(self, chars):
        for ch in chars:
            self.key("{{" if ch == "{" else ch)

    def render(self):
        return "".join(self.items)


class Generator:
    def __init__(self, rng, saved_types, palette_count):
        self.rng = rng
        self.out = Script()
        self.screen = "setup"
        self.field = 0
        self.fractal_type = 1
        self.last_field = 8
        self.remembered = (0, 0)
        self.chooser = (0, 0)  # the selected catalogue cell: the graphics start takes built-in types from it
        self.saved_types = saved_types  # the type of each saved view, in catalogue order
        self.deleted = set()
        first_free = 10 + min(len(saved_types), 34)
        self.grid_last_row, self.grid_last_column = first_free // 4, first_free % 4 - 1
        self.palette_grid = (palette_count // 4, palette_count % 4 - 1)

    # helpers ---------------------------------------------------------------------------------
    def chance(self, p):
        return self.rng.random() < p

    def pick(self, weighted):
        total = sum(w for w, _ in weighted)
        x = self.rng.random() * total
        for w, action in weighted:
            x -= w
            if x < 0:
                return action
        return weighted[-1][1]

    def poll(self):
        """A poll count for a key in the graphics view: most keys arrive while a picture is drawn."""
        if self.chance(0.35):
            return self.rng.choice([0, 1, 5, 50, 300, 1000, 3000, self.rng.randrange(5000)])
        return None

    def number_text(self, low, high):
        r = self.rng.random()
        if r < 0.6:
            return str(self.rng.randint(low, high))
        if r < 0.8:
            return self.rng.choice([str(low), str(high), str(high + 1), "0", "-1", "00012", "1e2", "64x", "99999999999"])
        return "".join(self.rng.choice("0123456789.-+eE ") for _ in range(self.rng.randint(1, 22)))

    def real_text(self):
        r = self.rng.random()
        if r < 0.6:
            return "%.*f" % (self.rng.randint(0, 14), self.rng.uniform(-2.5, 2.5))
        if r < 0.8:
            return self.rng.choice(["-0.75", ".", "-", "1e-300", "1e308", "-1e309", "0.3e1", "12345678901234567890123", "-.5"])
        return "".join(self.rng.choice("0123456789.-+eE") for _ in range(self.rng.randint(1, 22)))

    def line_entry(self, first, rest):
        """A typed entry: its first key, the rest of the line (with the odd Backspace), Enter."""
        self.out.text(first)
        for ch in rest:
            if self.chance(0.04):
                self.out.key(self.rng.choice(["{bs}", "{left}", "x"]))
            self.out.text(ch)
        if self.chance(0.05):
            self.out.key("{bs}")
        self.out.key("{enter}")

    def grid_move(self, cell, key, last_row, last_column):
        c, r = cell
        if key == "{up}" and r > 0:
            r -= 1
        elif key == "{left}" and c > 0:
            c -= 1
        elif key == "{right}":
            if r < last_row and c < 3:
                c += 1
            elif r == last_row and c < last_column:
                c += 1
        elif key == "{down}":
            if r == last_row - 1 and c <= last_column:
                r += 1
            elif r < last_row - 1:
                r += 1
        return (c, r)

    def cell_point(self, column, row):
        """A point in the text cell at (column, row), counted from 1, in screen pixels (8 x 16 a cell)."""
        return "%d,%d" % ((column - 1) * 8 + self.rng.randint(0, 7), (row - 1) * 16 + self.rng.randint(0, 15))

    def picture_point(self):
        """A point near the middle of the screen, where the picture is (320 x 200 or 640 x 480)."""
        cx, cy = self.rng.choice([(160, 100), (320, 240)])
        return cx + self.rng.randint(-8, 8), cy + self.rng.randint(-8, 8)

    def wheel_notches(self):
        return self.rng.choice([-1, 1, 1, 2, 3, -3, self.rng.randint(-12, 12) or 1, self.rng.choice([-100, 100])])

    def set_type(self, t):
        self.fractal_type = t
        if t in ESCAPE_TYPES:
            self.last_field = 8
        elif t in (3, 4, 6):
            self.last_field = 3
        elif 7 <= t <= 10:
            self.last_field = 4
        self.field = min(self.field, self.last_field)

    # the setup screen ------------------------------------------------------------------------
    def setup_step(self):
        t = self.fractal_type
        actions = [
            (18, self.setup_move),
            (14, self.setup_adjust),
            (16, self.setup_typed),
            (12, self.setup_fractal_chooser),
            (5, self.setup_palette_chooser),
            (16, self.setup_start),
            (1, self.setup_odd_key),
        ]
        if t not in ESCAPE_TYPES and self.last_field >= 4:
            actions.append((10, self.setup_editor))
        actions.append((9, self.setup_gesture))
        self.pick(actions)()

    def setup_gesture(self):
        """A click on a field's label selects it, the wheel over its value steps it, a click and a
        double click on the fractal type opens the chooser (then a click on a cell chooses)."""
        f = self.rng.randint(0, self.last_field)
        row = 6 + 2 * f
        r = self.rng.random()
        if r < 0.35:
            self.out.key("{click:%s}" % self.cell_point(self.rng.randint(7, 57), row))
            self.field = f
        elif r < 0.65:
            # The wheel steps a value as Left and Right do, and the size and the iteration limit wrap
            # round below 1 to their largest: there it only turns up, a few notches, to keep runs quick.
            fields = [1, 2] + ([4, 5, 8] if self.fractal_type in ESCAPE_TYPES else [])
            f = self.rng.choice(fields)
            notches = self.rng.randint(1, 3) if f in (1, 2, 8) else self.wheel_notches()
            self.out.key("{wheel:%d@%s}" % (notches, self.cell_point(self.rng.randint(58, 74), 6 + 2 * f)))
            self.goto_field_model(f)
        elif r < 0.85:
            point = self.cell_point(self.rng.randint(7, 57), 6)
            self.out.key("{click:%s}" % point)
            self.out.key("{dclick:%s}" % point)
            self.field = 0
            self.chooser_by_click()
        else:
            # Where nothing is: outside every field, or a gesture the setup screen takes no key for.
            self.out.key(self.rng.choice(["{click:%s}" % self.cell_point(self.rng.randint(1, 80), 25),
                                          "{rclick:%s}" % self.cell_point(10, 6), "{move:%s}" % self.cell_point(40, 10),
                                          "{drag:8,8,300,300}", "{ctrl+s}", "{alt+left}", "{alt+right}"]))

    def goto_field_model(self, f):
        # A field beyond the last one shown takes no gesture: the selection stays.
        if f <= self.last_field:
            self.field = f

    def chooser_by_click(self):
        """The fractal chooser is open: a click on one of its listed cells takes it."""
        listed = 10 + len(self.saved_types)
        index = self.rng.randrange(min(listed, 44))
        column, row = index % 4, index // 4
        self.out.key("{click:%s}" % self.cell_point(self.rng.randint(19 * column + 3, 20 * column + 17), 8 + row))
        if index not in self.deleted:
            self.remembered = (column, row)
            if index < 10:
                self.set_type(index + 1)
            elif index - 10 < len(self.saved_types):
                self.set_type(self.saved_types[index - 10])
        self.chooser = self.remembered
        self.field = 0

    def goto_field(self, target):
        while self.field != target:
            down = (target - self.field) % (self.last_field + 1)
            up = (self.field - target) % (self.last_field + 1)
            if down <= up:
                self.out.key(self.rng.choice(["{down}", "{down}", "P"]))
                self.field = (self.field + 1) % (self.last_field + 1)
            else:
                self.out.key(self.rng.choice(["{up}", "{up}", "H"]))
                self.field = (self.field - 1) % (self.last_field + 1)

    def setup_move(self):
        for _ in range(self.rng.randint(1, 4)):
            if self.chance(0.5):
                self.out.key("{down}")
                self.field = (self.field + 1) % (self.last_field + 1)
            else:
                self.out.key("{up}")
                self.field = (self.field - 1) % (self.last_field + 1)

    def setup_adjust(self):
        key = self.rng.choice(["{left}", "{right}", "K", "M"])
        for _ in range(self.rng.choice([1, 1, 2, 3, 10])):
            self.out.key(key)

    def setup_typed(self):
        f = self.rng.randint(1, self.last_field)
        self.goto_field(f)
        if f == 1:
            text = self.number_text(1, 1024) if self.chance(0.3) else str(self.rng.randint(8, 320))
        elif f == 2:
            text = self.number_text(1, 768) if self.chance(0.3) else str(self.rng.randint(8, 240))
        elif f == 3:
            names = ["FIRE.PAL", "ocean.pal", "*.PAL", "RAIN*.PAL", "SAKNAS.PAL", "1.fid", "velomi.mem", "x", "a?b"]
            text = self.rng.choice(names)
        elif f in (4, 5):
            if self.fractal_type in ESCAPE_TYPES:
                self.out.text(self.rng.choice("12345"))
            return
        elif f in (6, 7):
            text = self.real_text()
        else:
            # Mostly small limits: a limit in the thousands over a large picture makes a slow run.
            r = self.rng.random()
            if r < 0.7:
                text = str(self.rng.randint(1, 300))
            elif r < 0.9:
                text = self.number_text(1, 2000)
            else:
                text = self.rng.choice(["32000", "32001", "0", "1000", "-5"])
        # The first key must start the entry: anything else would act on the screen (a space, for
        # one, would leave it).
        if f in (1, 2, 8) and not text[:1].isdigit():
            text = "1" + text
        elif f in (6, 7) and text[:1] not in "-.0123456789":
            text = "0" + text
        elif not text or text[0] in "qQHPKM ":
            text = "x" + text
        self.line_entry(text[0], text[1:])

    def setup_odd_key(self):
        # Field 0 takes no typed entry, so an odd key there starts nothing.
        self.goto_field(0)
        self.out.key(self.rng.choice(["{esc}", "{tab}", "{home}", "{end}", "{ins}", "{f1}", "{pgup}", "w", "7"]))

    def setup_start(self):
        self.out.key(self.rng.choice(["{space}"] * 5 + ["{shift+space}"]))
        self.screen = "graphics"
        if self.fractal_type < 100:
            c, r = self.chooser
            self.set_type(c + 4 * r + 1)

    def setup_fractal_chooser(self):
        self.goto_field(0)
        self.out.key("{enter}")
        cell = self.remembered
        for _ in range(self.rng.randint(0, 12)):
            if self.chance(0.06):
                self.out.key("{del}")
                index = cell[1] * 4 + cell[0]
                if index >= 10:
                    self.deleted.add(index)
                continue
            key = self.rng.choice(["{up}", "{down}", "{left}", "{right}", "{right}", "{down}"])
            self.out.key(key)
            cell = self.grid_move(cell, key, self.grid_last_row, self.grid_last_column)
        end = self.pick([(8, "{enter}"), (3, "{space}"), (1, "q")])
        self.out.key(end)
        self.field = 0
        index = cell[1] * 4 + cell[0]
        # A saved view whose file is gone loads nothing, and the chooser ends as on q.
        if end != "q" and index not in self.deleted:
            self.remembered = cell
            if index < 10:
                self.set_type(index + 1)
            elif index - 10 < len(self.saved_types):
                self.set_type(self.saved_types[index - 10])
        self.chooser = self.remembered
        self.field = 0

    def setup_palette_chooser(self):
        self.goto_field(3)
        self.out.key("{enter}")
        cell = (0, 0)
        for _ in range(self.rng.randint(0, 6)):
            key = self.rng.choice(["{up}", "{down}", "{left}", "{right}"])
            self.out.key(key)
            cell = self.grid_move(cell, key, *self.palette_grid)
        self.out.key(self.pick([(8, "{enter}"), (3, "{space}"), (1, "q")]))
        self.field = 0

    def setup_editor(self):
        self.goto_field(4)
        self.out.key("{enter}")
        stored = False
        for _ in range(self.rng.randint(1, 15)):
            if self.chance(0.4):
                value = self.real_text() if self.chance(0.3) else "%.5f" % self.rng.uniform(-1.5, 1.5)
                if not value or value[0] not in "-.0123456789":
                    value = "0" + value
                self.line_entry(value[0], value[1:])
                try:
                    stored = stored or (-2 < float(value) < 2)
                except ValueError:
                    pass
            else:
                self.out.key(self.rng.choice(["{up}", "{down}", "{left}", "{right}", "{enter}", "x"]))
        self.out.key(self.pick([(12, "{space}"), (1, "q")]))
        if stored and self.fractal_type < 100:
            self.fractal_type += 100
        self.field = 0

    # the graphics view -----------------------------------------------------------------------
    def graphics_step(self):
        t = self.fractal_type
        actions = [
            (14, self.view_zoom),
            (6, self.view_rotation),
            (5, self.view_info),
            (4, self.view_palette_name),
            (8, self.view_other),
            (6, self.view_to_setup),
            (3, self.view_redraw),
        ]
        if t != 6:  # the Newton renderer passes H by, and the q that closes the panel would leave
            actions.append((4, self.view_help))
        if t in ESCAPE_TYPES:
            actions.append((9, self.view_save))
        if t in JULIA_SURE:
            actions.append((6, self.view_julia))
        actions.append((8, self.view_gesture))
        self.pick(actions)()

    def view_gesture(self):
        """A drag over the picture zooms to the box closest to it; Ctrl+S saves (a picture of the
        escape-time kinds); Alt+Left and Alt+Right step through the views drawn, through the setup
        screen and Space; the other gestures take no key over the picture."""
        r = self.rng.random()
        if r < 0.4:
            x, y = self.picture_point()
            self.out.key("{drag:%d,%d,%d,%d}" % (x, y, x + self.rng.randint(-200, 200), y + self.rng.randint(-150, 150)),
                         self.poll())
        elif r < 0.6:
            self.out.key("{ctrl+s}", self.poll())
        elif r < 0.85:
            self.out.key(self.rng.choice(["{alt+left}", "{alt+left}", "{alt+right}"]), self.poll())
        else:
            x, y = self.picture_point()
            self.out.key(self.rng.choice(["{click:%d,%d}", "{rclick:%d,%d}", "{move:%d,%d}", "{dclick:%d,%d}"]) % (x, y),
                         self.poll())

    def to_view_loop(self):
        """The attractor and IFS renderers take only a few keys; an extended key makes them hand
        over to the view loop, which has the panels. (F1's second code is a key nobody takes.)"""
        if self.fractal_type in (3, 4) or self.fractal_type in IFS_TYPES:
            self.out.key("{f1}", self.poll())

    def view_zoom(self):
        self.out.key(self.rng.choice("zZ"), self.poll())
        ifs = self.fractal_type in IFS_TYPES
        inset = dx = dy = 0
        for _ in range(self.rng.randint(0, 10)):
            key = self.rng.choice(["z", "Z", "u", "U", "{left}", "{right}", "{up}", "{down}", "{shift+left}",
                                   "{shift+down}", "x", "K", "M", "wheel"])
            if key == "wheel":
                # The wheel over the box: a notch away from the user is z, one towards the user u.
                x, y = self.picture_point()
                notches = self.rng.choice([-2, -1, 1, 1, 2, 5])
                self.out.key("{wheel:%d@%d,%d}" % (notches, x, y))
                inset = max(0, inset + notches)
                continue
            self.out.key(key)
            if key == "z":
                inset += 1
            elif key == "Z":
                inset += 24
            elif key == "u" and inset > 0:
                inset -= 1
            elif key == "U" and inset > 7:
                inset -= 8
            elif key in ("{left}", "K"):
                dx -= 1
            elif key in ("{right}", "M"):
                dx += 1
            elif key == "{shift+left}":
                dx -= 12
            elif key == "{up}":
                dy -= 1
            elif key in ("{down}", "{shift+down}"):
                dy += 1 if key == "{down}" else 12
        end = self.pick([(6, "{enter}"), (4, "{space}"), (0 if ifs else 2, "q"),
                         (0 if ifs else 1, "{rclick:%d,%d}" % self.picture_point())])
        if end == "{enter}" and dx == 0 and dy == 0:
            self.out.key("{right}")  # Enter on a box that did not move keeps it up
        self.out.key(end)

    def view_rotation(self):
        self.out.key(self.rng.choice("cC"), self.poll())
        for _ in range(self.rng.randint(0, 6)):
            self.out.key(self.rng.choice("1234567890x "), self.poll())
        self.out.key("q", self.poll())

    def view_info(self):
        self.to_view_loop()
        self.out.key(self.rng.choice("iI"), self.poll())
        for _ in range(self.rng.randint(0, 3)):
            if self.chance(0.3):
                self.out.key("c")
                for _ in range(self.rng.randint(0, 3)):
                    self.out.key(self.rng.choice("1234567890"), self.poll())
                self.out.key("q", self.poll())
            else:
                self.out.key(self.rng.choice(["Q", "C", "x", "{enter}", "z"]))
        self.out.key(self.rng.choice(["q", "{space}"]))

    def view_help(self):
        self.to_view_loop()
        self.out.key(self.rng.choice("hH"), self.poll())
        for _ in range(self.rng.randint(0, 3)):
            self.out.key(self.rng.choice(["Q", "{space}", "{esc}", "x"]))
        self.out.key("q")

    def name(self, length):
        return "".join(self.rng.choice(QUIET_LETTERS + "0123456789.") for _ in range(length))

    def view_palette_name(self):
        self.out.key(self.rng.choice("lL"), self.poll())
        r = self.rng.random()
        if r < 0.6:
            text = self.rng.choice(["FIRE.PAL", "OCEAN.PAL", "rainbow.pal", "TWILIGHT.PAL", "GOLDGREY.PAL", "VELOMI.PAL"])
        elif r < 0.8:
            text = self.rng.choice(["1.fid", "velomi.mem", "SAKNAS.PAL", "", "abcdefghijklmnopq"])
        else:
            text = self.name(self.rng.randint(0, 16))
        for ch in text:
            if self.chance(0.05):
                self.out.key(self.rng.choice(["{bs}", "-", " ", "{left}"]))
            self.out.text(ch)
        self.out.key("{enter}")

    def view_save(self):
        self.out.key(self.rng.choice("sS"), self.poll())
        for ch in self.name(self.rng.randint(0, 15)):
            if self.chance(0.05):
                self.out.key("{bs}")
            self.out.text(ch)
        self.out.key("{enter}")

    def view_julia(self):
        self.out.key(self.rng.choice("jJ"), self.poll())
        for _ in range(self.rng.randint(0, 12)):
            if self.chance(0.15):
                self.out.key("{move:%d,%d}" % self.picture_point())
                continue
            self.out.key(self.rng.choice(["{left}", "{right}", "{up}", "{down}", "{shift+right}",
                                          "1", "2", "3", "4", "6", "7", "8", "9", "x"]))
        if self.chance(0.2):
            self.out.key("{click:%d,%d}" % self.picture_point())  # moves the cross there and takes it
            self.set_type(2)
            self.chooser = (1, 0)
        elif self.chance(0.75):
            self.out.key("{space}")
            self.set_type(2)
            self.chooser = (1, 0)
        else:
            self.out.key("q")

    def view_other(self):
        self.out.key(self.rng.choice(["x", "{enter}", "1", "W", "{esc}", "{f1}", "{tab}", "y"]), self.poll())

    def view_redraw(self):
        self.out.key(self.rng.choice(["w", "{space}"]), self.poll())

    def view_to_setup(self):
        self.out.key(self.rng.choice(["o", "O", "o", "{end}"]), self.poll())
        self.screen = "setup"
        self.field = 0

    # -----------------------------------------------------------------------------------------
    def generate(self, key_budget):
        while self.out.keys < key_budget:
            if self.screen == "setup":
                self.setup_step()
            else:
                self.graphics_step()
        # The state at the end of the script; now and then the run then ends with Q on the setup
        # screen, as a user ends the program.
        self.out.items.append("{shot:end}")
        if self.chance(0.1):
            if self.screen != "setup":
                self.out.key("o")
            self.out.key("Q")
        return self.out


def run_parameters(seed, keys_min, keys_max):
    """The run's random generator (which goes on to write its script), key patience, number of keys
    and drawing threads. Pictures come out the same on any number of threads, so a run stays
    deterministic; a few runs use more than one to shake the parallel renderers."""
    rng = random.Random(seed)
    patience = rng.choice([0, 20, 100, 300, 1000, 3000])
    budget = rng.randint(keys_min, keys_max)
    threads = rng.choice([1, 1, 1, 1, 1, 1, 2, 4])
    crowded = rng.random() < 0.15
    return rng, patience, budget, threads, crowded


def saved_view_types(crowded):
    """The types of the saved views in catalogue order (the catalogue lists the first 34)."""
    types = []
    for name, lines in sorted(saved_views(crowded), key=lambda v: natural_key(v[0]))[:34]:
        try:
            types.append(int(lines[1]))
        except (IndexError, ValueError):
            types.append(0)
    return types


def make_script(seed, keys_min, keys_max):
    rng, patience, budget, threads, crowded = run_parameters(seed, keys_min, keys_max)
    palettes = len([n for n in os.listdir(os.path.join(ROOT, "data")) if n.lower().endswith(".pal")])
    script = Generator(rng, saved_view_types(crowded), palettes).generate(budget)
    return script, patience, threads, crowded


# ---------------------------------------------------------------------------------------------
# Checks

# A real: fixed-point, cut to 20 characters; a number of 20 digits or more before the point keeps
# only its first digits (the cut drops the point too).
REAL_LINE = re.compile(r"^-?[0-9]+\.[0-9]*$|^-?[0-9]{19,20}$")
INT_LINE = re.compile(r"^-?(0|[1-9][0-9]*)$")


def check_definition_file(data):
    """Problems with the layout of a saved view written by the program (an empty list when fine)."""
    problems = []
    if not data.endswith(b"\r\n"):
        problems.append("does not end with CR LF")
    lines = data.split(b"\r\n")
    if lines and lines[-1] == b"":
        lines.pop()
    if len(lines) != 13:
        return problems + ["has %d lines, not 13" % len(lines)]
    text = [line.decode("latin-1") for line in lines]
    if any("\r" in line or "\n" in line for line in text):
        problems.append("has a stray CR or LF")
    title = lines[0]
    if len(title) > 13 or any(chr(b) not in NAME_CHARS for b in title):
        problems.append("title %r is not what the name box accepts" % title)
    if text[1] not in ("101", "102", "105"):
        problems.append("type line %r is not 101, 102 or 105" % text[1])
    for n in (3, 4, 5, 11, 12):
        if not REAL_LINE.match(text[n - 1]) or len(text[n - 1]) > 20 or \
                ("." not in text[n - 1] and len(text[n - 1]) != 20):
            problems.append("line %d %r is not a fixed-point real of at most 20 characters" % (n, text[n - 1]))
    for n in (6, 7, 8, 9, 13):
        if not INT_LINE.match(text[n - 1]):
            problems.append("line %d %r is not an integer" % (n, text[n - 1]))
    if len(lines[9]) > 20:
        problems.append("palette name %r is longer than 20 characters" % lines[9])
    return problems


def parse_log(path):
    events = []
    if os.path.exists(path):
        with open(path, encoding="latin-1") as f:
            for line in f:
                line = line.rstrip("\n")
                what, _, name = line.partition(" ")
                events.append((what, name))
    return events


def read(path):
    with open(path, "rb") as f:
        return f.read()


def check_files(start, work, events):
    """Problems with the folder a run left behind, given its starting content and its file log."""
    problems = []
    initial = {n: read(os.path.join(start, n)) for n in os.listdir(start)}
    expected = set(initial)
    written = []  # saved views written by the run, in order
    last_save = None
    counter_written = None  # the number of the last view saved when velomi.mem was written
    for what, name in events:
        lower = name.lower()
        if what == "remove":
            if not lower.endswith(".fid"):
                problems.append("removed %s, which is not a saved view" % name)
            if name not in expected:
                problems.append("removed %s, which was not there" % name)
            expected.discard(name)
        elif what == "write":
            if lower == "velomi.mem":
                counter_written = last_save
            elif lower.endswith(".fid"):
                if name in expected:
                    problems.append("replaced the saved view %s" % name)
                m = re.match(r"^(-?[0-9]+)\.fid$", name)
                if not m:
                    problems.append("saved a view under the name %s" % name)
                else:
                    last_save = int(m.group(1))
                written.append(name)
            else:
                problems.append("wrote %s, which is neither a saved view nor velomi.mem" % name)
            expected.add(name)
        else:
            problems.append("file log line %r" % (what + " " + name))
    actual = set(os.listdir(work))
    for name in sorted(expected - actual):
        problems.append("%s is gone" % name)
    for name in sorted(actual - expected):
        problems.append("%s is there, but nobody wrote it" % name)
    touched = {name for _, name in events}
    for name in sorted(actual & set(initial)):
        if name not in touched and read(os.path.join(work, name)) != initial[name]:
            problems.append("%s changed" % name)
    mem = os.path.join(work, "velomi.mem")
    if os.path.exists(mem):
        data = read(mem)
        if len(data) != 2:
            problems.append("velomi.mem holds %d bytes, not 2" % len(data))
        elif counter_written is not None and int.from_bytes(data, "little", signed=True) != counter_written:
            problems.append("velomi.mem holds %d, the last view saved is %d" %
                            (int.from_bytes(data, "little", signed=True), counter_written))
    present = [n for n in dict.fromkeys(written) if n in actual]
    for name in present:
        for p in check_definition_file(read(os.path.join(work, name))):
            problems.append("%s %s" % (name, p))
    return problems, present, counter_written


def fresh_run_env(log):
    env = dict(os.environ)
    env["VELOMI_FILE_LOG"] = log
    env.setdefault("ASAN_OPTIONS", "abort_on_error=0:detect_leaks=1")
    env.setdefault("UBSAN_OPTIONS", "print_stacktrace=1:halt_on_error=1")
    return env


def velomi_command(binary, work, script_file, seed, patience, threads=1):
    return [binary, "--headless", "--dir", work, "--keys-file", script_file, "--seed", str(seed),
            "--patience", str(patience), "--threads", str(threads)]


def chooser_keys(index):
    """Keys that open the fractal chooser on field 0, walk from cell (0, 0) down and then right to the
    cell of `index`, and confirm it."""
    column, row = index % 4, index // 4
    return "{enter}" + "{down}" * row + "{right}" * column + "{enter}"


def check_load_back(binary, work, name, timeout, scratch):
    """Chooses the saved view `name` in a fresh program over `work` and compares what it loaded."""
    names = fid_files(work)
    position = names.index(name)
    if position >= 34:
        return []  # beyond the catalogue: not listed
    index = 10 + position
    keys = chooser_keys(index) + "{shot:loaded}"
    script_file = os.path.join(scratch, "load.keys")
    with open(script_file, "w", encoding="utf-8") as f:
        f.write(keys)
    log = os.path.join(scratch, "load.log")
    before = {n: read(os.path.join(work, n)) for n in os.listdir(work)}
    try:
        proc = subprocess.run(velomi_command(binary, work, script_file, 1, 0), cwd=scratch, env=fresh_run_env(log),
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=timeout)
    except subprocess.TimeoutExpired:
        return ["loading %s back hangs" % name]
    problems = []
    if proc.returncode != 0 or proc.stderr:
        problems.append("loading %s back ends with %d: %s" % (name, proc.returncode, proc.stderr.decode("latin-1")[-2000:]))
    after = {n: read(os.path.join(work, n)) for n in os.listdir(work)}
    if before != after:
        problems.append("loading %s back changed the folder" % name)
    dump = os.path.join(scratch, "loaded.json")
    if not os.path.exists(dump):
        return problems + ["loading %s back: the chooser did not return to the setup screen" % name]
    with open(dump, encoding="utf-8") as f:
        state = json.load(f)
    lines = read(os.path.join(work, name)).split(b"\r\n")
    text = [line.decode("cp437") for line in lines]

    def same_real(field, line):
        want = float(text[line - 1])
        got = state[field]
        if not isinstance(got, (int, float)) or abs(got - want) > 1e-15 * max(1.0, abs(want)):
            problems.append("%s loads %s = %r, the file says %s" % (name, field, got, text[line - 1]))

    def same_int(field, line, bits):
        want = int(text[line - 1]) & ((1 << bits) - 1)
        if bits == 16 and want >= 1 << 15:
            want -= 1 << 16
        if state[field] != want:
            problems.append("%s loads %s = %r, the file says %s" % (name, field, state[field], text[line - 1]))

    same_int("fractalType", 2, 16)
    same_real("left", 3)
    same_real("top", 4)
    same_real("step", 5)
    same_int("insideMethod", 6, 8)
    same_int("outsideMethod", 7, 8)
    same_int("width", 8, 16)
    same_int("height", 9, 16)
    same_int("maxIter", 13, 16)
    if state["paletteName"] != text[9]:
        problems.append("%s loads paletteName %r, the file says %r" % (name, state["paletteName"], text[9]))
    if text[1] != "101":
        same_real("paramRe", 11)
        same_real("paramIm", 12)
    return problems


def run_one(binary, seed, keys_min, keys_max, timeout, work_root, load_back=2):
    """One monkey run; returns a result record."""
    script, patience, threads, crowded = make_script(seed, keys_min, keys_max)
    base = tempfile.mkdtemp(prefix="run-%d-" % seed, dir=work_root)
    start = os.path.join(base, "start")
    work = os.path.join(base, "work")
    out = os.path.join(base, "out")
    make_start_folder(start, crowded)
    shutil.copytree(start, work)
    os.makedirs(out)
    script_file = os.path.join(base, "script.keys")
    with open(script_file, "w", encoding="utf-8") as f:
        f.write(script.render())
    log = os.path.join(base, "files.log")
    result = {"seed": seed, "keys": script.keys, "patience": patience, "threads": threads, "problems": [], "base": base,
              "whole": False, "seconds": 0.0, "saved": 0}
    t0 = time.monotonic()
    try:
        proc = subprocess.run(velomi_command(binary, work, script_file, seed, patience, threads), cwd=out,
                              env=fresh_run_env(log), stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                              timeout=timeout)
        code, stderr = proc.returncode, proc.stderr
    except subprocess.TimeoutExpired as e:
        code, stderr = None, e.stderr or b""
        result["problems"].append("hangs: still running after %d s" % timeout)
    result["seconds"] = time.monotonic() - t0
    with open(os.path.join(base, "stderr.txt"), "wb") as f:
        f.write(stderr)
    if code is not None and code != 0:
        result["problems"].append("exit code %d" % code)
    if stderr:
        tail = stderr.decode("latin-1").strip().splitlines()
        result["problems"].append("standard error: " + " / ".join(tail[:3])[:300])
    result["whole"] = os.path.exists(os.path.join(out, "end.json"))
    events = parse_log(log)
    problems, present, counter_written = check_files(start, work, events)
    result["problems"] += problems
    result["saved"] = sum(1 for what, name in events if what == "write" and name.lower().endswith(".fid"))
    if result["whole"] and counter_written is not None:
        with open(os.path.join(out, "end.json"), encoding="utf-8") as f:
            state = json.load(f)
        if state.get("saveCounter") != counter_written:
            result["problems"].append("the counter in memory is %r, the last view saved is %d" %
                                      (state.get("saveCounter"), counter_written))
    if not result["problems"] and present and load_back:
        rng = random.Random(seed ^ 0x5EED)
        for name in rng.sample(present, min(load_back, len(present))):
            result["problems"] += check_load_back(binary, work, name, timeout, out)
    return result


def keep_failure(result, failures_root, binary):
    seed = result["seed"]
    dest = os.path.join(failures_root, str(seed))
    shutil.rmtree(dest, ignore_errors=True)
    shutil.copytree(result["base"], dest)
    command = velomi_command(os.path.abspath(binary), "work", "script.keys", seed, result["patience"], result["threads"])
    return dest, command


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--binary", default=os.path.join(ROOT, "build", "asan", "velomi"))
    ap.add_argument("--runs", type=int, default=200)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--jobs", type=int, default=os.cpu_count() or 2)
    ap.add_argument("--keys-min", type=int, default=2000)
    ap.add_argument("--keys-max", type=int, default=4000)
    ap.add_argument("--timeout", type=int, default=60, help="seconds a run may take")
    ap.add_argument("--replay", type=int, metavar="SEED", help="run the one run of this seed and keep its folder")
    ap.add_argument("--print-script", type=int, metavar="SEED", help="print the key script of a seed")
    ap.add_argument("--work", default=os.path.join(ROOT, "build", "monkey"))
    args = ap.parse_args()

    if args.print_script is not None:
        script, patience, threads, _ = make_script(args.print_script, args.keys_min, args.keys_max)
        print("# patience %d, %d threads, %d keys" % (patience, threads, script.keys))
        print(script.render())
        return 0
    binary = os.path.abspath(args.binary)
    if not os.access(binary, os.X_OK):
        print("monkey: no program at %s (build it first: make monkey)" % binary, file=sys.stderr)
        return 2
    os.makedirs(args.work, exist_ok=True)
    work_root = tempfile.mkdtemp(prefix="runs-", dir=args.work)
    failures_root = os.path.join(args.work, "failures")

    if args.replay is not None:
        seeds = [args.replay]
    else:
        seeds = [int.from_bytes(hashlib.sha256(b"%d:%d" % (args.seed, i)).digest()[:4], "little")
                 for i in range(args.runs)]

    t0 = time.monotonic()
    results = []
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, args.jobs)) as pool:
        futures = [pool.submit(run_one, binary, s, args.keys_min, args.keys_max, args.timeout, work_root) for s in seeds]
        for n, fut in enumerate(concurrent.futures.as_completed(futures), 1):
            r = fut.result()
            results.append(r)
            if r["problems"]:
                dest, command = keep_failure(r, failures_root, binary)
                print("FAIL seed %d (%d keys, patience %d):" % (r["seed"], r["keys"], r["patience"]))
                for p in r["problems"][:12]:
                    print("    " + p)
                sizes = "" if (args.keys_min, args.keys_max) == (2000, 4000) else \
                    " --keys-min %d --keys-max %d" % (args.keys_min, args.keys_max)
                print("    replay:  scripts/monkey.py --binary %s%s --replay %d" % (args.binary, sizes, r["seed"]))
                print("    or, in %s: rm -rf work && cp -r start work && VELOMI_FILE_LOG=$PWD/files.log %s"
                      % (dest, " ".join(command)))
                sys.stdout.flush()
            if args.replay is None and n % 100 == 0:
                print("... %d of %d runs" % (n, len(seeds)))
                sys.stdout.flush()
            if not r["problems"] and args.replay is None:
                shutil.rmtree(r["base"], ignore_errors=True)
    if args.replay is None:
        shutil.rmtree(work_root, ignore_errors=True)
    else:
        print("run folder: %s" % results[0]["base"])

    failed = [r for r in results if r["problems"]]
    keys = sum(r["keys"] for r in results)
    whole = sum(1 for r in results if r["whole"])
    saved = sum(r["saved"] for r in results)
    slowest = max((r["seconds"] for r in results), default=0)
    print("monkey: %d runs, %d keys sent, %d runs used their whole script, %d views saved, "
          "slowest run %.1f s, %.0f s in all" % (len(results), keys, whole, saved, slowest, time.monotonic() - t0))
    print("monkey: %d failures%s" % (len(failed), (": seeds " + " ".join(str(r["seed"]) for r in failed)) if failed else ""))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
