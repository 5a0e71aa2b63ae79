#!/usr/bin/python3
"""Start and memory figures of the editor in a real window (a figure to read, not a pass/fail test).

1. Start to first painted window: the bundle and bench_bare_window (an empty Qt window of the editor's
   1280x800) are started the same way on the same private X display, alternately, RUNS times each after
   one warm-up. The clock runs from the process start until most of the window's middle shows pixels the
   screen did not have before (polled straight from the X server). Prints the medians and their ratio.
2. Memory: resident size (VmRSS) of the editor idle, after importing a 10,000-line SRT, after opening a
   1080p video, then after each of several rounds of 200 undo/redo cycles of that import (real Ctrl+Z / Ctrl+Y keys).

Usage: /usr/bin/python3 bench/start_and_memory.py [build folder]   (default: build/)
Needs the packages of scripts/setup.sh (Xvfb, openbox, xdotool, at-spi) like the real-window tests."""

import ctypes
import os
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))
import harness  # noqa: E402
import steps  # noqa: E402

RUNS = int(os.environ.get("LIRENNA_BENCH_RUNS", "5"))
ROUNDS = int(os.environ.get("LIRENNA_BENCH_CYCLE_ROUNDS", "4"))  # rounds of 200 undo/redo cycles
BUILD = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "..", "build"))
BUNDLE = os.environ.get("LIRENNA_BUNDLE_DIR") or os.path.join(BUILD, "bundle")
os.environ["LIRENNA_BUNDLE_DIR"] = BUNDLE
BARE = os.path.join(BUILD, "bench", "bench_bare_window")


class Screen:
    """Reads pixels of the root window through libX11: two rows across the middle of the screen, where a
    1280x800 window covers wherever the window manager puts it."""

    def __init__(self, display):
        x11 = ctypes.cdll.LoadLibrary("libX11.so.6")
        x11.XOpenDisplay.restype = ctypes.c_void_p
        x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x11.XDefaultRootWindow.restype = ctypes.c_ulong
        x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        x11.XGetImage.restype = ctypes.c_void_p
        x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                  ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        x11.XGetPixel.restype = ctypes.c_ulong
        x11.XGetPixel.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int]
        x11.XDestroyImage.argtypes = [ctypes.c_void_p]
        self.x11 = x11
        self.dpy = x11.XOpenDisplay(display.encode())
        if not self.dpy:
            raise RuntimeError(f"cannot open display {display}")
        self.root = x11.XDefaultRootWindow(self.dpy)

    def sample(self, x0=200, width=1000, y=440, step=20):
        image = self.x11.XGetImage(self.dpy, self.root, x0, y, width, 2, 0xFFFFFFFF, 2)  # ZPixmap
        try:
            return [(self.x11.XGetPixel(image, x, 0), self.x11.XGetPixel(image, x, 1)) for x in range(0, width, step)]
        finally:
            self.x11.XDestroyImage(image)


def time_to_paint(desktop, screen, argv, env, timeout=60):
    before = screen.sample()
    started = time.monotonic()
    proc = subprocess.Popen(argv, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL, start_new_session=True)
    try:
        while time.monotonic() - started < timeout:
            now = screen.sample()
            changed = sum(1 for a, b in zip(before, now) if a != b)
            if changed >= 0.9 * len(now):
                return time.monotonic() - started
            time.sleep(0.002)
        raise RuntimeError(f"no painted window from {argv[0]} within {timeout} s")
    finally:
        harness._stop_group(proc)
        # Wait for the window to be gone before the next start.
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline and sum(1 for a, b in zip(before, screen.sample()) if a != b) > 0:
            time.sleep(0.05)


def app_env(desktop, home):
    env = dict(desktop.env)
    env.update(HOME=home, XDG_CONFIG_HOME=os.path.join(home, "config"), XDG_DATA_HOME=os.path.join(home, "data"),
               XDG_CACHE_HOME=os.path.join(home, "cache"), QT_QPA_PLATFORM="xcb",
               QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_ACCESSIBILITY="1", LC_ALL=env.get("LC_ALL", "C.UTF-8"))
    return env


def start_figures(desktop):
    screen = Screen(desktop.env["DISPLAY"])
    # One home for every editor start: the first start (the warm-up) builds the font cache, as the first
    # start after installing does; the measured ones are a returning user's starts.
    home = tempfile.mkdtemp(prefix="home-", dir=desktop.tmp)
    env = app_env(desktop, home)
    editor = [os.path.join(BUNDLE, "lirenna")]
    bare = [BARE, "1280", "800"]
    time_to_paint(desktop, screen, editor, env)
    time_to_paint(desktop, screen, bare, env)
    times = {"editor": [], "bare": []}
    for _ in range(RUNS):
        times["bare"].append(time_to_paint(desktop, screen, bare, env))
        times["editor"].append(time_to_paint(desktop, screen, editor, env))
    e, b = statistics.median(times["editor"]), statistics.median(times["bare"])
    print("start to first painted window (s):")
    print("  editor: " + ", ".join(f"{t:.3f}" for t in times["editor"]) + f"  median {e:.3f}")
    print("  bare Qt window: " + ", ".join(f"{t:.3f}" for t in times["bare"]) + f"  median {b:.3f}")
    print(f"  ratio editor / bare: {e / b:.2f} (target <= 1.5)", flush=True)


def rss_kib(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


def settled_rss(pid, quiet=2.0, timeout=60):
    """The resident size once it has stayed within 1 % for `quiet` seconds."""
    deadline = time.monotonic() + timeout
    last, since = rss_kib(pid), time.monotonic()
    while time.monotonic() < deadline:
        time.sleep(0.25)
        now = rss_kib(pid)
        if abs(now - last) > last * 0.01:
            last, since = now, time.monotonic()
        elif time.monotonic() - since >= quiet:
            return now
    return rss_kib(pid)


def list_count(app):
    for lst in app.find_all(role="list"):
        return lst.get_child_count()
    return 0


def memory_figures(desktop):
    folder = os.path.join(desktop.tmp, "media")
    os.makedirs(folder)
    script = os.path.join(folder, "ten thousand.srt")
    with open(script, "w", encoding="utf-8", newline="\r\n") as f:
        for i in range(10000):
            s = i * 2
            f.write(f"{i + 1}\n{s // 3600:02d}:{s // 60 % 60:02d}:{s % 60:02d},000 --> "
                    f"{s // 3600:02d}:{s // 60 % 60:02d}:{s % 60:02d},900\nLine {i + 1}: some words on it.\n\n")
    video = os.path.join(folder, "full hd.mp4")
    subprocess.run([os.path.join(BUNDLE, "lib", "ffmpeg", "ffmpeg"), "-hide_banner", "-loglevel", "error", "-y",
                    "-f", "lavfi", "-i", "testsrc2=size=1920x1080:rate=25:duration=10", "-c:v", "libx264",
                    "-preset", "ultrafast", "-pix_fmt", "yuv420p", video], check=True)

    app = desktop.start_app()
    app.wait_ready()
    steps.dismiss_introduction(app)
    idle = settled_rss(app.pid)
    steps.import_through_dialog(app, script)
    harness.wait_until(lambda: list_count(app) >= 10000, 120, "10,000 rows in the list")
    loaded = settled_rss(app.pid)
    print("memory (VmRSS, MiB):")
    print(f"  idle after start: {idle / 1024:.1f}")
    print(f"  after a 10,000-line script ({os.path.getsize(script) / 1048576:.2f} MiB file): {loaded / 1024:.1f}"
          f"  (+{(loaded - idle) / 1024:.1f})", flush=True)

    app.press_named(steps.msg("pickVideoTooltip"))
    dialog = app.find(role="dialog", name=lambda n: bool(n))
    field = harness.wait_until(lambda: steps.file_name_field(app, dialog), 10, "the file-name field")
    app.activate_window()
    app.focus(field)
    app.key("ctrl+a")
    app.type_text(video)
    app.key("Return")
    time.sleep(3)
    with_video = settled_rss(app.pid)
    frame = 1920 * 1080 * 3 // 2
    print(f"  after a 1080p video as well: {with_video / 1024:.1f}  (+{(with_video - loaded) / 1024:.1f};"
          f" one 1080p yuv420 frame is {frame / 1048576:.1f})", flush=True)
    desktop.screenshot("memory-loaded")

    def cycles(n):
        app.activate_window()
        for _ in range(n):
            app.key("ctrl+z", "ctrl+y")
        return settled_rss(app.pid)
    before = cycles(10)  # the first cycles fill caches that stay
    rounds = [cycles(200) for _ in range(ROUNDS)]
    growth = ", ".join(f"{(b - a) / 1024:+.1f}" for a, b in zip([before] + rounds, rounds))
    print(f"  undo/redo of the import: after 10 cycles {before / 1024:.1f}, then after each 200 more: "
          + ", ".join(f"{r / 1024:.1f}" for r in rounds) + f" (growth per 200: {growth})")
    assert list_count(app) >= 10000, "the document did not come back after the last redo"
    desktop.screenshot("memory-after-cycles")
    app.quit()


def main():
    if not os.access(BARE, os.X_OK):
        sys.exit(f"build bench_bare_window first: {BARE}")
    with harness.Desktop(os.path.join(BUILD, "bench-artifacts"), "start_and_memory") as desktop:
        start_figures(desktop)
        memory_figures(desktop)


if __name__ == "__main__":
    main()
