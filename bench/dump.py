#!/usr/bin/env python3
"""Dump benchmark: `zelvane --dump` without a display, beside the bare engine's own load and
Chromium's headless dump.

Serves bench/pages over http on 127.0.0.1. In each round, in turn: `zelvane --dump=source` of
the small page, run without DISPLAY (it starts its own Xvfb), timed from spawn to exit; the
yardstick (bench_minimal_view: one GTK window with one WebKit view) under its own `xvfb-run`,
timed from spawn to its "loaded"; and, when Chromium is there (on PATH as `chromium`, or
`--chromium PATH`), `chromium --headless --dump-dom` of the same page with a fresh profile,
timed from spawn to exit. Each run has a fresh HOME and XDG folders. Then one run of
`zelvane --dump=links -` over 100 addresses of small pages. Prints the medians, the per-round
ratios of the dump to the bare engine and to Chromium (target: at most half of Chromium's), and
the 100-page time beside its target. Standard library only.
"""

import argparse
import functools
import http.server
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time
from pathlib import Path

HERE = Path(__file__).resolve().parent
HUNDRED_PAGES_TARGET_S = 15.0
# The one-page dump against Chromium's headless dump of the same page.
CHROMIUM_RATIO_TARGET = 0.5


def serve(folder):
    handler = functools.partial(QuietHandler, directory=str(folder))
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


def fresh_environment(home):
    env = dict(os.environ)
    env.pop("DISPLAY", None)
    env.pop("WAYLAND_DISPLAY", None)
    for variable, folder in (("HOME", ""), ("XDG_CONFIG_HOME", "config"),
                             ("XDG_DATA_HOME", "data"), ("XDG_CACHE_HOME", "cache")):
        path = Path(home) / folder
        path.mkdir(parents=True, exist_ok=True)
        env[variable] = str(path)
    env["NO_AT_BRIDGE"] = "1"
    env["WEBKIT_DISABLE_COMPOSITING_MODE"] = "1"
    return env


def time_dump(zelvane, arguments, stdin_text=None, timeout=120):
    """Seconds from spawn to exit, and the output; None when it failed."""
    with tempfile.TemporaryDirectory(prefix="zelvane-bench-dump-") as home:
        start = time.monotonic()
        done = subprocess.run([zelvane, *arguments], input=stdin_text, capture_output=True,
                              text=True, env=fresh_environment(home), timeout=timeout)
        elapsed = time.monotonic() - start
    if done.returncode != 0:
        print(f"  failed ({done.returncode}): {done.stderr.strip()[:300]}", file=sys.stderr)
        return None, done.stdout
    return elapsed, done.stdout


def time_bare(minimal, url, timeout=60):
    """Seconds from spawn (of xvfb-run, as the dump starts its own X server) to "loaded"."""
    with tempfile.TemporaryDirectory(prefix="zelvane-bench-bare-") as home:
        start = time.monotonic()
        process = subprocess.Popen(["xvfb-run", "-a", minimal, url], stdout=subprocess.PIPE,
                                   stderr=subprocess.DEVNULL, text=True,
                                   env=fresh_environment(home), start_new_session=True)
        elapsed = None
        deadline = start + timeout
        while time.monotonic() < deadline:
            line = process.stdout.readline()
            if not line:
                break
            if line.strip() == "loaded":
                elapsed = time.monotonic() - start
                break
        os.killpg(process.pid, 15)
        process.wait()
    return elapsed


def time_chromium(chromium, url, timeout=60):
    """Seconds from spawn to exit of Chromium's headless dump of the page, or None."""
    with tempfile.TemporaryDirectory(prefix="zelvane-bench-chromium-") as home:
        # Without the network flags it tries Google's hosts at every start; as root it starts
        # only without its sandbox.
        command = [chromium, "--headless", "--disable-gpu", "--no-first-run",
                   "--disable-background-networking", "--disable-component-update",
                   "--disable-sync", f"--user-data-dir={home}/profile", "--dump-dom", url]
        if hasattr(os, "geteuid") and os.geteuid() == 0:
            command.insert(1, "--no-sandbox")
        start = time.monotonic()
        done = subprocess.run(command, capture_output=True, text=True,
                              env=fresh_environment(home), timeout=timeout)
        elapsed = time.monotonic() - start
    if done.returncode != 0 or "<html" not in done.stdout.lower():
        print(f"  chromium failed ({done.returncode}): {done.stderr.strip()[:300]}",
              file=sys.stderr)
        return None
    return elapsed


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--build", default=str(HERE.parent / "build"), help="the build folder")
    p.add_argument("--runs", type=int, default=7, help="rounds of the one-page dump (default 7)")
    p.add_argument("--chromium", default=shutil.which("chromium"),
                   help="Chromium to compare with (default: chromium on PATH; none: skipped)")
    args = p.parse_args()
    build = Path(args.build)
    zelvane = str(build / "zelvane")
    minimal = str(build / "bench" / "bench_minimal_view")
    for program in (zelvane, minimal):
        if not os.access(program, os.X_OK):
            sys.exit(f"{program} is missing: build it first")
    if not shutil.which("xvfb-run"):
        sys.exit("xvfb-run is missing")

    server = serve(HERE / "pages")
    base = f"http://127.0.0.1:{server.server_address[1]}"
    page = f"{base}/start.html"

    chromium = args.chromium if args.chromium and os.access(args.chromium, os.X_OK) else None
    if not chromium:
        print("Chromium not found: its headless dump is not measured (--chromium PATH)")
    dumps, bares, chromiums = [], [], []
    for round_number in range(1, args.runs + 1):
        dump, _ = time_dump(zelvane, ["--dump=source", page])
        bare = time_bare(minimal, page)
        other = time_chromium(chromium, page) if chromium else None
        print(f"round {round_number}: dump {dump and f'{dump:.3f}'} s, "
              f"bare engine {bare and f'{bare:.3f}'} s"
              + (f", chromium {other and f'{other:.3f}'} s" if chromium else ""), flush=True)
        if dump is not None and bare is not None and (other is not None or not chromium):
            dumps.append(dump)
            bares.append(bare)
            chromiums.append(other)
    status = 0
    if not dumps:
        print("no round completed")
        return 1
    ratios = [d / b for d, b in zip(dumps, bares)]
    print(f"one page, --dump=source without a display: median {statistics.median(dumps):.3f} s; "
          f"bare engine to its load: median {statistics.median(bares):.3f} s; "
          f"median ratio per round {statistics.median(ratios):.2f}")
    if chromium:
        against = statistics.median(d / c for d, c in zip(dumps, chromiums))
        verdict = "met" if against <= CHROMIUM_RATIO_TARGET else "MISSED"
        print(f"Chromium's headless dump (--dump-dom): median {statistics.median(chromiums):.3f} s;"
              f" dump / Chromium per round {against:.2f} (target at most "
              f"{CHROMIUM_RATIO_TARGET:.2f}: {verdict})")
        if against > CHROMIUM_RATIO_TARGET:
            status = 1

    addresses = "".join(f"{page}?{i}\n" for i in range(100))
    hundred, output = time_dump(zelvane, ["--dump=links", "-"], stdin_text=addresses, timeout=300)
    loaded = output.count("<== loaded")
    if hundred is None or loaded != 100:
        print(f"100 pages: failed ({loaded} loaded)")
        return 1
    verdict = "met" if hundred < HUNDRED_PAGES_TARGET_S else "MISSED"
    print(f"100 pages in one run: {hundred:.2f} s (target under {HUNDRED_PAGES_TARGET_S:.0f} s: "
          f"{verdict})")
    if hundred >= HUNDRED_PAGES_TARGET_S:
        status = 1
    server.shutdown()
    return status


if __name__ == "__main__":
    sys.exit(main())
