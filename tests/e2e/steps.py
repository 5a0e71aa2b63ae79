"""Steps that several real-window tests share: files to import, the introduction, the file dialog, the list."""

import glob
import json
import os
import sqlite3
import urllib.parse

import harness

_L10N = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "l10n")
_catalogues = {}


def msg(key, locale="en"):
    """A message of the program's catalogue, so tests find controls by the texts users see."""
    if locale not in _catalogues:
        with open(os.path.join(_L10N, f"{locale}.json"), encoding="utf-8") as f:
            _catalogues[locale] = json.load(f)
    text = _catalogues[locale].get(key)
    if not isinstance(text, str):
        raise KeyError(f"no message {key!r} in {locale}")
    return text


def write_srt(path, lines, encoding="utf-8"):
    """An SRT with one two-second cue per line."""
    cues = []
    for i, text in enumerate(lines):
        start, end = 2 * i, 2 * i + 1
        cues.append(f"{i + 1}\n00:00:{start:02d},000 --> 00:00:{end:02d},500\n{text}\n")
    with open(path, "w", encoding=encoding, newline="\r\n") as f:
        f.write("\n".join(cues))


def backup_text(home):
    """Everything the program's backup in `home` holds (the document and the undo history it is the present
    entry of), as one text; None before the backup exists."""
    files = glob.glob(os.path.join(home, "**", "lirenna_backup.sqlite"), recursive=True)
    if not files:
        return None
    db = sqlite3.connect(f"file:{urllib.parse.quote(files[0])}?mode=ro", uri=True, timeout=5)
    try:
        return "\n".join(value or "" for (value,) in db.execute("SELECT value FROM entries"))
    finally:
        db.close()


def wait_for_backup(app, texts, timeout=30):
    """Waits until the backup holds each of `texts` (it is written a moment after the last change)."""
    def holds():
        stored = backup_text(app.home)
        return stored is not None and all(t in stored for t in texts)
    harness.wait_until(holds, timeout, f"the backup to hold {texts}")


def dismiss_introduction(app, required=False, locale="en"):
    """Presses "Get started" on the first-run introduction (it must be there when `required`)."""
    start = msg("onboardingStart", locale)
    try:
        button = app.find(role="push button", name=start, timeout=20 if required else 3)
    except AssertionError:
        if required:
            raise AssertionError("no first-run introduction")
        return False
    app.press(button)
    harness.wait_until(lambda: not app.find_all(role="push button", name=start), 10,
                       "the introduction to close")
    return True


def file_name_field(app, dialog):
    """The file dialog's file-name entry: the editable text field whose label names a file."""
    fields = [n for n in app.find_all(role="text", within=dialog)
              if n.get_state_set().contains(app.Atspi.StateType.EDITABLE)]
    named = [n for n in fields if "name" in app._name(n).lower()]
    return (named or fields or [None])[0]


def type_path_in_dialog(app, dialog, path):
    """Types an absolute path into a file dialog's file-name field with real keys and presses Enter; waits
    for the dialog to close."""
    field = harness.wait_until(lambda: file_name_field(app, dialog), 10, "the file-name field")
    # A real click in the field gives the dialog's window the keyboard through the window manager.
    app.click(field)
    harness.wait_until(lambda: field.get_state_set().contains(app.Atspi.StateType.FOCUSED), 10,
                       "the file-name field to take the keyboard")
    app.key("ctrl+a")
    app.type_text(path)
    harness.wait_until(lambda: field.get_text(0, -1) == path, 10,
                       f"the typed path in the file-name field (has {field.get_text(0, -1)!r})")
    app.key("Return")
    harness.wait_until(lambda: not app.find_all(role="dialog", name=app._name(dialog)), 15,
                       "the file dialog to close")


def import_through_dialog(app, path, desktop=None, locale="en"):
    """Opens the import dialog from the app bar and chooses `path` by typing it, with real keys."""
    app.press_named(msg("importSubtitles", locale))
    dialog = app.find(role="dialog", name=lambda n: bool(n), timeout=20)
    harness.wait_until(lambda: file_name_field(app, dialog), 10, "the file-name field")
    if desktop is not None:
        desktop.screenshot("file-dialog")
    type_path_in_dialog(app, dialog, path)


def subtitle_list(app):
    """The subtitle list (the one list in the window); kept on the app, its node lives as long as the view."""
    node = getattr(app, "_subtitle_list", None)
    try:
        alive = node is not None and node.get_role_name() == "list"
    except Exception:
        alive = False
    if not alive:
        node = app.find(role="list", showing=False)
        app._subtitle_list = node
    return node


def list_rows(app):
    """The subtitle list's rows, top to bottom (their accessible names are the lines' plain text)."""
    lst = subtitle_list(app)
    rows = []
    for i in range(lst.get_child_count()):
        child = lst.get_child_at_index(i)
        if child is not None and child.get_role_name() == "list item":
            rows.append(child)
    return rows


def wait_for_rows(app, texts, timeout=20):
    """Waits until the list's rows read exactly `texts`; returns the rows."""
    def match():
        rows = list_rows(app)
        return rows if [app._name(r) for r in rows] == list(texts) else None
    try:
        return harness.wait_until(match, timeout, f"the list to read {texts}")
    except AssertionError:
        raise AssertionError(f"the list reads {[app._name(r) for r in list_rows(app)]}, not {list(texts)}")


def menu_button_name(locale="en"):
    return msg("more", locale)


# The app bar menu's entries in order; import and export show only when the window is compact.
MENU_ENTRIES = ("import", "export", "saveAs", "export-srt", "export-webvtt", "style-manager", "language", "clear",
                "follow-selection", "show-frames", "shift-times", "change-frame-rate", "sync-to-audio", "find", "replace",
                "check-spelling", "reading", "keyboard-shortcuts", "about")


def choose_menu_entry(app, entry, locale="en", compact=False, frames_known=False):
    """Opens the app bar menu with a real click and chooses an entry with the arrow keys and Enter.

    The toolkit leaves popup menus out of the accessible tree (a screen reader follows them by their focus
    events), so the entry is reached by its place in the menu, as a keyboard user would. The arrow keys pass
    over a disabled entry: "show-frames" is one until the video's frame times are known."""
    shown = [e for e in MENU_ENTRIES
             if (compact or e not in ("import", "export")) and (frames_known or e != "show-frames")]
    app.activate_window()
    before = set(app._windows())
    app.click(app.find(role="push button", name=menu_button_name(locale)))
    # The popup is a window of its own; shown, it has the keyboard.
    harness.wait_until(lambda: set(app._windows()) - before, 10, "the app bar menu to open")
    app.key(*(["Down"] * (shown.index(entry) + 1)), "Return")


def open_language_dialog(app, locale="en", compact=False):
    """The app bar menu's "Language" entry; returns the language dialog."""
    choose_menu_entry(app, "language", locale, compact)
    return app.find(role="dialog", name=msg("language", locale))


def choose_language(app, native_label, locale="en", new_locale=None):
    """Opens the app bar menu and its "Language" entry with real clicks, then clicks the language's row.

    `locale` is the language the program speaks now; `new_locale` (catalogue file name) the one chosen,
    to wait for its texts on the screen."""
    dialog = open_language_dialog(app, locale)
    row = app.find(role="check box", name=native_label, within=dialog, timeout=10)
    app.click(row)
    harness.wait_until(lambda: not app.find_all(role="dialog", name=msg("language", locale)), 10,
                       "the language dialog to close")
    if new_locale:
        app.find(role="push button", name=menu_button_name(new_locale), timeout=15)
