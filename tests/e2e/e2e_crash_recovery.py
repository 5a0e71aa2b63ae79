#!/usr/bin/python3
"""Crashes lose nothing: an edit session driven with real keys is killed (SIGKILL) at random moments,
before, during and after the backup's 800 ms delay and while it writes. After each kill the store must be
an intact database, and the restarted program must show a document the session really had, no older than
the last one that stood still longer than the backup delay.

LIRENNA_E2E_KILLS sets the number of kills (50), LIRENNA_E2E_SEED the random seed (printed)."""

import glob
import os
import random
import shutil
import sqlite3
import tempfile
import time

import harness
import steps

BACKUP_DELAY = 0.8
# A state that stood still this long before the next change or the kill must have been saved. Beyond the
# delay itself it allows for a loaded machine (the timer fires late, the write takes a moment).
MUST_BE_SAVED_AFTER = BACKUP_DELAY + 1.7


def snapshot(app):
    """The document as the list shows it: each row's text and its times and style."""
    return tuple((app._name(r), r.get_description() or "") for r in steps.list_rows(app))


def settled_snapshot(app, timeout=30):
    """The list once it has stopped changing (restore and repairs run after the window appears)."""
    last = [None]

    def stable():
        now = snapshot(app)
        same = now == last[0] and len(now) > 0
        last[0] = now
        return now if same else None
    return harness.wait_until(stable, timeout, "the list to settle", interval=0.7)


def check_store(home, report):
    """Copies the backup box (with its journal) and checks it as SQLite would after a crash."""
    files = glob.glob(os.path.join(home, "**", "lirenna_backup.sqlite"), recursive=True)
    if not files:
        return None
    copy = tempfile.mkdtemp(prefix="store-")
    try:
        for suffix in ("", "-wal", "-shm"):
            if os.path.exists(files[0] + suffix):
                shutil.copy(files[0] + suffix, os.path.join(copy, "box.sqlite" + suffix))
        db = sqlite3.connect(os.path.join(copy, "box.sqlite"))
        try:
            ok = db.execute("PRAGMA integrity_check").fetchone()[0]
            if ok != "ok":
                report["corrupt"] += 1
                return f"integrity_check: {ok}"
            row = db.execute("SELECT value FROM entries WHERE key = 'document_ass'").fetchone()
            if row is not None and "[Events]" not in row[0]:
                report["corrupt"] += 1
                return "document_ass is not a whole script"
        finally:
            db.close()
    except sqlite3.DatabaseError as e:
        report["corrupt"] += 1
        return f"not a database: {e}"
    finally:
        shutil.rmtree(copy, ignore_errors=True)
    return None


class Session:
    """The documents the session showed, with the moments they appeared."""

    def __init__(self):
        self.states = []  # (document, first seen at)

    def saw(self, doc, at):
        if not self.states or self.states[-1][0] != doc:
            self.states.append((doc, at))

    def oldest_allowed(self, killed_at):
        """Index of the newest state that stood still long enough to be saved before the kill."""
        allowed = 0
        for i, (_, at) in enumerate(self.states):
            until = self.states[i + 1][1] if i + 1 < len(self.states) else killed_at
            if until - at >= MUST_BE_SAVED_AFTER:
                allowed = i
        return allowed


def edit(app, rng):
    """One edit with real keys or clicks: add, delete a clicked row, undo or redo."""
    op = rng.choices(["add", "delete", "undo", "redo"], weights=[4, 2, 2, 1])[0]
    if op == "add":
        app.key("ctrl+n")
    elif op == "delete":
        rows = [r for r in steps.list_rows(app)
                if r.get_state_set().contains(app.Atspi.StateType.SHOWING)]
        if not rows:
            app.key("ctrl+n")
            return "add"
        app.click(rng.choice(rows))
        app.key("Delete")
    elif op == "undo":
        app.key("ctrl+z")
    else:
        app.key("ctrl+y")
    return op


def test(desktop):
    kills = int(os.environ.get("LIRENNA_E2E_KILLS", "50"))
    seed = int(os.environ.get("LIRENNA_E2E_SEED", str(int(time.time()))))
    print(f"crash recovery: {kills} kills, seed {seed}", flush=True)
    rng = random.Random(seed)
    report = {"kills": 0, "restores": 0, "lost": 0, "corrupt": 0, "not-seen": 0}
    problems = []
    session = Session()
    home = None
    killed_at = None
    log = open(os.path.join(desktop.artifacts, "kills.txt"), "w")

    for round_ in range(kills + 1):
        app = desktop.start_app(home=home, log_name="lirenna.log")
        home = app.home
        app.wait_ready()
        if round_ == 0:
            steps.dismiss_introduction(app, required=True)
        app.activate_window()
        shown = settled_snapshot(app)
        if round_ > 0:
            matches = [i for i, (doc, _) in enumerate(session.states) if doc == shown]
            oldest = session.oldest_allowed(killed_at)
            if not matches:
                report["not-seen"] += 1
                problems.append(f"round {round_}: restored a document the session never had: {shown}")
                desktop.screenshot(f"round{round_}-unknown-document")
            elif max(matches) < oldest:
                report["lost"] += 1
                problems.append(f"round {round_}: restored state {max(matches)}, but state {oldest} was saved")
                desktop.screenshot(f"round{round_}-lost")
            else:
                report["restores"] += 1
            log.write(f"round {round_}: restored state {max(matches) if matches else None} "
                      f"(must be >= {oldest}) of {len(session.states)}\n")
            log.flush()
        # The shown document is where the session goes on from; it is on disk already (or it is the
        # welcome document, which a store without a backup also gives).
        session.states = [(shown, float("-inf"))]
        if round_ == kills:
            desktop.screenshot("last-restart")
            app.quit()
            break

        # A few edits at random pace, then a kill at a random moment around the backup delay.
        ops = []
        for _ in range(rng.randint(1, 5)):
            before = snapshot(app)
            op = edit(app, rng)
            ops.append(op)
            try:
                harness.wait_until(lambda: snapshot(app) != before, 3, f"the list to change after {op}")
            except AssertionError:
                pass  # undo with nothing to undo, redo with nothing to redo
            session.saw(snapshot(app), time.monotonic())
            time.sleep(rng.choice([0.0, rng.uniform(0.05, 0.7), rng.uniform(0.7, 0.95), rng.uniform(1.0, 3.0)]))
        wait = rng.choice([0.0, rng.uniform(0.0, 0.75), rng.uniform(0.75, 0.95), rng.uniform(0.95, 1.3),
                           rng.uniform(2.5, 4.0)])
        time.sleep(wait)
        app.kill()
        killed_at = time.monotonic()
        report["kills"] += 1
        log.write(f"round {round_}: {' '.join(ops)}; killed {wait:.2f} s after the last edit\n")
        damage = check_store(home, report)
        if damage:
            problems.append(f"round {round_}: damaged store: {damage}")

    log.close()
    print("crash recovery figures: " + ", ".join(f"{k} {v}" for k, v in report.items()), flush=True)
    with open(os.path.join(desktop.artifacts, "figures.txt"), "w") as f:
        f.write(f"seed {seed}\n" + "\n".join(f"{k} {v}" for k, v in report.items()) + "\n")
    assert not problems, "\n".join(problems)


if __name__ == "__main__":
    harness.main(test)
