#!/usr/bin/python3
"""A new user's first minutes in a real window: the introduction, importing an SRT through the file dialog
with real typing, and every line in the list, read the way a screen reader reads it."""

import os

import harness
import steps

LINES = ["Good evening, and welcome.", "The night is young — café, naïve, 東京.", "Goodbye!"]


def test(desktop):
    folder = os.path.join(desktop.tmp, "my subtitles")
    os.makedirs(folder)
    srt = os.path.join(folder, "evening news.srt")
    steps.write_srt(srt, LINES)

    app = desktop.start_app()
    app.wait_ready()
    steps.dismiss_introduction(app, required=True)
    desktop.screenshot("empty-editor")

    steps.import_through_dialog(app, srt, desktop)
    rows = steps.wait_for_rows(app, LINES)
    desktop.screenshot("imported")
    app.save_tree("imported")
    assert [app._name(r) for r in rows] == LINES, [app._name(r) for r in rows]

    # Select the middle line with a real click and delete it with the Delete key (real focus on the
    # window); Ctrl+Z brings it back. The list's delete button offers Undo in a snack bar instead.
    one_selected = steps.msg("selectedCount").replace("{count}", "1")
    app.click(rows[1])
    app.find(role="label", name=one_selected, timeout=10)
    app.key("Delete")
    steps.wait_for_rows(app, [LINES[0], LINES[2]])
    desktop.screenshot("deleted-with-key")
    app.key("ctrl+z")
    rows = steps.wait_for_rows(app, LINES)
    if not app.find_all(role="label", name=one_selected):
        app.click(rows[1])
        app.find(role="label", name=one_selected, timeout=10)
    app.press_named(steps.msg("delete"))
    steps.wait_for_rows(app, [LINES[0], LINES[2]])
    desktop.screenshot("deleted-with-button")
    app.press_named(steps.msg("undo"))
    steps.wait_for_rows(app, LINES)

    # The introduction is shown once per installation: a restart over the same home goes straight to work
    # and finds the imported session again.
    assert app.quit() is not None
    again = desktop.start_app(home=app.home, log_name="lirenna-restart.log")
    again.wait_ready()
    steps.wait_for_rows(again, LINES)
    again.find(name=steps.msg("backupRestored"), timeout=10)
    assert not again.find_all(role="push button", name="Get started"), "the introduction showed twice"
    desktop.screenshot("restarted")
    again.quit()


if __name__ == "__main__":
    harness.main(test)
