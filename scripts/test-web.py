#!/usr/bin/env python3
"""The web page in headless chromium, checked against the golden corpus of the desktop program.

Serves the built page (build/web/) on 127.0.0.1 at a free port, cross-origin isolated (so that the page
runs its threaded build on every core), and again at another port without the two headers (where it
runs on one thread and must say so), and opens it in Debian's chromium
(headless, a fresh profile per scenario, --virtual-time-budget, --dump-dom). Each scenario of the
table replays a scenario of tests/golden/scenarios/ through the page address (#keys=...&seed=...)
and compares what the page writes into its element `velomi-result` with the scenario's expected
outputs: the exit code, every state dump, text dump and status line, the SHA-256 of every screen's colour
numbers (or rendered text screen) and colour registers, and the working folder's files after the
last run. A scenario of several runs opens the page again in the same profile, so that the folder
must have been kept in the browser's storage across the reload. The table is replayed both ways, and
each run checks the number of threads the program computed on and the page's notice of it, and the
vector unit of its escape-time lanes: the build with the fused multiply-add wherever the processor
has one (chromium's relaxed SIMD fuses it there). The scenarios of NOFMA_SCENARIOS are replayed a
third time with #nofma, on one thread, by the build without it.

Also checked: the view saved in the page, taken out of the page and put into a folder of the desktop
program, loads and draws there as in the page, and its bytes equal the desktop program's own save;
a faulty address gives one clear message; #nomouse replays as --no-mouse and #nostatus hides the
strip; the page without a script (driven in real time over the DevTools protocol) shows the setup
screen in a screenshot, refuses faulty uploads with one message each and keeps good ones, downloads
a saved view as its bytes and the screen as a PNG, starts the picture on a Space key, zooms on a
real mouse drag over the finished picture as the same drag replayed as a gesture token does (the
status strip showing the finished picture's line, the box the drag will give drawn over the canvas
while the button is held), moves the view on a Shift drag and a middle drag, zooms out on the wheel,
and goes back on q and asks before it ends on q (the views are not saved), in the page's language.

Usage: test-web.py --web build/web --binary build/release/velomi [--only NAME ...] [--keep DIR]
"""

import argparse
import base64
import hashlib
import html
import http.server
import json
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import web_serve  # noqa: E402
from web_devtools import DevTools  # noqa: E402
GOLDEN = os.path.join(ROOT, "tests", "golden", "scenarios")

# The golden scenarios the page replays: every kind drawn, a zoom, a Julia pick, a save with a
# reload of the page that loads the saved view, colour cycling, typed setup values, the English
# screens (lang=en), and the host's gestures (drag, wheel, clicks, Ctrl+S, Alt+Left, the wheel and a
# pan over a finished picture, Esc as the cancel key), with the status lines.
SCENARIOS = [
    "kind-01-mandelbrot",
    "kind-02-julia",
    "kind-03-haley",
    "kind-04-gingerbread",
    "kind-05-dubbelhelix",
    "kind-06-newton",
    "kind-07-ormbunke",
    "kind-08-trad",
    "kind-09-drake",
    "kind-10-hagtornslov",
    "zoom",
    "julia-pick",
    "save-and-reload",
    "rotation",
    "setup-typed-values",
    "palette-load",
    "en-kind-01-mandelbrot",
    "en-save-and-reload",
    "gesture-zoom-drag",
    "gesture-setup",
    "gesture-ctrl-s",
    "host-wheel",
    "en-host-esc",
]

# Replayed again by the build without the fused multiply-add: the scenarios whose pictures the
# escape-time lanes draw (Mandelbrot and Julia, zoomed, picked).
NOFMA_SCENARIOS = ["kind-01-mandelbrot", "kind-02-julia", "zoom", "julia-pick"]

VIRTUAL_TIME_BUDGET_MS = 100_000_000  # virtual time: the page's timers, never the wall clock
CHROMIUM_TIMEOUT_S = 600


class Failure(Exception):
    pass


# ---- the golden corpus ----


def read_scenario(name):
    """The runs of a scenario: [{"args": [...], "keys": "..."}], as tests/support/golden.h reads them."""
    folder = os.path.join(GOLDEN, name)
    runs = [{"args": [], "keys": ""}]
    start = "data"
    with open(os.path.join(folder, "scenario.txt"), encoding="utf-8") as f:
        for line in f:
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            field, _, value = line.partition(":")
            value = value.strip()
            if field == "args":
                runs[-1]["args"] += value.split()
            elif field == "keys":
                runs[-1]["keys"] += value
            elif field == "then":
                runs.append({"args": [], "keys": ""})
            elif field == "start":
                start = value
    if start != "data" or os.path.isdir(os.path.join(folder, "files")):
        raise Failure(f"{name}: the page starts only from the shipped files")
    return runs


def page_address(base, run, fma=True):
    """The page address of a run: its keys, and --seed (1 unless given) and --patience; #nofma
    unless fma."""
    fields = {"keys": run["keys"], "seed": "1", "lang": "sv"}  # the corpus's language, not the browser's
    args = run["args"]
    for i, arg in enumerate(args):
        if arg in ("--seed", "--patience", "--lang") and i + 1 < len(args):
            fields[arg[2:]] = args[i + 1]
        elif arg == "--threads":
            pass  # the page draws on one thread; the outputs are the same
        elif arg == "--status-dump":
            pass  # the page's result always holds the status line
        elif arg.startswith("--") and arg not in ("--seed", "--patience", "--lang"):
            raise Failure(f"the page has no counterpart of {arg}")
    address = base + "#" + "&".join(f"{k}={urllib.parse.quote(v, safe='')}" for k, v in fields.items())
    return address if fma else address + "&nofma"


def expected_outputs(name):
    folder = os.path.join(GOLDEN, name, "expected")
    with open(os.path.join(folder, "outputs.txt"), encoding="utf-8") as f:
        lines = f.read().splitlines()
    return folder, lines


# ---- the browser ----


class Server:
    """The page served on a free port, cross-origin isolated (threads) unless `isolated` is false."""

    def __init__(self, folder, isolated=True):
        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), web_serve.handler(folder, isolated, quiet=True))
        self.port = self.httpd.server_address[1]
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)
        self.thread.start()

    def close(self):
        self.httpd.shutdown()
        self.httpd.server_close()


def chromium(profile, *extra):
    command = ["chromium", "--headless"]
    if os.geteuid() == 0:
        command.append("--no-sandbox")
    command += [
        "--disable-gpu",
        "--disable-background-networking",
        "--disable-component-update",
        "--disable-sync",
        "--no-first-run",
        "--no-default-browser-check",
        f"--user-data-dir={profile}",
    ]
    command += list(extra)
    done = subprocess.run(command, capture_output=True, timeout=CHROMIUM_TIMEOUT_S)
    if done.returncode != 0:
        raise Failure(f"chromium exited with {done.returncode}: {done.stderr.decode(errors='replace')[-2000:]}")
    return done.stdout.decode("utf-8")


# On a busy machine headless chromium now and then dumps the page before the program has started
# (the page still says it is loading): nothing has run then, so the page is opened again.
PAGE_ATTEMPTS = 3


def open_page(profile, address):
    """The page's result and message after it has run (virtual time)."""
    for attempt in range(1, PAGE_ATTEMPTS + 1):
        dom = chromium(profile, f"--virtual-time-budget={VIRTUAL_TIME_BUDGET_MS}", "--dump-dom", address)
        result = re.search(r'<pre id="velomi-result"[^>]*>(.*?)</pre>', dom, re.S)
        message = re.search(r'<span id="velomi-message"[^>]*>(.*?)</span>', dom, re.S)
        message_text = html.unescape(message.group(1)) if message else ""
        if result and result.group(1):
            return json.loads(html.unescape(result.group(1))), message_text
        if message_text not in ("Loading…", "Laddar…") or attempt == PAGE_ATTEMPTS:
            raise Failure(f"the page wrote no result (its message: {message_text!r})")
        print(f"  (the page had not started after its time budget; opening it again, attempt {attempt + 1})")


# ---- comparisons ----


def compare_run(name, out, run_result, expected_folder, lines, problems):
    shots = run_result.get("shots", {})
    for line in lines:
        words = line.split()
        if words[0] == "exit" and words[1] == out:
            if int(words[2]) != run_result.get("exit"):
                problems.append(f"{name} {out}: exit {run_result.get('exit')}, expected {words[2]}")
        elif words[0] == "png" and words[1].startswith(out + "/"):
            shot = words[1][len(out) + 1 : -len(".png")]
            got = shots.get(shot)
            if got is None:
                problems.append(f"{name} {out}: no screen {shot}")
                continue
            summary = f"{got['kind']} {got['width']}x{got['height']} pixels {got['pixels']}"
            if got["palette"]:
                summary += f" palette {got['palette']}"
            if summary != " ".join(words[2:]):
                problems.append(f"{name} {out}: screen {shot}: {summary}, expected {' '.join(words[2:])}")
    folder = os.path.join(expected_folder, out)
    status_dump = status_dump_name(read_scenario(name)[int(out[3:] or 1) - 1]["args"])
    for file in sorted(os.listdir(folder)):
        stem, ext = os.path.splitext(file)
        if file == status_dump:
            shot, field = "final", "status"
        elif ext == ".status":
            shot, field = stem, "status"
        elif ext not in (".json", ".txt") or file in ("stdout.txt", "stderr.txt"):
            continue
        else:
            shot = {"state": "final", "text": "final"}.get(stem, stem)
            field = "state" if ext == ".json" else "text"
        got = shots.get(shot, {}).get(field)
        with open(os.path.join(folder, file), encoding="utf-8") as f:
            want = f.read()
        if got != want:
            problems.append(f"{name} {out}: {file} differs{first_difference(got, want)}")


def status_dump_name(args):
    """The file a run's --status-dump writes, or None."""
    for i, arg in enumerate(args[:-1]):
        if arg == "--status-dump":
            return args[i + 1]
    return None


def first_difference(got, want):
    if got is None:
        return " (missing)"
    for i, (a, b) in enumerate(zip(got, want)):
        if a != b:
            return f" at character {i}: {got[max(0, i - 30):i + 30]!r} against {want[max(0, i - 30):i + 30]!r}"
    return f" in length: {len(got)} against {len(want)}"


def compare_work(name, result, lines, problems):
    want = {w[1]: w[2] for w in (line.split() for line in lines) if w[0] == "work"}
    if result.get("work") != want:
        problems.append(f"{name}: the folder holds {result.get('work')}, expected {want}")


def check_threads(name, result, threaded, problems):
    """The page ran the build its server allows and says so: every core where it is cross-origin
    isolated, one thread (with that notice) where it is not."""
    threads, notice = result.get("threads"), result.get("threadNotice", "")
    if threaded:
        if not isinstance(threads, int) or threads < min(2, os.cpu_count() or 1):
            problems.append(f"{name}: the cross-origin isolated page computed on {threads!r} thread(s)")
        elif notice not in (f"{threads} trådar", f"{threads} threads"):
            problems.append(f"{name}: the page computed on {threads} threads but says {notice!r}")
    elif threads != 1 or notice not in ("En tråd", "One thread"):
        problems.append(f"{name}: the page without isolation computed on {threads!r} thread(s) and says {notice!r}")


def processor_has_fma():
    """Whether this processor has a fused multiply-add (x86's FMA3, or any ARM64)."""
    try:
        with open("/proc/cpuinfo", encoding="utf-8") as f:
            cpu = f.read()
    except OSError:
        return False
    return bool(re.search(r"^flags\s*:.*\bfma\b", cpu, re.M)) or os.uname().machine == "aarch64"


def check_lanes(name, result, fma, problems):
    """The escape-time lanes ran on the unit the page's choice gives: with the fused multiply-add
    where the processor has it and the address does not say #nofma."""
    want = "WASM_SIMD128_FMA" if fma and processor_has_fma() else "WASM_SIMD128"
    if result.get("lanes") != want:
        problems.append(f"{name}: the lanes ran on {result.get('lanes')!r}, expected {want}")


def run_scenario(name, base, scratch, problems, results, threaded=True, fma=True):
    runs = read_scenario(name)
    expected_folder, lines = expected_outputs(name)
    way = ("" if threaded else " (one thread)") + ("" if fma else " (#nofma)")
    profile = os.path.join(scratch, f"profile-{'threads' if threaded else 'one-thread'}{'' if fma else '-nofma'}-{name}")
    started = time.monotonic()
    result, run_results, found = None, [], []
    for n, run in enumerate(runs):
        out = "out" if n == 0 else f"out{n + 1}"
        result, message = open_page(profile, page_address(base, run, fma))
        if "error" in result:
            found.append(f"{name} {out}: the page says {result['error']!r}")
            break
        check_threads(f"{name} {out}", result, threaded, found)
        check_lanes(f"{name} {out}", result, fma, found)
        compare_run(name, out, result, expected_folder, lines, found)
        run_results.append(result)
    else:
        compare_work(name, result, lines, found)
        results[name] = run_results
    problems.extend(p + way for p in found)
    print(f"  {name}{way}: {len(runs)} run(s), {time.monotonic() - started:.1f} s", flush=True)


# ---- the saved view between the page and the desktop program ----


def check_view_round_trip(binary, results, scratch, problems):
    """The page's folder after the first run of save-and-reload (its saved view 1.fid and counter),
    put into a folder of the desktop program: the desktop's second run there gives what the page's
    second run gave. And the page saved the same bytes as the desktop program does."""
    runs = results.get("save-and-reload")
    if runs is None:
        return
    first, second = runs
    with open(os.path.join(GOLDEN, "save-and-reload", "expected", "work", "1.fid"), "rb") as f:
        desktop_view = f.read()
    if base64.b64decode(first["files"]["1.fid"]) != desktop_view:
        problems.append("the page's saved view 1.fid differs from the desktop program's")
    folder = os.path.join(scratch, "desktop")
    os.makedirs(folder)
    for file, data in first["files"].items():
        with open(os.path.join(folder, file), "wb") as f:
            f.write(base64.b64decode(data))
    run = read_scenario("save-and-reload")[1]
    state = os.path.join(scratch, "desktop-state.json")
    done = subprocess.run(
        [binary, "--headless", "--dir", folder, "--seed", "1", "--keys", run["keys"], "--state-dump", state],
        cwd=scratch,  # where the script's shots are written
        capture_output=True,
        timeout=300,
    )
    if done.returncode != 0:
        problems.append(f"the desktop program in the page's folder exited {done.returncode}: {done.stderr!r}")
        return
    with open(state, encoding="utf-8") as f:
        desktop_state = f.read()
    page_state = second["shots"]["final"]["state"]
    if page_state != desktop_state:
        problems.append("the desktop program drew the page's view otherwise" + first_difference(page_state, desktop_state))
    for file in os.listdir(folder):
        with open(os.path.join(folder, file), "rb") as f:
            if hashlib.sha256(f.read()).hexdigest() != second["work"].get(file):
                problems.append(f"after the page's view was saved again, {file} differs between desktop and page")
    if sorted(os.listdir(folder)) != sorted(second["work"]):
        problems.append(f"the desktop folder holds {sorted(os.listdir(folder))}, the page's {sorted(second['work'])}")
    print("  view round trip: the page's 1.fid equals the desktop's; loaded and saved again there as in the page")


# ---- faulty addresses ----


def check_faulty_addresses(base, scratch, problems):
    cases = [
        ("keys=%7Bnosuchkey%7D", "key script"),
        ("keys=ab&colour=3", "unknown field"),
        ("keys=%E0%A4%A", "percent-encoding"),
        ("keys=a&seed=-1", "seed"),
        ("keys=a&lang=fi", "sv or en"),
        ("keys=a&nomouse=1", "takes no value"),
    ]
    for i, (fragment, words) in enumerate(cases):
        result, message = open_page(os.path.join(scratch, f"profile-bad-{i}"), base + "#" + fragment)
        if "error" not in result or words not in result["error"] or words not in message:
            problems.append(f"#{fragment}: expected one message about {words!r}, got {result} / {message!r}")


def check_saved_folder_name(base, scratch, problems):
    """A save names the folder in the strip as the browser's storage, in either language, not by
    the page's path in its own file system."""
    keys = urllib.parse.quote("{space}{poll:20000}{ctrl+s}Named{enter}{shot:saved}", safe="")
    for language, words in (("en", "in the browser's storage"), ("sv", "i webbläsarens lagring")):
        result, _ = open_page(os.path.join(scratch, f"profile-folder-{language}"),
                              f"{base}#keys={keys}&seed=1&lang={language}")
        status = result.get("shots", {}).get("saved", {}).get("status", "")
        if words not in status or "/idb" in status:
            problems.append(f"lang={language}: after a save the strip says {status!r}, not {words!r}")
    print("  saves: the strip names the folder as the browser's storage")


# ---- nomouse and nostatus ----


def check_address_flags(binary, base, scratch, problems):
    """#nomouse replays as --no-mouse does (a drag does nothing, the status line says so); #nostatus
    leaves the strip out of the page and the status line in the result."""
    keys = "{space}{drag:100,100,300,250}{shot:after}"
    state = os.path.join(scratch, "nomouse-state.json")
    status = os.path.join(scratch, "nomouse-status.txt")
    folder = os.path.join(scratch, "nomouse-folder")  # the shipped files, as the page's folder starts
    os.makedirs(folder)
    for file in os.listdir(os.path.join(ROOT, "data")):
        if file.upper().endswith(".PAL") or file == "velomi.mem":
            shutil.copy(os.path.join(ROOT, "data", file), folder)
    done = subprocess.run([binary, "--headless", "--dir", folder, "--seed", "1", "--lang", "sv", "--no-mouse", "--keys", keys,
                           "--state-dump", state, "--status-dump", status], cwd=scratch, capture_output=True,
                          timeout=300)
    if done.returncode != 0:
        problems.append(f"the desktop program with --no-mouse exited {done.returncode}: {done.stderr!r}")
        return
    with open(state, encoding="utf-8") as f:
        want_state = f.read()
    with open(status, encoding="utf-8") as f:
        want_status = f.read()
    fields = f"keys={urllib.parse.quote(keys, safe='')}&seed=1&lang=sv"
    for flags in ("nomouse", "nomouse&nostatus"):
        profile = os.path.join(scratch, "profile-" + flags.replace("&", "-"))
        dom = chromium(profile, f"--virtual-time-budget={VIRTUAL_TIME_BUDGET_MS}", "--dump-dom",
                       f"{base}#{fields}&{flags}")
        result = re.search(r'<pre id="velomi-result"[^>]*>(.*?)</pre>', dom, re.S)
        strip = re.search(r'<div id="velomi-status"([^>]*)>(.*?)</div>', dom, re.S)
        if not result or not strip:
            problems.append(f"#{flags}: the page wrote no result or has no strip")
            continue
        final = json.loads(html.unescape(result.group(1)))["shots"]["final"]
        if final["state"] != want_state or final["status"] != want_status:
            problems.append(f"#{flags}: the replay differs from --no-mouse" + first_difference(final["state"], want_state)
                            + f" / status {final['status']!r} against {want_status!r}")
        hidden = "hidden" in strip.group(1)
        if hidden != ("nostatus" in flags) or html.unescape(strip.group(2)) != ("" if hidden else want_status.rstrip("\n")):
            problems.append(f"#{flags}: the strip is {strip.group(1)!r} with {strip.group(2)!r}")
    print("  address flags: #nomouse replays as --no-mouse; #nostatus leaves the strip out")


# ---- the page's screenshot ----


def read_png(path):
    """Width, height and rows of RGB(A) bytes of an 8-bit, non-interlaced PNG."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise Failure(f"{path} is not a PNG")
    pos, idat, header = 8, b"", None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos : pos + 8])
        body = data[pos + 8 : pos + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    width, height, depth, colour, _, _, interlace = header
    if depth != 8 or colour not in (2, 6) or interlace:
        raise Failure(f"{path}: a PNG this check does not read (depth {depth}, colour type {colour})")
    channels = 3 if colour == 2 else 4
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1 : (y + 1) * (stride + 1)])
        for x in range(stride):
            a = line[x - channels] if x >= channels else 0
            b = previous[x]
            c = previous[x - channels] if x >= channels else 0
            if kind == 1:
                line[x] = (line[x] + a) & 255
            elif kind == 2:
                line[x] = (line[x] + b) & 255
            elif kind == 3:
                line[x] = (line[x] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(bytes(line))
        previous = line
    return width, height, channels, rows


def wait_for(tools, session, expression, what, seconds=60):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if tools.evaluate(session, expression):
            return
        time.sleep(0.05)
    raise Failure(f"the page did not {what} within {seconds} s")


def check_interactive(base, binary, scratch, keep, problems):
    """The page opened without a script (real time, driven over the DevTools protocol): a screenshot
    shows the setup screen, blue with grey text at 4:3; then Space, pressed as a browser key, starts
    the picture in graphics mode, and a drag of the mouse over the finished picture zooms into it as
    the same drag replayed as a gesture token does, with the status strip as the window shows it."""
    tools = DevTools(os.path.join(scratch, "profile-interactive"))
    try:
        check_browser_language(tools, base, problems)
        zoomed = replayed_zoom(tools, base)
        target, session = tools.open("about:blank")
        tools.call("Emulation.setDeviceMetricsOverride",
                   {"width": 800, "height": 660, "deviceScaleFactor": 1, "mobile": False}, session)
        tools.call("Page.navigate", {"url": base + "#lang=sv"}, session)
        wait_for(tools, session, f"{MESSAGE}.startsWith('Klicka')", "start the program")
        wait_for(tools, session, "document.getElementById('velomi-screen').width === 640 && "
                 "document.getElementById('velomi-screen').height === 400", "show the text screen")
        time.sleep(0.3)
        shot = os.path.join(keep or scratch, "web-setup.png")
        with open(shot, "wb") as f:
            f.write(base64.b64decode(tools.call("Page.captureScreenshot", {"format": "png"}, session)["data"]))
        check_setup_screenshot(shot, problems)
        ratio = tools.evaluate(session, "(function(){var r=document.getElementById('velomi-screen')"
                                        ".getBoundingClientRect();return r.width/r.height;})()")
        if abs(ratio - 4 / 3) > 0.01:
            problems.append(f"the screen is shown at {ratio:.3f}:1, not 4:3")
        check_uploads(tools, session, scratch, problems)
        check_downloads(tools, session, binary, scratch, problems)
        press(tools, session, " ", "Space", 32)
        wait_for(tools, session, "document.getElementById('velomi-screen').height === 480",
                 "switch to graphics after a Space key", 30)
        check_mouse_zoom(tools, session, zoomed, problems)
        check_mouse_pan_and_wheel(tools, session, problems)
        press(tools, session, "q", "KeyQ", 81)
        wait_for(tools, session, "document.getElementById('velomi-screen').height === 400",
                 "go back to the setup screen after q", 30)
        # Q asks first: the zoom's, the pans' and the wheel's views are not saved; j ends.
        press(tools, session, "q", "KeyQ", 81)
        wait_for(tools, session, f"{STRIP}.startsWith('Osparade vyer i historiken: 4 ')",
                 "ask before q ends the program with views not saved", 30)
        if tools.evaluate(session, "document.body.classList.contains('velomi-ended')"):
            problems.append("q ended the page's program with views not saved, without asking")
        press(tools, session, "j", "KeyJ", 74)
        check_ended(tools, session, "sv", problems)
        print("  interactive: setup screen shown; Space started the picture, q went back, q ended the program")
    except Failure as e:
        problems.append(f"interactive page: {e}")
    finally:
        tools.close()


MESSAGE = "document.getElementById('velomi-message').textContent"
# The page's own words that the checks look for, in either language.
ENDED = {"sv": ("Programmet har slutat (0)", "Starta igen"), "en": ("The program has ended (0)", "Start again")}
FOOTER = {"sv": ("Skärmen som PNG", "Ladda ned vyn", "(inga sparade vyer)"),
          "en": ("Screen as PNG", "Download view", "(no saved views)")}
FOOTER_TEXTS = ("(function(){var v=document.getElementById('velomi-views');return [document.documentElement.lang,"
                "document.getElementById('velomi-png').textContent,document.getElementById('velomi-download')"
                ".textContent,v.options.length?v.options[v.options.length-1].textContent:''];})()")


def check_ended(tools, session, language, problems):
    """q on the setup screen ends the program: the page says so and offers to start again, in its language."""
    words, button = ENDED[language]
    wait_for(tools, session, f"{MESSAGE}.includes({json.dumps(words)})", f"end after q on the setup screen ({language})", 30)
    if not tools.evaluate(session, "!document.getElementById('velomi-restart').hidden && "
                                   "document.body.classList.contains('velomi-ended') && "
                                   f"document.getElementById('velomi-restart').textContent === {json.dumps(button)}"):
        problems.append(f"the ended page ({language}) shows no button {button!r} to start the program again")


# The drag over the finished default picture: from and to, in the page's CSS pixels relative to the
# canvas's top left corner (the canvas is shown at 4:3, larger than the screen's 640 x 480).
MOUSE_DRAG = ((130, 120), (390, 310))
CANVAS_DIGEST = """(function () {
  var c = document.getElementById('velomi-screen');
  var d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data, h = 2166136261, g = 0;
  for (var i = 0; i < d.length; ++i) { h = Math.imul(h ^ d[i], 16777619) >>> 0; g = (g * 31 + d[i]) >>> 0; }
  return c.width + 'x' + c.height + ' ' + h + ' ' + g;
})()"""
STRIP = "document.getElementById('velomi-status').textContent"


def canvas_rect(tools, session):
    return tools.evaluate(session, "(function(){var r=document.getElementById('velomi-screen')"
                                   ".getBoundingClientRect();return [r.left,r.top,r.width,r.height];})()")


def screen_point(rect, point):
    """The screen's pixel under a CSS point of the canvas, as the page maps it (640 x 480 graphics)."""
    left, top, width, height = rect
    x, y = point
    return int((x - left) / width * 640 // 1), int((y - top) / height * 480 // 1)


def check_browser_language(tools, base, problems):
    """Without lang= in the address the page speaks the browser's language (sv* Swedish, any other
    English), as lang= gives it; the footer's switch is the same address with the other language."""
    screens = {}
    for language, address in (("sv-SE", ""), ("en-US", ""), ("sv-SE", "&lang=en"), ("en-US", "&lang=sv")):
        target, session = tools.open("about:blank")
        agent = tools.evaluate(session, "navigator.userAgent")
        tools.call("Emulation.setUserAgentOverride", {"userAgent": agent, "acceptLanguage": language}, session)
        tools.call("Page.navigate", {"url": base + "#keys=%7Bshot%3Asetup%7Dq&seed=1" + address}, session)
        wait_for(tools, session, "document.getElementById('velomi-result').getAttribute('data-done') === '1'",
                 f"replay q with the browser in {language}", 60)
        result = json.loads(tools.evaluate(session, "document.getElementById('velomi-result').textContent"))
        switch = tools.evaluate(session, "document.getElementById('velomi-lang').getAttribute('href')")
        if tools.evaluate(session, "navigator.language") != language:
            raise Failure(f"the browser's language could not be set to {language}")
        screens[(language, address)] = (result.get("shots", {}).get("setup", {}).get("text"), switch)
        shown = "en" if address == "&lang=en" or (language == "en-US" and not address) else "sv"
        footer = tools.evaluate(session, FOOTER_TEXTS)
        if footer != [shown, *FOOTER[shown]]:
            problems.append(f"the browser in {language} with {address!r}: the page's words are {footer}, "
                            f"not {[shown, *FOOTER[shown]]}")
        tools.call("Target.closeTarget", {"targetId": target})
    sv, en = screens[("sv-SE", "")], screens[("en-US", "")]
    if sv[0] is None or sv[0] == en[0] or sv[0] != screens[("en-US", "&lang=sv")][0] \
            or en[0] != screens[("sv-SE", "&lang=en")][0]:
        problems.append("the page's language does not follow the browser's (sv-SE, en-US) or lang= does not win")
    keys = "#keys=%7Bshot%3Asetup%7Dq&seed=1&lang="
    want = {("sv-SE", ""): keys + "en", ("en-US", ""): keys + "sv", ("sv-SE", "&lang=en"): keys + "sv",
            ("en-US", "&lang=sv"): keys + "en"}
    for case, href in want.items():
        if screens[case][1] != href:
            problems.append(f"the language switch of {case} leads to {screens[case][1]!r}, not {href!r}")
    # The English page's own words at its start and when the program has ended.
    target, session = tools.open("about:blank")
    tools.call("Page.navigate", {"url": base + "#lang=en"}, session)
    wait_for(tools, session, f"{MESSAGE}.startsWith('Click the screen')", "start the program in English")
    press(tools, session, "q", "KeyQ", 81)
    check_ended(tools, session, "en", problems)
    tools.call("Target.closeTarget", {"targetId": target})
    print("  language: the browser's without lang=, lang= wins, the switch keeps the address")


def replayed_zoom(tools, base):
    """The canvas and status line after the mouse drag of MOUSE_DRAG replayed as a gesture token."""
    target, session = tools.open("about:blank")
    tools.call("Emulation.setDeviceMetricsOverride",
               {"width": 800, "height": 660, "deviceScaleFactor": 1, "mobile": False}, session)
    tools.call("Page.navigate", {"url": base + "#lang=sv"}, session)
    wait_for(tools, session, f"{MESSAGE}.startsWith('Klicka')", "start the program for the mouse's drag")
    rect = canvas_rect(tools, session)
    points = [(round(rect[0] + x), round(rect[1] + y)) for x, y in MOUSE_DRAG]
    (x1, y1), (x2, y2) = (screen_point(rect, p) for p in points)
    keys = urllib.parse.quote(f"{{space}}{{drag:{x1},{y1},{x2},{y2}}}", safe="")
    tools.call("Page.navigate", {"url": base + f"#keys={keys}&seed=1&lang=sv"}, session)
    wait_for(tools, session, "document.getElementById('velomi-result').getAttribute('data-done') === '1'",
             "replay the drag as a gesture token", 120)
    result = json.loads(tools.evaluate(session, "document.getElementById('velomi-result').textContent"))
    state = json.loads(result["shots"]["final"]["state"])
    zoomed = {"canvas": tools.evaluate(session, CANVAS_DIGEST), "strip": tools.evaluate(session, STRIP),
              "status": result["shots"]["final"]["status"], "points": points,
              # the screen pixel of the picture's first one: column 2 - offsetX, row 2 - offsetY
              "corner": (2 - state["offsetX"], 2 - state["offsetY"])}
    tools.call("Target.closeTarget", {"targetId": target})
    return zoomed


def check_mouse_zoom(tools, session, zoomed, problems):
    """A drag of the mouse over the finished picture: the status strip says the picture is finished
    and how to zoom, and the drag gives the picture (and then the strip) of the same drag replayed."""
    with open(os.path.join(GOLDEN, "gesture-zoom-drag", "expected", "out", "zoomed.status"), encoding="utf-8") as f:
        finished = f.read().rstrip("\n")
    if zoomed["status"] != finished + "\n" or zoomed["strip"] != finished:
        problems.append(f"the replayed drag ends with the status {zoomed['status']!r} and the strip {zoomed['strip']!r}, "
                        f"expected {finished!r}")
    # Before the drag the strip says the picture is finished (without the history's "view 2 of 2").
    wait_for(tools, session, f"{STRIP}.startsWith({json.dumps(finished.split(',')[0])})",
             "say in the strip that the picture is finished", 120)
    before = tools.evaluate(session, CANVAS_DIGEST)
    view_before = page_view(tools, session)
    (x1, y1), (x2, y2) = zoomed["points"]
    mouse = lambda kind, x, y, buttons: tools.call("Input.dispatchMouseEvent", {  # noqa: E731
        "type": kind, "x": x, "y": y, "button": "left", "buttons": buttons, "clickCount": 1}, session)
    mouse("mouseMoved", x1, y1, 0)
    mouse("mousePressed", x1, y1, 1)
    mouse("mouseMoved", x1 + 40, y2, 1)  # a tall, narrow rectangle first: the box is the picture's shape
    narrow = tools.evaluate(session, OVERLAY_FRAME)
    for step in range(1, 6):
        mouse("mouseMoved", x1 + (x2 - x1) * step / 5, y1 + (y2 - y1) * step / 5, 1)
    held = tools.evaluate(session, OVERLAY_FRAME)
    held_canvas = tools.evaluate(session, CANVAS_DIGEST)
    mouse("mouseReleased", x2, y2, 0)
    try:
        wait_for(tools, session, f"{CANVAS_DIGEST} === {json.dumps(zoomed['canvas'])} && {STRIP} === "
                 f"{json.dumps(finished)}", "draw the zoomed picture of the replayed drag after the mouse's drag", 120)
    except Failure as e:
        problems.append(f"{e} (the canvas was {before}, is {tools.evaluate(session, CANVAS_DIGEST)}, "
                        f"expected {zoomed['canvas']}; the strip says {tools.evaluate(session, STRIP)!r})")
        return
    if before == zoomed["canvas"]:
        problems.append("the drag's picture is the picture before the drag")
    check_drag_frame(narrow, held, held_canvas == before, view_before, page_view(tools, session), zoomed["corner"],
                     canvas_rect(tools, session), tools.evaluate(session, "document.getElementById('velomi-overlay').hidden"),
                     problems)
    print("  mouse: a drag on the canvas zoomed as the replayed gesture token does; the strip shows the finished line")


# The overlay while a drag is held: whether it is shown, where it lies (CSS pixels), and the
# bounds of its white and black pixels (in its own pixels) with their counts and the other ones'.
OVERLAY_FRAME = """(function () {
  var o = document.getElementById('velomi-overlay'), r = o.getBoundingClientRect();
  var d = o.getContext('2d').getImageData(0, 0, o.width, o.height).data;
  var white = [1e9, 1e9, -1, -1, 0], black = [1e9, 1e9, -1, -1, 0], other = 0;
  for (var y = 0; y < o.height; ++y) for (var x = 0; x < o.width; ++x) {
    var i = 4 * (y * o.width + x);
    if (d[i + 3] === 0) continue;
    var box = d[i] === 255 && d[i + 1] === 255 && d[i + 2] === 255 ? white : d[i] + d[i + 1] + d[i + 2] === 0 ? black : null;
    if (!box) { ++other; continue; }
    box[0] = Math.min(box[0], x); box[1] = Math.min(box[1], y); box[2] = Math.max(box[2], x); box[3] = Math.max(box[3], y);
    ++box[4];
  }
  return {hidden: o.hidden, rect: [r.left, r.top, r.width, r.height], size: [o.width, o.height], white: white,
          black: black, other: other};
})()"""


def page_view(tools, session):
    """The running program's view, as the page's PNG carries it: left, top and step."""
    text = tools.evaluate(session, "(function(){var a=Module._velomi_png_text(0),s='';"
                                   "while(HEAPU8[a])s+=String.fromCharCode(HEAPU8[a++]);return s;})()")
    lines = text.splitlines()
    if len(lines) != 13:
        raise Failure(f"the page's view is not a view of 13 lines: {text!r}")
    return {"left": float(lines[2]), "top": float(lines[3]), "step": float(lines[4]), "width": int(lines[7])}


def check_drag_frame(narrow, held, screen_unchanged, before, after, corner, rect, hidden_after, problems):
    """While the drag was held the page drew, over the canvas and not into the program's screen, a
    white frame on a black edge: for a tall narrow rectangle a box of the picture's shape, and at
    the release's point the outline of the box the release then zoomed to (its lines a screen pixel
    outside the new view's extent in the old view's pixels, as the zoom box draws them); it took the
    frame away after the release."""
    left, top, width, height = rect
    per_pixel = width / 640  # CSS pixels per screen pixel (the 640 x 480 screen)

    def frame_of(overlay):
        """The white frame's outer edges in CSS pixels of the canvas, or None."""
        scale = overlay["size"][0] / overlay["rect"][2] if overlay["rect"][2] else 0
        w = overlay["white"]
        return [v / scale for v in (w[0], w[1], w[2] + 1, w[3] + 1)] if scale and w[4] and not overlay["hidden"] else None

    shape = frame_of(narrow)
    # In screen pixels the box inside the frame's lines is 4:3 but for the rounding of its height.
    sides = [(shape[2] - shape[0]) / per_pixel - 2, (shape[3] - shape[1]) / per_pixel - 2] if shape else None
    if sides is None or abs(sides[0] * 3 / 4 - sides[1]) > 2:
        problems.append(f"for a tall narrow drag the page's frame was {shape}, not a box of the picture's 4:3 shape")
    # The zoomed box in the old view's pixels, from the picture's corner on the screen.
    box = [corner[0] + (after["left"] - before["left"]) / before["step"],
           corner[1] + (before["top"] - after["top"]) / before["step"]]
    box += [box[0] + after["width"] * after["step"] / before["step"], box[1] + 480 * after["step"] / before["step"]]
    want = [round((v + d) * per_pixel, 1) for v, d in zip(box, (-1, -1, 1, 1))]
    frame = frame_of(held)
    got = [round(v, 1) for v in frame] if frame else None
    near = got is not None and all(abs(g - w) <= per_pixel for g, w in zip(got, want))
    if held["hidden"] or [round(v) for v in held["rect"]] != [round(v) for v in rect] or not near:
        problems.append(f"while the drag was held the page's frame was {got} (shown: {not held['hidden']}, over "
                        f"{held['rect']}), not the box the drag gave, {want} (CSS pixels of the canvas at {rect})")
    white, black = held["white"], held["black"]
    if held["other"] or not black[4] or black[0] >= white[0] or black[2] <= white[2]:
        problems.append(f"the drag's frame is not white on a black edge: white {white}, black {black}, "
                        f"{held['other']} other pixels")
    if not screen_unchanged:
        problems.append("the program's screen changed while the drag was held (the frame belongs over it, not in it)")
    if not hidden_after:
        problems.append("the drag's frame is still shown after the release")


def check_mouse_pan_and_wheel(tools, session, problems):
    """Over the finished picture, a Shift drag and a middle-button drag move the view by the pixels
    dragged, and a wheel notch towards the user zooms out by 2 about the pointer: the running
    program's view after each, as its PNG carries it."""
    with open(os.path.join(GOLDEN, "gesture-zoom-drag", "expected", "out", "zoomed.status"), encoding="utf-8") as f:
        finished = f.read().split(",")[0]
    rect = canvas_rect(tools, session)
    at = lambda x, y: (round(rect[0] + x), round(rect[1] + y))  # noqa: E731

    def redrawn(shown, what):
        """Waits until the picture of the gesture's new view is drawn (another picture than `shown`, finished)."""
        wait_for(tools, session, f"{CANVAS_DIGEST} !== {json.dumps(shown)} && {STRIP}.startsWith({json.dumps(finished)})",
                 what, 60)

    for what, button, buttons, modifiers, (p1, p2) in (
            ("a Shift drag", "left", 1, 8, (at(300, 200), at(260, 250))),
            ("a middle-button drag", "middle", 4, 0, (at(200, 300), at(330, 240)))):
        view, shown = page_view(tools, session), tools.evaluate(session, CANVAS_DIGEST)
        mouse = lambda kind, x, y, held: tools.call("Input.dispatchMouseEvent", {  # noqa: E731
            "type": kind, "x": x, "y": y, "button": button, "buttons": held, "modifiers": modifiers,
            "clickCount": 1}, session)
        mouse("mouseMoved", *p1, 0)
        mouse("mousePressed", *p1, buttons)
        for step in range(1, 5):
            mouse("mouseMoved", p1[0] + (p2[0] - p1[0]) * step / 4, p1[1] + (p2[1] - p1[1]) * step / 4, buttons)
        mouse("mouseReleased", *p2, 0)
        redrawn(shown, f"draw the picture after {what}")
        moved = page_view(tools, session)
        (x1, y1), (x2, y2) = screen_point(rect, p1), screen_point(rect, p2)
        want = {"left": view["left"] - (x2 - x1) * view["step"], "top": view["top"] + (y2 - y1) * view["step"],
                "step": view["step"]}
        if any(abs(moved[k] - want[k]) > 1e-9 * abs(view["step"]) + 1e-15 for k in want) or moved == view:
            problems.append(f"{what} from {(x1, y1)} to {(x2, y2)} gave the view {moved}, not {want}")
    view, shown = page_view(tools, session), tools.evaluate(session, CANVAS_DIGEST)
    point = at(400, 120)
    tools.call("Input.dispatchMouseEvent", {"type": "mouseWheel", "x": point[0], "y": point[1], "deltaX": 0,
                                            "deltaY": 100}, session)
    redrawn(shown, "draw the picture after a wheel notch")
    out = page_view(tools, session)
    x, y = screen_point(rect, point)
    kept = abs((out["left"] + x * out["step"]) - (view["left"] + x * view["step"])) <= 2 * out["step"] and \
        abs((out["top"] - y * out["step"]) - (view["top"] - y * view["step"])) <= 2 * out["step"]
    if abs(out["step"] - 2 * view["step"]) > 1e-12 * view["step"] or not kept:
        problems.append(f"a wheel notch towards the user at {(x, y)} gave the view {out} after {view}: not twice as "
                        "large about the pointer")
    print("  mouse: a Shift drag and a middle drag moved the view by the pixels dragged; the wheel zoomed out by 2")


def press(tools, session, key, code, virtual_key):
    """A key pressed and released, as the browser reports a real one."""
    for kind in ("keyDown", "keyUp"):
        tools.call("Input.dispatchKeyEvent", {"type": kind, "key": key, "code": code, "windowsVirtualKeyCode": virtual_key,
                                              "text": key if kind == "keyDown" else ""}, session)


def check_uploads(tools, session, scratch, problems):
    """Files added through the page's file input: each faulty one refused with one message naming it,
    nothing written; a good palette and view put into the folder."""
    folder = os.path.join(scratch, "uploads")
    os.makedirs(folder)
    cases = [  # name, size, words of the message (the page is in Swedish), kept
        ("bad name.pal", 768, "namnet ska vara", False),
        ("SHORT.PAL", 767, "768 byte", False),
        ("VELOMI.pal", 768, "redan en fil med det namnet", False),
        ("huge.fid", 5000, "1 till 4096 byte", False),
        ("notes.txt", 10, "sluta på .fid eller .pal", False),
        ("NEW.PAL", 768, "finns i mappen nu", True),
        ("7.fid", 152, "finns i mappen nu", True),
    ]
    input_id = tools.call("Runtime.evaluate", {"expression": "document.getElementById('velomi-upload')"},
                          session)["result"]["objectId"]
    for name, size, words, kept in cases:
        path = os.path.join(folder, name)
        with open(path, "wb") as f:
            f.write(bytes(i % 64 for i in range(size)))
        tools.evaluate(session, "document.getElementById('velomi-message').textContent = ''")
        tools.call("DOM.setFileInputFiles", {"files": [path], "objectId": input_id}, session)
        try:
            wait_for(tools, session, "document.getElementById('velomi-message').textContent !== ''",
                     f"answer the upload of {name}", 10)
        except Failure as e:
            problems.append(str(e))
            continue
        message = tools.evaluate(session, "document.getElementById('velomi-message').textContent")
        listing = tools.evaluate(session, "FS.readdir('/idb/folder').join('/')").split("/")
        if words not in message or (name in listing) != kept or (kept and f'"{name}"' not in message):
            problems.append(f"upload of {name} ({size} bytes): message {message!r}, in the folder: {name in listing}")
        if not kept and name.lower() not in message.lower():
            problems.append(f"upload of {name}: the message {message!r} does not name the file")
    print(f"  uploads: {len(cases)} files offered, the faulty ones refused with one message each")


def check_downloads(tools, session, binary, scratch, problems):
    """The buttons' downloads: the saved view chosen (the uploaded 7.fid) as the same bytes, and the
    screen as a PNG of the canvas (the text screen, 640 x 400) that carries the page's view, so that
    `velomi info` reads from it what it reads from that view as a file. A view the program's folder
    gains shows in the list with its title."""
    folder = os.path.join(scratch, "downloads")
    os.makedirs(folder)
    tools.call("Browser.setDownloadBehavior", {"behavior": "allow", "downloadPath": folder})

    def fetched(name):
        path = os.path.join(folder, name)
        deadline = time.monotonic() + 20
        while time.monotonic() < deadline:
            if os.path.isfile(path) and not os.path.exists(path + ".crdownload"):
                with open(path, "rb") as f:
                    return f.read()
            time.sleep(0.05)
        raise Failure(f"no download {name}")

    try:
        tools.evaluate(session, "(function(){var v=document.getElementById('velomi-views');v.focus();"
                                "v.value='7.fid';document.getElementById('velomi-download').click();})()")
        got = fetched("7.fid")
        want = bytes(i % 64 for i in range(152))
        if got != want:
            problems.append(f"the downloaded view 7.fid has other bytes than the folder's ({len(got)} bytes)")
        tools.evaluate(session, "document.getElementById('velomi-png').click()")
        shot = os.path.join(folder, "velomi.png")
        fetched("velomi.png")
        width, height, _, _ = read_png(shot)
        if (width, height) != (640, 400):
            problems.append(f"the screen's PNG is {width}x{height}, not the text screen's 640x400")
        view = tools.evaluate(session, "(function(){var a=Module._velomi_png_text(0),s='';"
                                       "while(HEAPU8[a])s+=String.fromCharCode(HEAPU8[a++]);return s;})()")
        as_file = os.path.join(folder, "page.fid")
        with open(as_file, "wb") as f:
            f.write(view.encode("latin-1"))
        infos = [subprocess.run([binary, "info", path], capture_output=True, text=True, timeout=60)
                 for path in (shot, as_file)]
        if len(view.splitlines()) != 13 or infos[0].returncode != 0 or infos[0].stdout != infos[1].stdout:
            problems.append(f"velomi info of the screen's PNG (exit {infos[0].returncode}): "
                            f"{(infos[0].stdout + infos[0].stderr).strip()!r}, of the page's view: "
                            f"{(infos[1].stdout + infos[1].stderr).strip()!r}")
        listed = tools.evaluate(session, "(function(){FS.writeFile('/idb/folder/TITLED.FID','Spiral arm\\r\\n0\\r\\n');"
                                         "Module.velomiSaveFolder();return Array.prototype.map.call("
                                         "document.getElementById('velomi-views').options,"
                                         "function(o){return o.textContent;}).join('|');})()")
        if "TITLED.FID \u2014 Spiral arm" not in listed.split("|"):
            problems.append(f"a view written to the folder is not listed with its title: {listed!r}")
        tools.evaluate(session, "FS.unlink('/idb/folder/TITLED.FID');Module.velomiSaveFolder()")
        print("  downloads: the saved view as its bytes, the screen as a 640x400 PNG that velomi info reads "
              "as the page's view; a new view listed with its title")
    except Failure as e:
        problems.append(f"downloads: {e}")


def check_setup_screenshot(shot, problems):
    """The setup screen's colours, each over a good part of the page: black ground, the red frame,
    yellow text and the blue value fields."""
    width, height, channels, rows = read_png(shot)
    counts = {}
    for row in rows[::2]:
        for x in range(0, width * channels, channels * 2):
            colour = tuple(row[x : x + 3])
            counts[colour] = counts.get(colour, 0) + 1
    total = sum(counts.values())
    shares = {name: counts.get(rgb, 0) / total for name, rgb in
              (("black", (0, 0, 0)), ("red", (170, 0, 0)), ("yellow", (255, 255, 85)), ("blue", (0, 0, 170)))}
    low = {name: share for name, share in shares.items() if share < 0.02}
    if low:
        problems.append(f"the page's screenshot {shot} shows no setup screen (too little of {low})")
    else:
        print(f"  screenshot: {shot} ({width}x{height}): " + ", ".join(f"{n} {v:.0%}" for n, v in shares.items()))


BASE = ""


def main():
    global BASE
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--web", default=os.path.join(ROOT, "build", "web"))
    parser.add_argument("--binary", default=os.path.join(ROOT, "build", "release", "velomi"))
    parser.add_argument("--only", nargs="*", help="only these scenarios (and no other checks)")
    parser.add_argument("--keep", help="keep the page's screenshot in this folder (made when missing)")
    args = parser.parse_args()
    args.binary = os.path.abspath(args.binary)
    for needed in (os.path.join(args.web, "index.html"), os.path.join(args.web, "velomi.wasm")):
        if not os.path.isfile(needed):
            sys.exit(f"test-web: {needed} is missing (make web)")
    if shutil.which("chromium") is None:
        sys.exit("test-web: chromium is missing (scripts/install-web-deps.sh)")

    if args.keep:
        os.makedirs(args.keep, exist_ok=True)
    server = Server(args.web)
    lone = Server(args.web, isolated=False)
    BASE = f"http://127.0.0.1:{server.port}/index.html"
    LONE = f"http://127.0.0.1:{lone.port}/index.html"
    scratch = tempfile.mkdtemp(prefix="velomi-web-test-")
    problems, results = [], {}
    started = time.monotonic()
    try:
        names = args.only if args.only else SCENARIOS
        print(f"test-web: {len(names)} golden scenarios in the page at {BASE} (cross-origin isolated: every core)"
              f" and at {LONE} (not: one thread)", flush=True)
        ways = [(True, BASE, True, names), (False, LONE, True, names),
                (False, LONE, False, [n for n in names if n in NOFMA_SCENARIOS])]
        for threaded, base, fma, these in ways:
            for name in these:
                try:
                    run_scenario(name, base, scratch, problems, results if threaded else {}, threaded, fma)
                except Failure as e:
                    problems.append(f"{name}: {e}" + ("" if threaded else " (one thread)") + ("" if fma else " (#nofma)"))
        if not args.only:
            if not os.access(args.binary, os.X_OK):
                problems.append(f"{args.binary} is missing (make build)")
            else:
                check_view_round_trip(args.binary, results, scratch, problems)
                check_address_flags(args.binary, BASE, scratch, problems)
            check_faulty_addresses(BASE, scratch, problems)
            check_saved_folder_name(BASE, scratch, problems)
            check_interactive(BASE, args.binary, scratch, args.keep, problems)
    finally:
        server.close()
        lone.close()
        shutil.rmtree(scratch, ignore_errors=True)
    print(f"test-web: {time.monotonic() - started:.0f} s")
    if problems:
        print(f"test-web: {len(problems)} problem(s):")
        for p in problems:
            print("  " + p)
        sys.exit(1)
    print("test-web: all passed")


if __name__ == "__main__":
    main()
