#!/usr/bin/env python3
"""Serves the built page (build/web/) on 127.0.0.1, with the two headers that make it cross-origin
isolated, so that it computes on every core (Cross-Origin-Opener-Policy: same-origin,
Cross-Origin-Embedder-Policy: require-corp). --no-isolation leaves them out: the page then runs on
one thread and says so.

Usage: web_serve.py [--port 8000] [--no-isolation] FOLDER
"""

import argparse
import functools
import http.server

ISOLATION_HEADERS = {
    "Cross-Origin-Opener-Policy": "same-origin",
    "Cross-Origin-Embedder-Policy": "require-corp",
}


class Handler(http.server.SimpleHTTPRequestHandler):
    isolated = True
    quiet = False

    def end_headers(self):
        if self.isolated:
            for name, value in ISOLATION_HEADERS.items():
                self.send_header(name, value)
        super().end_headers()

    def log_message(self, *args):
        if not self.quiet:
            super().log_message(*args)


def handler(folder, isolated, quiet=False):
    """A request handler for `folder`, with or without the isolation headers."""
    cls = type("PageHandler", (Handler,), {"isolated": isolated, "quiet": quiet})
    return functools.partial(cls, directory=folder)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--port", type=int, default=8000)
    parser.add_argument("--no-isolation", action="store_true", help="leave the two headers out (one thread)")
    parser.add_argument("folder")
    args = parser.parse_args()
    server = http.server.ThreadingHTTPServer(("127.0.0.1", args.port), handler(args.folder, not args.no_isolation))
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
