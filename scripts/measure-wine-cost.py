#!/usr/bin/env python3
"""What the saver costs under Wine beside the Linux build, in one run.

Usage: measure-wine-cost.py LINUX_BUILD WINDOWS_BUILD [--seconds S]
                            [--rounds N] [--size WxH]

Each round runs `lumivane /s` of the Linux build and `lumivane.scr /s` of
the Windows build under Wine, one after the other, each on a fresh Xvfb of
the given size.  While a saver runs, a strip of screen rows across the
middle is read every half millisecond; the script reports:

- processor time as a share of one core: the program, Wine's server and
  helper programs (the Windows build only) and the X server, and their sum;
- the smear's wall time: a run of changes to the strip no more than 15 ms
  apart, lasting over 40 ms, that ends with the strip mostly white (the
  fresh picture after the smear);
- the time from one fresh picture to the next (101 ticks and the smear).

Reading the strip costs the X server too; with --cpu-only the screen is
left alone, and only the processor time is reported.

Figures are medians over the rounds.  Nothing is asserted: the figures are
for the reader.  The Windows build's Wine prefix is the one
scripts/wine-prefix.sh made in its build tree.
"""

import argparse
import ctypes
import ctypes.util
import os
import signal
import statistics
import subprocess
import sys
import time

CLOCK_TICKS = os.sysconf("SC_CLK_TCK")
STRIP_ROWS = 16


class XImage(ctypes.Structure):
    _fields_ = [
        ("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
        ("format", ctypes.c_int), ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int),
        ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int),
        ("bitmap_pad", ctypes.c_int), ("depth", ctypes.c_int),
        ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int),
    ]


class Screen:
    """A strip of the root window's rows, read through Xlib."""

    def __init__(self, display, width, height):
        self.x = ctypes.cdll.LoadLibrary(ctypes.util.find_library("X11"))
        self.libc = ctypes.CDLL(None)
        self.x.XOpenDisplay.restype = ctypes.c_void_p
        self.x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x.XDefaultRootWindow.restype = ctypes.c_ulong
        self.x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        self.x.XGetImage.restype = ctypes.c_void_p
        self.x.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                     ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        self.x.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.libc.free.argtypes = [ctypes.c_void_p]
        self.display = self.x.XOpenDisplay(display.encode())
        if not self.display:
            raise RuntimeError("cannot open display " + display)
        self.root = self.x.XDefaultRootWindow(self.display)
        self.width = width
        self.top = height // 2

    def strip(self):
        """The strip's bytes, and the share of its pixels whose red is 255."""
        image = self.x.XGetImage(self.display, self.root, 0, self.top, self.width, STRIP_ROWS,
                                 0xFFFFFFFF, 2)  # ZPixmap
        if not image:
            return b"", 0.0
        fields = ctypes.cast(image, ctypes.POINTER(XImage)).contents
        data = ctypes.string_at(fields.data, fields.bytes_per_line * STRIP_ROWS)
        self.libc.free(fields.data)
        self.libc.free(image)
        white = data[2::4].count(255) / (self.width * STRIP_ROWS)
        return data, white

    def close(self):
        self.x.XCloseDisplay(self.display)


def cpu_seconds(pid):
    try:
        with open(f"/proc/{pid}/stat") as stat:
            fields = stat.read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / CLOCK_TICKS
    except (OSError, IndexError, ValueError):
        return 0.0


def command_line(pid):
    try:
        with open(f"/proc/{pid}/cmdline", "rb") as line:
            return line.read().replace(b"\0", b" ").decode(errors="replace")
    except OSError:
        return ""


def session_pids(session):
    """The processes of a session (the program and what it started)."""
    pids = []
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                if os.getsid(int(entry)) == session:
                    pids.append(int(entry))
            except OSError:
                pass
    return pids


def wine_server_pids(prefix):
    """The server of a Wine prefix: it works in a folder named after the
    prefix's device and inode."""
    status = os.stat(prefix)
    folder = f"/server-{status.st_dev:x}-{status.st_ino:x}"
    pids = []
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                if os.readlink(f"/proc/{entry}/cwd").endswith(folder):
                    pids.append(int(entry))
            except OSError:
                pass
    return pids


def smears_and_periods(changes):
    """Smear runs (seconds) and the times between fresh pictures."""
    runs = []
    start = last = None
    white_at_end = 0.0
    for when, white in changes:
        if last is None or when - last > 0.015:
            if start is not None and last - start > 0.04 and white_at_end > 0.8:
                runs.append((start, last))
            start = when
        last = when
        white_at_end = white
    if start is not None and last - start > 0.04 and white_at_end > 0.8:
        runs.append((start, last))
    smears = [end - begin for begin, end in runs]
    periods = [b[1] - a[1] for a, b in zip(runs, runs[1:])]
    return smears, periods


def measure(command, env, display, size, seconds, warm_up, wine_prefix, sample):
    width, height = size
    server = subprocess.Popen(["Xvfb", display, "-screen", "0", f"{width}x{height}x24",
                               "-nolisten", "tcp", "-noreset"],
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    program = None
    try:
        time.sleep(1.0)
        run_env = dict(env, DISPLAY=display)
        program = subprocess.Popen(command, env=run_env, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL, start_new_session=True)
        time.sleep(warm_up)
        session = session_pids(program.pid)
        own = [p for p in session if "lumivane" in command_line(p)]
        watched = {"program": own}
        if wine_prefix:
            # Wine's server serves the prefix, and its helper programs
            # (services, the desktop process) start with the first program.
            helpers = [p for p in session if p not in own]
            watched["Wine"] = sorted(set(helpers + wine_server_pids(wine_prefix)))
        watched["X server"] = [server.pid]
        before = {name: sum(cpu_seconds(p) for p in pids) for name, pids in watched.items()}
        changes = []
        begin = time.monotonic()
        if sample:
            screen = Screen(display, width, height)
            previous = None
            while time.monotonic() - begin < seconds:
                data, white = screen.strip()
                if data != previous:
                    changes.append((time.monotonic() - begin, white))
                previous = data
                time.sleep(0.0005)
            screen.close()
        else:
            time.sleep(seconds)
        elapsed = time.monotonic() - begin
        after = {name: sum(cpu_seconds(p) for p in pids) for name, pids in watched.items()}
        shares = {name: 100.0 * (after[name] - before[name]) / elapsed for name in watched}
        smears, periods = smears_and_periods(changes)
        return shares, smears, periods
    finally:
        if program is not None:
            os.killpg(program.pid, signal.SIGTERM)
            program.wait()
        server.terminate()
        server.wait()


def median(values):
    return statistics.median(values) if values else float("nan")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("linux_build")
    parser.add_argument("windows_build")
    parser.add_argument("--seconds", type=float, default=20.0)
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--size", default="1920x1080")
    parser.add_argument("--cpu-only", action="store_true",
                        help="leave the screen alone: the X server's share is then its own")
    args = parser.parse_args()
    size = tuple(int(v) for v in args.size.split("x"))
    linux_program = os.path.join(os.path.abspath(args.linux_build), "app", "lumivane")
    windows_build = os.path.abspath(args.windows_build)
    scr = os.path.join(windows_build, "app", "lumivane.scr")
    wine_env = dict(os.environ, WINEPREFIX=os.path.join(windows_build, "wineprefix"),
                    WINEDEBUG="-all")
    builds = {
        "Linux": ([linux_program, "/s"], dict(os.environ), 2.0, None),
        # Wine's own start (its server, its desktop process) takes longer.
        "Wine": (["wine", scr, "/s"], wine_env, 6.0, wine_env["WINEPREFIX"]),
    }
    results = {name: {"shares": [], "smears": [], "periods": []} for name in builds}
    for round_number in range(args.rounds):
        for name, (command, env, warm_up, prefix) in builds.items():
            display = f":{180 + round_number}"
            shares, smears, periods = measure(command, env, display, size, args.seconds,
                                              warm_up, prefix, not args.cpu_only)
            results[name]["shares"].append(shares)
            results[name]["smears"].extend(smears)
            results[name]["periods"].extend(periods)
            print(f"round {round_number + 1} {name}: " +
                  ", ".join(f"{k} {v:.1f} %" for k, v in shares.items()) +
                  f"; smears {', '.join(f'{s * 1000:.0f}' for s in smears)} ms", flush=True)
        subprocess.run(["wineserver", "-k"], env=wine_env, stderr=subprocess.DEVNULL)
    print(f"\n{args.size}, {args.rounds} rounds of {args.seconds:.0f} s, medians:")
    for name, result in results.items():
        names = result["shares"][0].keys()
        parts = [f"{n} {median([s[n] for s in result['shares']]):.1f} %" for n in names]
        total = median([sum(s.values()) for s in result["shares"]])
        print(f"  {name:5}: {', '.join(parts)}; all {total:.1f} % of a core")
        if args.cpu_only:
            continue
        print(f"         smear {median(result['smears']) * 1000:.0f} ms"
              f" ({len(result['smears'])} seen), fresh picture every "
              f"{median(result['periods']):.3f} s")
    return 0


if __name__ == "__main__":
    sys.exit(main())
