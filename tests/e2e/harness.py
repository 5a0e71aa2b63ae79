"""Drives the built program in a real X window, as a user with a screen reader would.

A `Desktop` is a private X server (Xvfb) with a window manager (openbox), a D-Bus
session and the accessibility bus. `Desktop.start_app()` starts the bundle inside
it with its own home folder; the returned `App` finds controls through AT-SPI by
role and accessible name, presses them through their actions, types and clicks
with real X input (xdotool) and takes screenshots of the whole screen.

Everything started here runs in its own process group and is stopped when the
`Desktop` closes, also when a test fails or is interrupted.
"""

import ctypes
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

SCREEN = (1400, 900)

_libc = ctypes.CDLL(None, use_errno=True)
_PR_SET_PDEATHSIG = 1


def _die_with_parent():
    """Runs in each child before exec: it gets SIGKILL if this harness dies (a CTest timeout kills it)."""
    _libc.prctl(_PR_SET_PDEATHSIG, signal.SIGKILL)


def _fail(message):
    raise AssertionError(message)


def _stop_group(proc, grace=3.0):
    """Ends a process that this module started, with its children (its own group)."""
    if proc is None or proc.poll() is not None:
        return
    for sig, wait in ((signal.SIGTERM, grace), (signal.SIGKILL, 5.0)):
        try:
            os.killpg(proc.pid, sig)
        except ProcessLookupError:
            return
        try:
            proc.wait(timeout=wait)
            return
        except subprocess.TimeoutExpired:
            continue


def bundle_dir():
    """The built program's folder (the build's bundle)."""
    bundle = os.environ.get("LIRENNA_BUNDLE_DIR")
    if not bundle:
        here = os.path.dirname(os.path.abspath(__file__))
        bundle = os.path.join(here, "..", "..", "build", "bundle")
    return os.path.abspath(bundle)


def wait_until(predicate, timeout, what, interval=0.1):
    """Polls `predicate` until it returns something truthy; fails with `what` after `timeout` s."""
    began = time.monotonic()
    deadline = began + timeout
    last_error = None
    while True:
        try:
            value = predicate()
            if value:
                if time.monotonic() - began > 5:
                    print(f"  (waited {time.monotonic() - began:.1f} s for {what})", flush=True)
                return value
        except Exception as e:  # the tree changes under us while the program works
            last_error = e
        if time.monotonic() > deadline:
            detail = f" (last error: {last_error})" if last_error else ""
            _fail(f"timed out after {timeout:.0f} s waiting for {what}{detail}")
        time.sleep(interval)


class Desktop:
    """A private X display with a window manager and an accessibility bus."""

    def __init__(self, artifacts, name):
        self.artifacts = os.path.join(artifacts, name)
        shutil.rmtree(self.artifacts, ignore_errors=True)
        os.makedirs(self.artifacts)
        self.tmp = tempfile.mkdtemp(prefix=f"lirenna-e2e-{name}-")
        self._procs = []
        self._shot = 0
        self.env = {}
        self.atspi = None
        self.apps = []

    # -- lifetime -----------------------------------------------------------------

    def __enter__(self):
        try:
            self._start()
        except BaseException:
            self.close()
            raise
        return self

    def __exit__(self, *exc):
        self.close()
        return False

    def _spawn(self, argv, env, log_name, **kwargs):
        log = open(os.path.join(self.artifacts, log_name), "ab")
        proc = subprocess.Popen(argv, env=env, stdout=kwargs.pop("stdout", log), stderr=log,
                                stdin=subprocess.DEVNULL, start_new_session=True, preexec_fn=_die_with_parent,
                                **kwargs)
        log.close()
        self._procs.append(proc)
        return proc

    def _start(self):
        for tool in ("Xvfb", "openbox", "xdotool", "import", "dbus-daemon"):
            if shutil.which(tool) is None:
                _fail(f"{tool} is missing: run scripts/setup.sh")
        base = {k: v for k, v in os.environ.items() if k in ("PATH", "LANG", "LC_ALL", "TZ")}
        runtime = os.path.join(self.tmp, "runtime")
        os.makedirs(runtime, mode=0o700)
        base.update(HOME=self.tmp, XDG_RUNTIME_DIR=runtime, NO_AT_BRIDGE="0")

        # The X server picks a free display number and reports it on a pipe.
        read_fd, write_fd = os.pipe()
        self._spawn(["Xvfb", "-displayfd", str(write_fd), "-screen", "0", f"{SCREEN[0]}x{SCREEN[1]}x24",
                     "-nolisten", "tcp", "-noreset"], base, "xvfb.log", pass_fds=(write_fd,))
        os.close(write_fd)
        with os.fdopen(read_fd) as pipe:
            number = pipe.readline().strip()
        if not number:
            _fail("Xvfb did not start (see xvfb.log)")
        base["DISPLAY"] = f":{number}"

        # The session bus; the accessibility bus launcher runs on it.
        bus = self._spawn(["dbus-daemon", "--session", "--nofork", "--print-address=1",
                           f"--address=unix:dir={runtime}"], base, "dbus.log",
                          stdout=subprocess.PIPE)
        address = bus.stdout.readline().decode().strip()
        if not address:
            _fail("dbus-daemon did not start (see dbus.log)")
        base["DBUS_SESSION_BUS_ADDRESS"] = address
        self._spawn(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"], base, "at-spi.log")
        self._spawn(["openbox", "--sm-disable"], base, "openbox.log")
        self.env = base

        # This process talks to the same buses through AT-SPI.
        os.environ.update(base)
        try:
            import gi
            gi.require_version("Atspi", "2.0")
            from gi.repository import Atspi
        except (ImportError, ValueError) as e:
            _fail(f"AT-SPI for Python is missing ({e}): run scripts/setup.sh and use /usr/bin/python3")
        self.atspi = Atspi
        wait_until(self._window_manager_ready, 15, "the window manager")
        wait_until(self._accessibility_bus_ready, 15, "the accessibility bus")

    def _window_manager_ready(self):
        out = subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=self.env,
                             capture_output=True, text=True)
        return "window id" in out.stdout

    def _accessibility_bus_ready(self):
        out = subprocess.run(["xprop", "-root", "AT_SPI_BUS"], env=self.env, capture_output=True, text=True)
        return "unix:" in out.stdout

    def close(self):
        for proc in reversed(self._procs):
            _stop_group(proc)
        for proc in self._procs:
            if proc.stdout:
                proc.stdout.close()
        self._procs.clear()
        shutil.rmtree(self.tmp, ignore_errors=True)

    # -- the program ----------------------------------------------------------------

    def start_app(self, home=None, args=(), extra_env=None, log_name="lirenna.log", binary=None):
        """Starts the bundle (or another build of the program: `binary`) with its own home folder (a new one
        unless `home` is given)."""
        binary = binary or os.path.join(bundle_dir(), "lirenna")
        if not os.access(binary, os.X_OK):
            _fail(f"the bundle is not built: {binary}")
        if home is None:
            home = tempfile.mkdtemp(prefix="home-", dir=self.tmp)
        env = dict(self.env)
        env.update(
            HOME=home,
            XDG_CONFIG_HOME=os.path.join(home, "config"),
            XDG_DATA_HOME=os.path.join(home, "data"),
            XDG_CACHE_HOME=os.path.join(home, "cache"),
            XDG_DOCUMENTS_DIR=os.path.join(home, "Documents"),
            QT_QPA_PLATFORM="xcb",
            QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
            QT_ACCESSIBILITY="1",
            LC_ALL=env.get("LC_ALL", "C.UTF-8"),
        )
        env.update(extra_env or {})
        proc = self._spawn([binary, *args], env, log_name, cwd=home)
        app = App(self, proc, home)
        self.apps.append(app)
        return app

    # -- the screen -----------------------------------------------------------------

    def xdotool(self, *args, timeout=20):
        return subprocess.run(["xdotool", *args], env=self.env, check=True, capture_output=True, text=True,
                              timeout=timeout).stdout

    def grab(self, x=0, y=0, width=SCREEN[0], height=SCREEN[1]):
        """The screen's pixels in a rectangle, as RGB bytes row by row."""
        return subprocess.run(["import", "-window", "root", "-crop", f"{width}x{height}+{x}+{y}", "+repage",
                               "-depth", "8", "rgb:-"], env=self.env, check=True, capture_output=True).stdout

    def wait_painted(self, timeout=10, changing_rows=24):
        """Waits until the screen stops changing, so that a screenshot shows what the last step painted: two
        grabs in a row differ in at most `changing_rows` rows of pixels (a text cursor may blink). Returns
        False, with a note, when the screen still changes after `timeout` s (only a picture waits on it)."""
        row = SCREEN[0] * 3

        def changed_rows(a, b):
            return sum(1 for y in range(0, len(a), row) if a[y:y + row] != b[y:y + row])
        last = [self.grab()]

        def settled():
            now = self.grab()
            quiet = len(now) == len(last[0]) and changed_rows(now, last[0]) <= changing_rows
            last[0] = now
            return quiet
        try:
            wait_until(settled, timeout, "the screen to settle")
            return True
        except AssertionError:
            print(f"  (the screen still changed after {timeout} s)", flush=True)
            return False

    def screenshot(self, label):
        """Saves the whole screen as NN-label.png in this test's artifact folder and returns its path."""
        self._shot += 1
        path = os.path.join(self.artifacts, f"{self._shot:02d}-{label}.png")
        subprocess.run(["import", "-window", "root", path], env=self.env, check=True, capture_output=True)
        return path


class App:
    """One running copy of the program and its accessible tree."""

    def __init__(self, desktop, proc, home):
        self.desktop = desktop
        self.proc = proc
        self.home = home
        self.Atspi = desktop.atspi

    @property
    def pid(self):
        return self.proc.pid

    def running(self):
        return self.proc.poll() is None

    def kill(self):
        """SIGKILL, as a crash would end it."""
        if self.running():
            os.kill(self.proc.pid, signal.SIGKILL)
        self.proc.wait(timeout=10)

    def quit(self, timeout=60):
        """Closes the main window as a user does (Alt+F4 through the window manager) and waits for the
        program to end. Returns its exit status, or None when it had to be killed."""
        # On a loaded machine the window manager can miss a key pressed while it is still
        # giving the window focus: the close is asked again, each time after the window was
        # activated, until the program ends or the time is up.
        deadline = time.monotonic() + timeout
        while self.running():
            left = deadline - time.monotonic()
            if left <= 0:
                _stop_group(self.proc)
                return None
            try:
                self.activate_window()
                self.key("alt+F4")
                self.proc.wait(timeout=min(left, max(5.0, timeout / 3)))
            except subprocess.TimeoutExpired:
                continue
            except (AssertionError, subprocess.CalledProcessError):
                if not self.running():
                    break
                _stop_group(self.proc)
                return None
        return self.proc.returncode

    # -- finding controls ---------------------------------------------------------

    def root(self):
        """The program's application node on the accessibility bus (matched by process id)."""
        desktop = self.Atspi.get_desktop(0)
        for i in range(desktop.get_child_count()):
            app = desktop.get_child_at_index(i)
            if app is not None:
                try:
                    if app.get_process_id() == self.proc.pid:
                        return app
                except Exception:
                    continue
        return None

    def wait_ready(self, timeout=60):
        """Waits for the main window to be shown and reachable through AT-SPI."""
        def ready():
            if not self.running():
                _fail(f"the program exited with {self.proc.returncode} before its window appeared")
            return self.find(role="frame", timeout=0)
        return wait_until(ready, timeout, "the program's window on the accessibility bus")

    def _walk(self, node, depth=0, showing_only=False):
        """The node and its descendants; with `showing_only`, hidden subtrees are skipped whole."""
        if showing_only and depth > 1:
            try:
                if not node.get_state_set().contains(self.Atspi.StateType.SHOWING):
                    return
            except Exception:
                return
        yield node
        if depth > 40:
            return
        try:
            count = node.get_child_count()
        except Exception:
            return
        for i in range(min(count, 2000)):
            try:
                child = node.get_child_at_index(i)
            except Exception:
                continue
            if child is not None:
                yield from self._walk(child, depth + 1, showing_only)

    @staticmethod
    def _role(node):
        return node.get_role_name()

    @staticmethod
    def _name(node):
        return node.get_name() or ""

    def find_all(self, role=None, name=None, within=None, showing=True):
        """Every node with this role name ("push button", "list item", ...) and accessible name.

        `name` is an exact string or a callable taking the name. Only nodes on screen
        unless `showing` is False.
        """
        start = within or self.root()
        if start is None:
            return []
        found = []
        for node in self._walk(start, showing_only=showing):
            try:
                if role is not None and self._role(node) != role:
                    continue
                n = self._name(node)
                if name is not None and not (name(n) if callable(name) else n == name):
                    continue
                if showing and not node.get_state_set().contains(self.Atspi.StateType.SHOWING):
                    continue
            except Exception:
                continue
            found.append(node)
        return found

    def find(self, role=None, name=None, within=None, timeout=20, showing=True):
        """The first matching node; waits for it up to `timeout` s (0: look once, None if absent)."""
        def look():
            nodes = self.find_all(role, name, within, showing)
            return nodes[0] if nodes else None
        if timeout == 0:
            return look()
        return wait_until(look, timeout, f"{role or 'a control'} named {name!r}")

    def dump(self, within=None):
        """The accessible tree as indented text, for failure messages and artifacts."""
        lines = []

        def visit(node, depth):
            try:
                lines.append("  " * depth + f"[{self._role(node)}] {self._name(node)!r}")
                for i in range(node.get_child_count()):
                    child = node.get_child_at_index(i)
                    if child is not None:
                        visit(child, depth + 1)
            except Exception as e:
                lines.append("  " * depth + f"<{e}>")
        start = within or self.root()
        if start is not None:
            visit(start, 0)
        return "\n".join(lines)

    def save_tree(self, label):
        path = os.path.join(self.desktop.artifacts, f"tree-{label}.txt")
        with open(path, "w") as f:
            f.write(self.dump())
        return path

    # -- acting -------------------------------------------------------------------

    @staticmethod
    def actions(node):
        return [node.get_action_name(i) for i in range(node.get_n_actions())]

    def act(self, node, *names):
        """Runs the first of `names` (case-insensitive) that the node offers, as a screen reader would."""
        offered = self.actions(node)
        for wanted in names:
            for i, have in enumerate(offered):
                if have.lower() == wanted.lower():
                    try:
                        node.do_action(i)
                    except Exception as e:
                        # An action that opens a modal menu or dialog answers only when it closes;
                        # the program keeps serving the bus meanwhile, so go on and look at the result.
                        if "timeout" not in str(e).lower() and "noreply" not in str(e).lower():
                            raise
                    return have
        _fail(f"{self._name(node)!r} offers {offered}, none of {list(names)}")

    def press(self, node):
        return self.act(node, "Press", "click", "activate", "Toggle")

    def press_named(self, name, role="push button", timeout=20):
        node = self.find(role=role, name=name, timeout=timeout)
        self.press(node)
        return node

    def extents(self, node):
        r = node.get_extents(self.Atspi.CoordType.SCREEN)
        return r.x, r.y, r.width, r.height

    def click(self, node, button=1):
        """A real pointer click in the middle of the node."""
        x, y, w, h = self.extents(node)
        if w <= 0 or h <= 0:
            _fail(f"{self._name(node)!r} has no area on screen")
        # One command: the server takes the motion and the press in order.
        self.desktop.xdotool("mousemove", str(x + w // 2), str(y + h // 2), "click", str(button))

    def focus(self, node):
        if not node.grab_focus():
            self.click(node)

    def type_text(self, text, delay_ms=12):
        """Real key presses into the focused window."""
        self.desktop.xdotool("type", "--delay", str(delay_ms), "--", text)

    def key(self, *keys):
        self.desktop.xdotool("key", "--delay", "30", *keys)

    def _windows(self):
        out = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(self.pid)],
                             env=self.desktop.env, capture_output=True, text=True, timeout=20)
        return out.stdout.split()

    def window_geometry(self, wid):
        out = subprocess.run(["xdotool", "getwindowgeometry", "--shell", wid], env=self.desktop.env,
                             capture_output=True, text=True, timeout=20).stdout
        values = dict(line.split("=", 1) for line in out.split() if "=" in line)
        return int(values.get("X", 0)), int(values.get("Y", 0)), int(values.get("WIDTH", 0)), int(
            values.get("HEIGHT", 0))

    def main_window(self):
        """The X id of the program's largest visible window (the main window)."""
        ids = wait_until(self._windows, 20, "the program's X window")
        return max(ids, key=lambda wid: self.window_geometry(wid)[2] * self.window_geometry(wid)[3])

    def activate_window(self):
        """Raises and focuses the program's main window with real X calls (the window manager may keep
        the focus on a modal dialog; then the dialog stays active)."""
        wid = self.main_window()
        self.desktop.xdotool("windowactivate", wid)
        deadline = time.monotonic() + 3
        while time.monotonic() < deadline:
            if self.desktop.xdotool("getactivewindow").strip() == wid:
                break
            time.sleep(0.1)

    def resize_window(self, width, height):
        """Gives the main window this client size and waits until it has it."""
        wid = self.main_window()
        self.desktop.xdotool("windowsize", wid, str(width), str(height))
        wait_until(lambda: self.window_geometry(wid)[2:] == (width, height), 10, f"a {width}x{height} window")
        self.desktop.wait_painted()  # the layout settles on the next frames


def main(test):
    """Runs `test(desktop)` in a fresh Desktop; prints where the artifacts are and exits 1 on failure."""
    name = os.path.splitext(os.path.basename(sys.argv[0]))[0]
    artifacts = os.environ.get("LIRENNA_E2E_ARTIFACTS") or os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "..", "..", "build", "e2e-artifacts")
    status = 0

    def interrupted(signum, frame):
        raise KeyboardInterrupt(f"signal {signum}")
    signal.signal(signal.SIGTERM, interrupted)
    with Desktop(os.path.abspath(artifacts), name) as desktop:
        try:
            test(desktop)
            print(f"{name}: passed; artifacts in {desktop.artifacts}")
        except BaseException as e:
            status = 1
            try:
                desktop.screenshot("failure")
                for app in desktop.apps:
                    if app.running():
                        app.save_tree(f"failure-{app.pid}")
            except Exception:
                pass
            import traceback
            traceback.print_exc()
            print(f"{name}: FAILED: {e}; artifacts in {desktop.artifacts}")
    sys.exit(status)
