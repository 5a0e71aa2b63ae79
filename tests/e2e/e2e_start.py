#!/usr/bin/python3
"""The program starts in a real window, a screen reader finds it, and the language picker opens and lists
every language."""

import harness
import steps


def test(desktop):
    app = desktop.start_app()
    window = app.wait_ready()
    assert window.get_name() == "Lirenna", f"window title {window.get_name()!r}"
    desktop.screenshot("started")

    steps.dismiss_introduction(app)

    app.press_named("Language")
    dialog = app.find(role="dialog", name="Language")
    for name in ("System language", "English", "العربية", "日本語"):
        app.find(name=name, within=dialog, timeout=10)
    desktop.screenshot("language-dialog")
    app.save_tree("language-dialog")

    app.key("Escape")
    harness.wait_until(lambda: not app.find_all(role="dialog", name="Language"), 10, "the dialog to close")
    assert app.running()
    app.quit()


if __name__ == "__main__":
    harness.main(test)
