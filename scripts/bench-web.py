#!/usr/bin/env python3
"""How long the web page takes to draw a picture, in real time, beside the desktop program.

Opens build/web/ in headless chromium (real time, no virtual time) through the DevTools protocol
over a pipe and replays a key script that draws a picture to the end, several times, reading the
time the page measured around the program's run (Module.velomiReplayMs: set-up screen, the picture,
the page's drawing and its turns to the browser). Two pictures: the default Mandelbrot picture
("{space}") and a deep view (1024 x 768 at a step of 2e-9, 1000 iterations) loaded from a saved
view put into the page's folder first. The page is timed served cross-origin isolated (its threaded
build, every core) and served without the headers (one thread); the desktop program's headless run
of the same script on one thread is timed in the same run, for the ratios.

The page on one thread is timed a second time with #nofma (its build without the fused multiply-add,
which browsers without relaxed SIMD run), for the multiply-add's share. With --against DIR, the page
built in DIR (another build's build/web/, say main's) is timed on one
thread in the same run as well. Each run takes every way once, in turn, so that the machine's load
falls on all of them alike; the end lists the two goals (the page within 2.5 times the desktop on
one thread, and the threaded page at least 6 times the page on one thread on the deep view).

Usage: bench-web.py [--web build/web] [--binary build/release/velomi] [--runs N] [--against DIR]
"""

import argparse
import http.server
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import web_serve  # noqa: E402
from web_devtools import DevTools  # noqa: E402

# The deep view as a saved view (the chooser lists it after the ten kinds: third row, third column).
DEEP_VIEW = "\n".join(["Djup", "101", "-0.7436447860", "0.1318252536", "0.000000002", "1", "1", "1024", "768",
                       "VELOMI.PAL", "0", "0", "1000"]) + "\n"
DEEP_FILE = "deep.fid"
PICTURES = [
    ("default", "{space}"),
    ("deep", "{enter}{down}{down}{right}{right}{enter}{space}"),
]
PAGE_TIMEOUT_S = 300


def evaluate(tools, session, expression):
    """The expression's value in the tab, None while it has no page to evaluate it in (a cross-origin
    isolated page replaces the tab's first context as it loads)."""
    try:
        return tools.evaluate(session, expression)
    except RuntimeError as e:
        if "execution context" in str(e):
            return None
        raise


def result_of(tools, session):
    return evaluate(tools, session, "(function(){var e=document.getElementById('velomi-result');"
                                    "return e && e.getAttribute('data-done') ? e.textContent : '';})()")


def put_deep_view(tools, base):
    """The deep view written into the page's folder (kept in the profile's storage)."""
    target, session = tools.open(base)
    deadline = time.monotonic() + 60
    script = ("(function(){try{FS.stat('/idb/folder/velomi.mem');}catch(e){return 'waiting';}"
              f"FS.writeFile('/idb/folder/{DEEP_FILE}', {json.dumps(DEEP_VIEW)});"
              "window.velomiBenchSaved='';FS.syncfs(false,function(e){window.velomiBenchSaved=e?String(e):'ok';});"
              "return 'written';})()")
    while evaluate(tools, session, script) != "written":
        if time.monotonic() > deadline:
            raise RuntimeError("the page's folder was not ready in 60 s")
        time.sleep(0.1)
    while not evaluate(tools, session, "window.velomiBenchSaved"):
        time.sleep(0.05)
    tools.call("Target.closeTarget", {"targetId": target})


def page_time(tools, address):
    """The page's replay time (ms), the threads it computed on, the picture's size and the lanes' unit."""
    target, session = tools.open(address)
    deadline = time.monotonic() + PAGE_TIMEOUT_S
    while time.monotonic() < deadline:
        value = result_of(tools, session)
        if value:
            tools.call("Target.closeTarget", {"targetId": target})
            result = json.loads(value)
            if "error" in result:
                raise RuntimeError(result["error"])
            final = json.loads(result["shots"]["final"]["state"])
            return result["replayMs"], result["threads"], (final["width"], final["height"]), result.get("lanes")
        time.sleep(0.05)
    raise RuntimeError(f"the page gave no result in {PAGE_TIMEOUT_S} s")


def desktop_time(binary, folder, keys):
    started = time.monotonic()
    subprocess.run([binary, "--headless", "--dir", folder, "--seed", "1", "--threads", "1", "--keys-file",
                    os.path.join(folder, "keys.txt")], check=True, capture_output=True, input=None)
    return (time.monotonic() - started) * 1000


def serve(folder, isolated):
    httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), web_serve.handler(folder, isolated, quiet=True))
    threading.Thread(target=httpd.serve_forever, daemon=True).start()
    return httpd


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--web", default=os.path.join(ROOT, "build", "web"))
    parser.add_argument("--binary", default=os.path.join(ROOT, "build", "release", "velomi"))
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--against", help="another build's page folder, timed on one thread beside this one")
    args = parser.parse_args()
    start = os.getloadavg()

    isolated, lone = serve(args.web, True), serve(args.web, False)
    other = serve(args.against, False) if args.against else None
    scratch = tempfile.mkdtemp(prefix="velomi-web-bench-")
    tools = DevTools(os.path.join(scratch, "profile"))
    rows = []
    try:
        bases = {way: f"http://127.0.0.1:{server.server_address[1]}/index.html"
                 for way, server in (("threads", isolated), ("one", lone), ("against", other)) if server}
        for base in bases.values():  # each port is an origin of its own, with its own storage
            put_deep_view(tools, base)
        flags = {"nofma": "&nofma"}  # ways that are another way's page with a flag
        bases["nofma"] = bases["one"]
        lanes = {}
        folder = os.path.join(scratch, "desktop")
        os.makedirs(folder)
        with open(os.path.join(folder, DEEP_FILE), "w", encoding="utf-8") as f:
            f.write(DEEP_VIEW)
        for name, keys in PICTURES:
            with open(os.path.join(folder, "keys.txt"), "w", encoding="utf-8") as f:
                f.write(keys)
            times = {way: [] for way in list(bases) + ["desktop"]}
            threads = 1
            # Run by run, each way once in turn, so that a change in the machine's load falls on all.
            for _ in range(args.runs):
                for way, base in bases.items():
                    address = f"{base}#keys={urllib.parse.quote(keys, safe='')}&seed=1{flags.get(way, '')}"
                    ms, used, size, lanes[way] = page_time(tools, address)
                    if name == "deep" and size != (1024, 768):
                        raise RuntimeError(f"the page did not draw the deep view ({size})")
                    times[way].append(ms)
                    if way == "threads":
                        threads = used
                times["desktop"].append(desktop_time(args.binary, folder, keys))
            rows.append((name, threads, times))
    finally:
        tools.close()
        for server in (isolated, lone, other):
            if server:
                server.shutdown()
        shutil.rmtree(scratch, ignore_errors=True)
    load = os.getloadavg()
    print(f"web page against the desktop program, median of {args.runs} runs each, the ways taken in turn "
          f"({os.cpu_count()} cores, load average at the start {start[0]:.1f} {start[1]:.1f} {start[2]:.1f}, "
          f"at the end {load[0]:.1f} {load[1]:.1f} {load[2]:.1f}):")
    goals = []
    for name, threads, times in rows:
        one, many, desk = (statistics.median(times[k]) for k in ("one", "threads", "desktop"))
        print(f"  {name}:")
        print(f"    page, one thread (not isolated):     {one:8.0f} ms  (runs: {', '.join(f'{v:.0f}' for v in times['one'])};"
              f" lanes {lanes.get('one')})")
        nofma = statistics.median(times["nofma"])
        print(f"    the same, #nofma:                    {nofma:8.0f} ms  (runs: "
              f"{', '.join(f'{v:.0f}' for v in times['nofma'])}; lanes {lanes.get('nofma')}); with / without: "
              f"{one / nofma:.2f}")
        print(f"    page, {threads} threads (isolated):        {many:8.0f} ms  "
              f"(runs: {', '.join(f'{v:.0f}' for v in times['threads'])})")
        if "against" in times:
            against = statistics.median(times["against"])
            print(f"    page of {args.against}, one thread: {against:8.0f} ms  "
                  f"(runs: {', '.join(f'{v:.0f}' for v in times['against'])}); this one / that one: "
                  f"{one / against:.2f}")
        print(f"    desktop headless, --threads 1:       {desk:8.0f} ms  (whole process; "
              f"runs: {', '.join(f'{v:.0f}' for v in times['desktop'])})")
        print(f"    page one thread / desktop: {one / desk:.2f}; page one thread / page {threads} threads: "
              f"{one / many:.2f}")
        goals.append((f"{name} view, page one thread / desktop one thread", one / desk, "<=", 2.5))
        if name == "deep":
            goals.append((f"deep view, page one thread / page {threads} threads", one / many, ">=", 6.0))
    print("goals:")
    for what, value, sense, bound in goals:
        met = value <= bound if sense == "<=" else value >= bound
        print(f"  {what}: {value:.2f} (goal {sense} {bound}: {'met' if met else 'NOT met'})")

if __name__ == "__main__":
    sys.exit(main())
