#!/usr/bin/python3
"""The program starts in a real window, a screen reader finds it and its controls, and the language
dialog opens from the app bar menu and lists every language."""

import harness
import steps


def test(desktop):
    app = desktop.start_app()
    window = app.wait_ready()
    assert window.get_name().startswith("Lirenna"), f"window title {window.get_name()!r}"
    desktop.screenshot("started")
    steps.dismiss_introduction(app, required=True)
    app.save_tree("started")

    dialog = steps.open_language_dialog(app)
    for name in (steps.msg("languageSystem"), "English", "العربية", "日本語", "हिन्दी"):
        app.find(role="check box", name=name, within=dialog, timeout=10)
    desktop.screenshot("language-dialog")

    app.key("Escape")
    harness.wait_until(lambda: not app.find_all(role="dialog", name=steps.msg("language")), 10,
                       "the dialog to close")

    # A screen reader chooses a language through the row's own action (a checkable button toggles).
    for label, locale, was in (("Deutsch", "de", "en"), ("English", "en", "de")):
        dialog = steps.open_language_dialog(app, was)
        app.act(app.find(role="check box", name=label, within=dialog), "Toggle")
        app.find(role="push button", name=steps.menu_button_name(locale), timeout=15)
        app.find(role="push button", name=steps.msg("importSubtitles", locale), timeout=5)
    desktop.screenshot("back-in-english")
    assert app.running()
    assert app.quit() == 0, "the program did not end cleanly when asked to"


if __name__ == "__main__":
    harness.main(test)
