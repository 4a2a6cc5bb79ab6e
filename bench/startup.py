#!/usr/bin/env python3
"""Start-up benchmark: Zelvane against the yardstick (one GTK window with one WebKit view).

Starts both programs in turn, N times each, under one Xvfb, each run with a fresh HOME and XDG
folders. Times the spawn until the program prints "loaded", takes the CPU time and sums the
memory of the whole process tree (UI, web, network and sandbox processes: PSS, or RSS where PSS
cannot be read), kills the tree and waits for it. Prints the medians and the ratios
zelvane/minimal beside their targets. With --as-users, each run has its own D-Bus session bus
and the page comes over http from 127.0.0.1, as users start the program. Standard library only.
"""

import argparse
import array
import ctypes
import functools
import http.server
import os
import select
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import threading
import time
from pathlib import Path

HERE = Path(__file__).resolve().parent
# Time ratio: a file page without a bus, and as users start the program (--as-users), where CPU
# time has a target too.
TIME_RATIO_TARGET = 1.10
USERS_RATIO_TARGET = 1.05
MEMORY_RATIO_TARGET = 1.05
PR_SET_CHILD_SUBREAPER = 36


def parse_args():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--build", default=str(HERE.parent / "build"), help="the build folder")
    p.add_argument("--runs", type=int, default=7, help="runs of each program (default 7)")
    p.add_argument("--page", default=str(HERE / "pages" / "start.html"), help="the page to load")
    p.add_argument("--timeout", type=float, default=60.0, help="seconds to wait for 'loaded'")
    p.add_argument("--settle", type=float, default=1.0,
                   help="seconds after 'loaded' for a second memory sample (0: none)")
    p.add_argument("--session-bus", action="store_true",
                   help="give each run its own D-Bus session bus (with its accessibility bus)")
    p.add_argument("--http", action="store_true",
                   help="serve the page's folder over http on 127.0.0.1 instead of file://")
    p.add_argument("--as-users", action="store_true",
                   help="as users start it: --session-bus and --http together")
    p.add_argument("--verbose", action="store_true", help="print each process of each run")
    args = p.parse_args()
    if args.as_users:
        args.session_bus = args.http = True
    return args


# ---------------------------------------------------------------- the process tree, from /proc

def read_text(path):
    try:
        with open(path, "r", errors="replace") as f:
            return f.read()
    except OSError:
        return None


def parent_of(pid):
    stat = read_text(f"/proc/{pid}/stat")
    if not stat:
        return None
    # The name (field 2) may hold spaces and parentheses; the fields after it follow the last ')'.
    fields = stat[stat.rfind(")") + 2:].split()
    return int(fields[1])


def start_ticks(pid):
    """When the process started, in clock ticks since boot."""
    stat = read_text(f"/proc/{pid}/stat")
    if not stat:
        return None
    return int(stat[stat.rfind(")") + 2:].split()[19])


def cpu_seconds(pids):
    """User and system time of the processes and of the children they have reaped."""
    ticks = 0
    for pid in pids:
        stat = read_text(f"/proc/{pid}/stat")
        if stat:
            ticks += sum(int(x) for x in stat[stat.rfind(")") + 2:].split()[11:15])
    return ticks / os.sysconf("SC_CLK_TCK")


def web_process_delay(root):
    """Seconds from the UI process's start to its first web process's start, or None."""
    ui = start_ticks(root)
    starts = [start_ticks(pid) for pid in descendants(root) if kind_of(pid, root) == "web"]
    starts = [t for t in starts if t is not None]
    if ui is None or not starts:
        return None
    return (min(starts) - ui) / os.sysconf("SC_CLK_TCK")


def descendants(root):
    """root and every process below it, root first."""
    children = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            parent = parent_of(int(entry))
            if parent is not None:
                children.setdefault(parent, []).append(int(entry))
    tree, todo = [], [root]
    while todo:
        pid = todo.pop()
        tree.append(pid)
        todo.extend(children.get(pid, []))
    return tree


def memory_kb(pid):
    """(kilobytes, 'pss' or 'rss'), or None when the process is gone.

    PSS shares each page among all processes that map it, also processes outside the tree: any
    other WebKit program running meanwhile lowers it."""
    rollup = read_text(f"/proc/{pid}/smaps_rollup")
    if rollup:
        for line in rollup.splitlines():
            if line.startswith("Pss:"):
                return int(line.split()[1]), "pss"
    status = read_text(f"/proc/{pid}/status")
    if status:
        for line in status.splitlines():
            if line.startswith("VmRSS:"):
                return int(line.split()[1]), "rss"
        return 0, "rss"  # a zombie or a kernel thread holds no memory
    return None


PAGE_KB = os.sysconf("SC_PAGE_SIZE") // 1024
PRESENT = 1 << 63
PFN_MASK = (1 << 55) - 1
# Larger mappings are the script engine's address-space reservations, nearly empty and private to
# their process: their resident size is counted as it stands instead of reading their page map.
PAGEMAP_LIMIT = 2 << 30


def resident_mappings(pid):
    """(start, end, resident kB) of each mapping that holds pages."""
    smaps = read_text(f"/proc/{pid}/smaps")
    if smaps is None:
        return None
    mappings, current = [], None
    for line in smaps.splitlines():
        parts = line.split()
        if not parts:
            continue
        if not parts[0].endswith(":"):
            start, end = (int(x, 16) for x in parts[0].split("-"))
            current = [start, end]
        elif parts[0] == "Rss:" and current is not None and int(parts[1]) > 0:
            mappings.append((current[0], current[1], int(parts[1])))
    return mappings


def tree_unique_kb(pids):
    """Every resident page of the processes counted once, however many of them map it, and
    whatever other processes on the machine do; None where the page frames cannot be read
    (they need root)."""
    frames, unmapped_kb = set(), 0
    page_bytes = PAGE_KB * 1024
    for pid in pids:
        mappings = resident_mappings(pid)
        if mappings is None:
            continue
        try:
            with open(f"/proc/{pid}/pagemap", "rb") as pagemap:
                for start, end, rss_kb in mappings:
                    if end - start > PAGEMAP_LIMIT:
                        unmapped_kb += rss_kb
                        continue
                    pagemap.seek(start // page_bytes * 8)
                    entries = array.array("Q")
                    entries.frombytes(pagemap.read((end - start) // page_bytes * 8))
                    frames.update(e & PFN_MASK for e in entries if e & PRESENT)
        except OSError:
            continue  # the process ended meanwhile
    if frames <= {0}:
        return None
    return len(frames) * PAGE_KB + unmapped_kb


def kind_of(pid, root):
    if pid == root:
        return "ui"
    name = (read_text(f"/proc/{pid}/comm") or "").strip()
    if name.startswith("WebKitWebProces"):
        return "web"
    if name.startswith("WebKitNetworkPr"):
        return "network"
    return "other"  # bwrap, xdg-dbus-proxy, ...


def tree_memory(root, verbose=False):
    """Kilobytes of the whole tree: total, by kind, and the measure used."""
    total, by_kind, measures = 0, {}, set()
    for pid in descendants(root):
        found = memory_kb(pid)
        if found is None:
            continue
        kb, measure = found
        kind = kind_of(pid, root)
        total += kb
        by_kind[kind] = by_kind.get(kind, 0) + kb
        measures.add(measure)
        if verbose:
            name = (read_text(f"/proc/{pid}/comm") or "?").strip()
            print(f"      {pid:>7} {name:<18} {kind:<8} {kb / 1024:8.1f} MB {measure}")
    return total, by_kind, "+".join(sorted(measures))


def kill_tree(proc, extra=()):
    """SIGKILL the tree (and the extra processes) and reap it; being the subreaper, we receive
    the orphans to reap."""
    tree = descendants(proc.pid) + [pid for pid in extra if pid != proc.pid]
    for pid in tree:
        try:
            os.kill(pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
    proc.wait()
    left = set(tree[1:])
    deadline = time.monotonic() + 10
    while left and time.monotonic() < deadline:
        for pid in list(left):
            try:
                if os.waitpid(pid, os.WNOHANG)[0] == pid:
                    left.discard(pid)
            except ChildProcessError:
                # Not (yet) ours: gone for good once /proc forgets it.
                if not os.path.exists(f"/proc/{pid}"):
                    left.discard(pid)
        if left:
            time.sleep(0.02)
    if left:
        print(f"warning: processes {sorted(left)} outlived their run", file=sys.stderr)


# ---------------------------------------------------------------- one run

def fresh_environment(root):
    env = dict(os.environ)
    for var, name in (("HOME", "home"), ("XDG_DATA_HOME", "data"), ("XDG_CACHE_HOME", "cache"),
                      ("XDG_CONFIG_HOME", "config"), ("XDG_RUNTIME_DIR", "runtime")):
        folder = root / name
        folder.mkdir(mode=0o700)
        env[var] = str(folder)
    env["WEBKIT_DISABLE_COMPOSITING_MODE"] = "1"
    # Without a bus of our own, none at all. Otherwise the first run autolaunches one, with an
    # accessibility bus whose socket lies in that run's XDG_RUNTIME_DIR and whose address stays
    # on the X root window; once the folder is gone, every later run's sandbox fails to mount it
    # and the program aborts.
    env["DBUS_SESSION_BUS_ADDRESS"] = "disabled:"
    env.pop("AT_SPI_BUS_ADDRESS", None)
    env.pop("NO_AT_BRIDGE", None)
    return env


def start_session_bus(folder, env):
    """A session bus in folder, as a desktop session has one before any program starts.
    Returns (process, address)."""
    bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1",
                            f"--address=unix:path={folder}/bus"],
                           stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                           stdin=subprocess.DEVNULL, env=env)
    if not select.select([bus.stdout], [], [], 10)[0]:
        raise RuntimeError("the session bus did not start")
    address = bus.stdout.readline().decode().strip()
    if not address:
        raise RuntimeError("the session bus did not start")
    return bus, address


def started_by_run(folder):
    """Processes that carry the run's HOME: the bus and what it activated, which leaves the bus's
    tree (the accessibility bus launcher and its registry daemonize)."""
    home = f"HOME={folder}/home".encode()
    found = []
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open(f"/proc/{entry}/environ", "rb") as f:
                    if home in f.read().split(b"\0"):
                        found.append(int(entry))
            except OSError:
                pass
    return found


def stop_session_bus(bus, folder):
    """Ends the bus and what it activated; the accessibility bus leaves its address on the X
    root window, which would send the next run to a socket that is gone."""
    kill_tree(bus, extra=started_by_run(folder))
    bus.stdout.close()
    subprocess.run(["xprop", "-root", "-remove", "AT_SPI_BUS"], stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, check=False)


def run_once(command, args):
    with tempfile.TemporaryDirectory(prefix="zelvane-startup-") as tmp:
        tmp = Path(tmp)
        env = fresh_environment(tmp)
        bus = None
        if args.session_bus:
            bus, address = start_session_bus(tmp, env)
            env["DBUS_SESSION_BUS_ADDRESS"] = address
        try:
            return measure_run(command, args, tmp, env, bus)
        finally:
            if bus:
                stop_session_bus(bus, tmp)


def measure_run(command, args, tmp, env, bus):
    """One run of command in the prepared folder and environment."""
    with open(tmp / "stderr.txt", "wb") as err:
        start = time.perf_counter()
        proc = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=err, env=env,
                                stdin=subprocess.DEVNULL)
        elapsed, buffered = None, b""
        try:
            while elapsed is None:
                left = args.timeout - (time.perf_counter() - start)
                if left <= 0 or not select.select([proc.stdout], [], [], left)[0]:
                    raise RuntimeError(f"no 'loaded' within {args.timeout} s")
                chunk = os.read(proc.stdout.fileno(), 4096)
                if not chunk:
                    raise RuntimeError(f"exited with {proc.wait()} before 'loaded'")
                buffered += chunk
                if b"loaded\n" in buffered:
                    elapsed = time.perf_counter() - start
            tree = descendants(proc.pid)
            cpu = cpu_seconds(tree)
            cpu_kinds = {k: cpu_seconds([p for p in tree if kind_of(p, proc.pid) == k])
                         for k in KINDS}
            bus_cpu = cpu_seconds(set(started_by_run(tmp)) - set(tree)) if bus else None
            total, kinds, measure = tree_memory(proc.pid, args.verbose)
            result = {"time": elapsed, "cpu": cpu, "cpu_kinds": cpu_kinds, "bus_cpu": bus_cpu,
                      "memory": total, "kinds": kinds, "measure": measure,
                      "unique": tree_unique_kb(descendants(proc.pid)),
                      "web_start": web_process_delay(proc.pid), "settled": None}
            if args.settle > 0:
                time.sleep(args.settle)
                result["settled"] = tree_memory(proc.pid)[0]
        except RuntimeError as e:
            err.flush()
            print(f"  {command[0]}: {e}\n" + (tmp / "stderr.txt").read_text(errors="replace"),
                  file=sys.stderr)
            raise
        finally:
            kill_tree(proc)
            proc.stdout.close()
    return result


# ---------------------------------------------------------------- display and report

class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


def serve_folder(folder):
    """An http server for folder on 127.0.0.1, on a thread of this process: its work is no
    program's CPU time."""
    handler = functools.partial(QuietHandler, directory=str(folder))
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def start_xvfb():
    """A private Xvfb on a free display; returns (process, ':N')."""
    read_end, write_end = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0",
                             "1280x1024x24", "-nolisten", "tcp"],
                            pass_fds=(write_end,), stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    os.close(write_end)
    number = b""
    while not number.endswith(b"\n"):
        if not select.select([read_end], [], [], 10)[0]:
            raise RuntimeError("Xvfb did not start")
        chunk = os.read(read_end, 16)
        if not chunk:
            raise RuntimeError("Xvfb did not start")
        number += chunk
    os.close(read_end)
    return xvfb, ":" + number.decode().strip()


def mb(kb):
    return kb / 1024.0


KINDS = ("ui", "web", "network", "other")
HEADER = (f"{'time s':>7} {'cpu s':>6} {'web@ s':>7} {'total MB':>9} {'ui':>6} {'web':>6} "
          f"{'net':>6} {'other':>6} {'settled':>8} {'unique':>7} {'bus cpu':>7}")


def row(result):
    """One line of figures: times in seconds, memory in MB."""
    web_start = result["web_start"]
    settled = result["settled"]
    bus_cpu = result["bus_cpu"]
    return (f"{result['time']:7.3f} {result['cpu']:6.2f} "
            + (f"{web_start:7.2f}" if web_start is not None else f"{'-':>7}")
            + f" {mb(result['memory']):9.1f} "
            + " ".join(f"{mb(result['kinds'].get(k, 0)):6.1f}" for k in KINDS)
            + (f" {mb(settled):8.1f}" if settled is not None else f" {'-':>8}")
            + (f" {mb(result['unique']):7.1f}" if result["unique"] is not None else f" {'-':>7}")
            + (f" {bus_cpu:7.2f}" if bus_cpu is not None else f" {'-':>7}"))


def median_result(results):
    def med(values):
        values = [v for v in values if v is not None]
        return statistics.median(values) if values else None
    return {
        "time": med(r["time"] for r in results),
        "cpu": med(r["cpu"] for r in results),
        "bus_cpu": med(r["bus_cpu"] for r in results),
        "web_start": med(r["web_start"] for r in results),
        "memory": med(r["memory"] for r in results),
        "unique": med(r["unique"] for r in results),
        "kinds": {k: med(r["kinds"].get(k, 0) for r in results) for k in KINDS},
        "cpu_kinds": {k: med(r["cpu_kinds"].get(k, 0) for r in results) for k in KINDS},
        "settled": med(r["settled"] for r in results),
    }


def main():
    args = parse_args()
    build = Path(args.build)
    programs = {
        "minimal": [str(build / "bench" / "bench_minimal_view")],
        "zelvane": [str(build / "zelvane"), "--print-when-loaded"],
    }
    # Between the two, for information: Zelvane's browser control alone in a bare window.
    engine = build / "bench" / "bench_engine_view"
    if os.access(engine, os.X_OK):
        programs["engine"] = [str(engine)]
    for command in programs.values():
        if not os.access(command[0], os.X_OK):
            sys.exit(f"{command[0]} is missing: build first (cmake -DZELVANE_BENCH=ON {build} && cmake --build {build})")
    page = Path(args.page).resolve()
    url = page.as_uri()

    # Orphaned helpers (bwrap's children) come back to us to be reaped.
    libc = ctypes.CDLL(None, use_errno=True)
    libc.prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0)

    server = None
    if args.http:
        server = serve_folder(page.parent)
        url = f"http://127.0.0.1:{server.server_address[1]}/{page.name}"
    xvfb, display = start_xvfb()
    os.environ["DISPLAY"] = display
    results = {name: [] for name in programs}
    try:
        bus = "a session bus each" if args.session_bus else "no session bus"
        print(f"Xvfb on {display}; page {url}; {bus}; {args.runs} runs each")
        print(f"{'run':>4} {'program':<8} {HEADER}")
        for i in range(args.runs):
            # Take turns at going first, so that none always meets a warmer system.
            names = list(programs)
            order = names[i % len(names):] + names[:i % len(names)]
            for name in order:
                try:
                    result = run_once(programs[name] + [url], args)
                except RuntimeError:
                    return 2  # run_once has said what went wrong
                results[name].append(result)
                print(f"{i + 1:>4} {name:<8} {row(result)}  ({result['measure']})", flush=True)
    finally:
        xvfb.terminate()
        xvfb.wait()
        if server:
            server.shutdown()

    medians = {name: median_result(results[name]) for name in programs}
    print(f"\nmedians       {HEADER}")
    for name in programs:
        print(f"{name:<13} {row(medians[name])}")

    # The two runs of a round ran one after the other, under about the same load and the same
    # sharing of pages with other programs: on a busy machine their own ratio is the steadier.
    def per_round(key, name="zelvane"):
        ratios = [z[key] / m[key] for z, m in zip(results[name], results["minimal"])
                  if z[key] is not None and m[key] is not None]
        return statistics.median(ratios) if ratios else None

    print("\nCPU s by process  " + " ".join(f"{k:>8}" for k in KINDS))
    for name in programs:
        print(f"{name:<17} " + " ".join(f"{medians[name]['cpu_kinds'][k]:8.2f}" for k in KINDS))

    print(f"\nzelvane / minimal   {'of medians':>10} {'per round':>10}   target")
    ok = True
    as_users = args.session_bus and args.http
    for label, key, target in (("time", "time",
                                USERS_RATIO_TARGET if as_users else TIME_RATIO_TARGET),
                               ("CPU time", "cpu", USERS_RATIO_TARGET if as_users else None),
                               ("memory (PSS)", "memory", MEMORY_RATIO_TARGET),
                               ("memory (unique)", "unique", None)):
        if medians["zelvane"][key] is None or medians["minimal"][key] is None:
            continue
        ratios = (medians["zelvane"][key] / medians["minimal"][key], per_round(key))
        line = f"  {label:<17} {ratios[0]:10.3f} {ratios[1]:10.3f}   "
        if target is None:
            print(line + "(for information)")
            continue
        verdicts = ["ok" if r <= target else "MISSED" for r in ratios]
        ok = ok and verdicts == ["ok", "ok"]
        print(line + f"<= {target:.2f}   {verdicts[0]} / {verdicts[1]}")
    if "engine" in programs:
        # What the window adds is the difference between the two lines.
        print(f"\nengine / minimal    {'of medians':>10} {'per round':>10}   (for information)")
        for label, key in (("time", "time"), ("CPU time", "cpu"), ("memory (PSS)", "memory")):
            if medians["engine"][key] is None or medians["minimal"][key] is None:
                continue
            print(f"  {label:<17} {medians['engine'][key] / medians['minimal'][key]:10.3f} "
                  f"{per_round(key, 'engine'):10.3f}")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
