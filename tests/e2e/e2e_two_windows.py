#!/usr/bin/python3
"""Two copies over the same user folders: the second says that another window holds the session and backs
nothing up; the first keeps backing up, and its edits are what a restart finds, whichever copy closes last."""

import os

import harness
import steps

FIRST = ["The first window's line.", "Edited while the second ran."]
SECOND = ["The second window's line."]
HELD = steps.msg("backupHeldElsewhere")


def status_texts(app):
    return [app._name(n) for n in app.find_all(role="label") if app._name(n) == HELD]


def test(desktop):
    folder = os.path.join(desktop.tmp, "subs")
    os.makedirs(folder)
    first_srt, second_srt, early_srt = (os.path.join(folder, n) for n in ("first.srt", "second.srt", "early.srt"))
    steps.write_srt(first_srt, FIRST)
    steps.write_srt(second_srt, SECOND)
    steps.write_srt(early_srt, ["Before the second window."])

    first = desktop.start_app(log_name="lirenna-first.log")
    first.wait_ready()
    steps.dismiss_introduction(first, required=True)
    steps.import_through_dialog(first, early_srt)
    steps.wait_for_rows(first, ["Before the second window."])
    steps.wait_for_backup(first, ["Before the second window."])

    second = desktop.start_app(home=first.home, log_name="lirenna-second.log")
    second.wait_ready()
    steps.dismiss_introduction(second)
    harness.wait_until(lambda: status_texts(second), 30, f"the status {HELD!r} in the second window")
    assert not status_texts(first), "the first window says that another window holds its session"
    desktop.screenshot("second-window-held")

    # Both edit; only the first one's work is kept.
    steps.import_through_dialog(second, second_srt)
    steps.wait_for_rows(second, SECOND)
    steps.import_through_dialog(first, first_srt)
    steps.wait_for_rows(first, FIRST)
    steps.wait_for_backup(first, FIRST)
    desktop.screenshot("both-edited")

    # The first closes while the second still runs; the second closes last.
    assert first.quit() is not None, "the first window did not close"
    assert second.running(), "the second window ended with the first"
    assert second.quit() is not None, "the second window did not close"

    again = desktop.start_app(home=first.home, log_name="lirenna-restart.log")
    again.wait_ready()
    steps.wait_for_rows(again, FIRST, timeout=30)
    assert not status_texts(again), "the restarted program thinks another window holds the session"
    desktop.screenshot("restarted")
    again.quit()


if __name__ == "__main__":
    harness.main(test)
