#!/usr/bin/python3
"""Both layouts in English and in Arabic, with an imported script, grabbed to PNG (the artifacts are
meant to be looked at): the wide window has every app bar action and three columns, the narrow one is
compact, and Arabic mirrors the screen."""

import os

import harness
import steps

LINES = ["Good evening, and welcome.", "مساء الخير، وأهلاً بكم.", "東京の夜 — café"]


def order_of(app, first, second):
    """True when `first` is left of `second` on the screen."""
    return app.extents(first)[0] < app.extents(second)[0]


def grab_both(desktop, app, locale):
    undo = steps.msg("undoTooltip", locale)
    menu = steps.menu_button_name(locale)
    importing = steps.msg("importSubtitles", locale)

    app.resize_window(1280, 800)
    wide_import = app.find(role="push button", name=importing)
    steps.wait_for_rows(app, LINES)
    left_to_right = order_of(app, app.find(role="push button", name=undo), app.find(role="push button", name=menu))
    desktop.screenshot(f"{locale}-1280x800")
    app.save_tree(f"{locale}-1280x800")

    app.resize_window(500, 800)
    harness.wait_until(lambda: not app.find_all(role="push button", name=importing), 10,
                       "the import button to move into the menu (compact bar)")
    desktop.screenshot(f"{locale}-500x800")
    app.save_tree(f"{locale}-500x800")

    # The List tab of the bottom bar, chosen through its toggle action as a screen reader would.
    app.act(app.find(role="check box", name=steps.msg("tabList", locale)), "Toggle")
    harness.wait_until(lambda: all(r.get_state_set().contains(app.Atspi.StateType.SHOWING)
                                   for r in steps.list_rows(app)), 10, "the list page")
    desktop.screenshot(f"{locale}-500x800-list")
    app.act(app.find(role="check box", name=steps.msg("tabPreview", locale)), "Toggle")
    assert wide_import is not None
    return left_to_right


def test(desktop):
    srt = os.path.join(desktop.tmp, "mixed.srt")
    steps.write_srt(srt, LINES)
    app = desktop.start_app()
    app.wait_ready()
    steps.dismiss_introduction(app, required=True)
    steps.import_through_dialog(app, srt)

    assert grab_both(desktop, app, "en"), "English app bar is not left to right"
    app.resize_window(1280, 800)
    steps.choose_language(app, "العربية", "en", "ar")
    assert not grab_both(desktop, app, "ar"), "Arabic app bar is not mirrored"
    app.quit()


if __name__ == "__main__":
    harness.main(test)
