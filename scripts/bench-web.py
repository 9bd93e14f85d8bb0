#!/usr/bin/env python3
"""How long the web page takes to draw the default picture, in real time, beside the desktop program.

Opens build/web/ in headless chromium (real time, no virtual time) through the DevTools protocol
over a pipe, replays "{space}" (the default Mandelbrot picture, drawn to the end) several times and
reads the time the page measured around the program's run (Module.velomiReplayMs: set-up screen,
the picture, the page's drawing and its turns to the browser). The desktop program's headless run of
the same script on one thread is timed in the same run, for the ratio.

Usage: bench-web.py [--web build/web] [--binary build/release/velomi] [--runs N]
"""

import argparse
import functools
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

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from web_devtools import DevTools  # noqa: E402


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


def page_time(tools, address):
    target, session = tools.open(address)
    deadline = time.monotonic() + 120
    while time.monotonic() < deadline:
        value = tools.evaluate(session, "(function(){var e=document.getElementById('velomi-result');"
                                        "return e && e.getAttribute('data-done') ? e.textContent : '';})()")
        if value:
            tools.call("Target.closeTarget", {"targetId": target})
            result = json.loads(value)
            if "error" in result:
                raise RuntimeError(result["error"])
            return result["replayMs"]
        time.sleep(0.05)
    raise RuntimeError("the page gave no result in 120 s")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--web", default=os.path.join(ROOT, "build", "web"))
    parser.add_argument("--binary", default=os.path.join(ROOT, "build", "release", "velomi"))
    parser.add_argument("--runs", type=int, default=5)
    args = parser.parse_args()

    httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), functools.partial(QuietHandler, directory=args.web))
    threading.Thread(target=httpd.serve_forever, daemon=True).start()
    scratch = tempfile.mkdtemp(prefix="velomi-web-bench-")
    tools = DevTools(os.path.join(scratch, "profile"))
    try:
        address = f"http://127.0.0.1:{httpd.server_address[1]}/index.html#keys=%7Bspace%7D&seed=1"
        page = [page_time(tools, address) for _ in range(args.runs)]
        desktop = []
        folder = os.path.join(scratch, "desktop")
        os.makedirs(folder)
        for _ in range(args.runs):
            started = time.monotonic()
            subprocess.run([args.binary, "--headless", "--dir", folder, "--seed", "1", "--threads", "1",
                            "--keys", " "], check=True, capture_output=True)
            desktop.append((time.monotonic() - started) * 1000)
    finally:
        tools.close()
        httpd.shutdown()
        shutil.rmtree(scratch, ignore_errors=True)
    load = os.getloadavg()[0]
    p, d = statistics.median(page), statistics.median(desktop)
    print(f"default picture, median of {args.runs} ({os.cpu_count()} cores, load average {load:.1f}):")
    print(f"  web page (headless chromium, one thread): {p:.0f} ms  (runs: {', '.join(f'{v:.0f}' for v in page)})")
    print(f"  desktop headless, --threads 1 (whole process): {d:.0f} ms")
    print(f"  ratio page / desktop: {p / d:.1f}")


if __name__ == "__main__":
    sys.exit(main())
