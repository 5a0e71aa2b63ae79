#!/usr/bin/python3
"""Bad input harms nothing: files a user may pick by mistake go through the real dialogs of the running
program. Each gives one message in the program's words (read from the screen through the accessibility
bus), the list keeps its lines, the program keeps running and no temporary file stays behind. Paths with
quotes, colons, brackets, spaces and non-Latin letters work.

A full disk for the export destination is a small tmpfs; mounting one needs root (the case is skipped
with a note otherwise). Prints a table of every input and the message the program gave."""

import os
import random
import subprocess

import harness
import steps

LINES = ["First line stays.", "Second line stays.", "Third line stays."]
ODD_LINES = ["Quotes, colons and brackets — fine.", "Ünïcödé, кириллица, 東京."]
# Quotes, an apostrophe, a colon, brackets, spaces and non-Latin letters in both the folder and the file.
ODD_FOLDER = "it's \"odd\" [v2]: ünï 東京 файл"
ODD_FILE = "q \"quoted\" [1]: 名前 файл.srt"
ODD_VIDEO = "clip (final) [v2]: \"cut\" 東京.mp4"

TABLE = []
WRITE_ONLY = "/sys/bus/pci/rescan"


def _refuses_reading(path):
    try:
        with open(path, "rb") as f:
            f.read(1)
        return False
    except PermissionError:
        return True
    except OSError:
        return False


def record(case, message, outcome):
    TABLE.append((case, message, outcome))
    print(f"  {case}: {message!r} ({outcome})", flush=True)


def status_text(app):
    """The status line's text ("" when it is hidden): the only label that carries one of its messages."""
    prefixes = [steps.msg(k).split("{")[0] for k in (
        "unsupportedFiles", "videoOpenFailed", "assExportFailed", "assExported", "exportFailed", "videoCreated",
        "filesOpened", "backupHeldElsewhere")]
    for label in app.find_all(role="label"):
        name = app._name(label)
        if any(name.startswith(p) for p in prefixes):
            return name
    return ""


def wait_status(app, expected, timeout=30):
    """Waits for the status line to read `expected` (a string, or a callable on the text); returns the text."""
    check = expected if callable(expected) else (lambda t: t == expected)
    try:
        return harness.wait_until(lambda: (lambda t: t if check(t) else None)(status_text(app)), timeout,
                                  f"the status {expected!r}")
    except AssertionError:
        raise AssertionError(f"the status reads {status_text(app)!r}, not {expected!r}")


def rows(app):
    return [app._name(r) for r in steps.list_rows(app)]


def check_unharmed(app, expected_rows, tmpdir, case):
    if not app.running():
        raise AssertionError(f"{case}: the program ended with {app.proc.returncode}")
    have = rows(app)
    if have != expected_rows:
        raise AssertionError(f"{case}: the list reads {have}, not {expected_rows}")
    left = sorted(os.listdir(tmpdir))
    if left:
        raise AssertionError(f"{case}: temporary files left behind: {left}")


def wait_for_no_temporary_files(tmpdir, case, timeout=20):
    """Waits for the program to remove what it wrote to the temporary folder (work that failed cleans up
    when it ends)."""
    try:
        harness.wait_until(lambda: not os.listdir(tmpdir), timeout, "the temporary files to go")
    except AssertionError:
        raise AssertionError(f"{case}: temporary files left behind: {sorted(os.listdir(tmpdir))}")


def video_shown(app):
    """A video is open: the preview shows no "No video" placeholder and its frames can be stepped."""
    if app.find_all(role="label", name=steps.msg("noVideo")):
        return False
    step = app.find(role="push button", name=steps.msg("nextFrame"), timeout=0)
    return step is not None and step.get_state_set().contains(app.Atspi.StateType.SENSITIVE)


def open_dialog(app, button_names):
    for name in button_names:
        if app.find_all(role="push button", name=name):
            app.press_named(name)
            break
    else:
        raise AssertionError(f"none of the buttons {button_names} is on screen")
    return app.find(role="dialog", name=lambda n: bool(n), timeout=20)


def type_into_dialog(app, dialog, text):
    field = harness.wait_until(lambda: steps.file_name_field(app, dialog), 10, "the file-name field")
    app.activate_window()
    app.focus(field)
    app.key("ctrl+a")
    app.type_text(text)
    harness.wait_until(lambda: field.get_text(0, -1) == text, 10,
                       f"the typed text in the file-name field (has {field.get_text(0, -1)!r})")
    app.key("Return")


def dialog_open(app, dialog):
    return bool(app.find_all(role="dialog", name=app._name(dialog)))


def choose_file(app, button_names, path, desktop=None, label=None):
    """Opens a file dialog and chooses `path` by typing it, as a user does."""
    dialog = open_dialog(app, button_names)
    if desktop is not None and label:
        desktop.screenshot(label)
    type_into_dialog(app, dialog, path)
    harness.wait_until(lambda: not dialog_open(app, dialog), 15, "the file dialog to close")


def open_item(app, dialog, name):
    """Opens the entry `name` of the dialog's file view with the keyboard, as a user does: from the
    file-name field Shift+Tab to the view, the first letters of the name, Enter."""
    app.click(steps.file_name_field(app, dialog))
    app.key("shift+Tab")
    harness.wait_until(lambda: any(n.get_state_set().contains(app.Atspi.StateType.FOCUSED)
                                   for n in app.find_all(role="tree", within=dialog)), 10, "the file view's focus")
    def under_keyboard():
        return any(app._name(n) == name and n.get_state_set().contains(app.Atspi.StateType.FOCUSED)
                   for n in app.find_all(role="table cell", within=dialog))

    # The view may still be sorting the folder it just read, which resets the keyboard search:
    # type the first letters again, as a user would, until the entry is the current one.
    for attempt in range(3):
        app.type_text(name[:2])
        try:
            harness.wait_until(under_keyboard, 4, f"the entry {name!r} under the keyboard")
            break
        except AssertionError:
            if attempt == 2:
                raise
            app.key("Home")
    app.key("Return")


def choose_file_by_view(app, button_names, folder_parent, names, desktop=None, label=None):
    """Opens a file dialog, types `folder_parent` to go there, then opens each of `names` in turn
    (folders, then the file) from the view. The dialog reads typed text with double quotes as a list of
    names, so a user picks such files from the view."""
    dialog = open_dialog(app, button_names)
    type_into_dialog(app, dialog, folder_parent)
    for name in names:
        # The view lists the folder it went to.
        harness.wait_until(lambda: app.find_all(role="table cell", name=name, within=dialog, showing=False), 10,
                           f"the entry {name!r} in the file view")
        if desktop is not None and label and name == names[-1]:
            desktop.screenshot(label)
        open_item(app, dialog, name)
    harness.wait_until(lambda: not dialog_open(app, dialog), 15, "the file dialog to close")


def imported_fonts(app):
    """The font files in the program's home (its folder of imported fonts is there)."""
    found = []
    for folder, _, files in os.walk(app.home):
        found += [os.path.join(folder, f) for f in files if f.lower().endswith((".ttf", ".otf"))]
    return sorted(found)


def ffmpeg():
    bundle = os.environ.get("LIRENNA_BUNDLE_DIR") or os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "..", "..", "build", "bundle")
    return os.path.join(bundle, "lib", "ffmpeg", "ffmpeg")


def make_video(path, seconds=2, extra=()):
    subprocess.run([ffmpeg(), "-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                    f"testsrc=size=320x240:rate=25:duration={seconds}", "-pix_fmt", "yuv420p", *extra, path],
                   check=True)


def write_huge_text(path, megabytes=70):
    cue = "1\n00:00:01,000 --> 00:00:02,000\n" + "A long line of perfectly ordinary text. " * 4 + "\n\n"
    block = (cue * 200).encode()
    with open(path, "wb") as f:
        while f.tell() < megabytes * 1024 * 1024:
            f.write(block)


class SmallDisk:
    """A tmpfs of a few kilobytes, filled to the last byte."""

    def __init__(self, where):
        self.path = where
        self.mounted = False

    def __enter__(self):
        os.makedirs(self.path)
        try:
            subprocess.run(["mount", "-t", "tmpfs", "-o", "size=256k", "tmpfs", self.path], check=True,
                           capture_output=True)
        except (subprocess.CalledProcessError, FileNotFoundError) as e:
            print(f"  no tmpfs for the full-disk cases ({e}); skipped", flush=True)
            return None
        self.mounted = True
        try:
            with open(os.path.join(self.path, "filler"), "wb", buffering=0) as f:
                while True:
                    f.write(b"\0" * 4096)
        except OSError:
            pass  # full
        return self

    def contents(self):
        return sorted(os.listdir(self.path))

    def __exit__(self, *exc):
        if self.mounted:
            subprocess.run(["umount", "-l", self.path], capture_output=True)
        return False


def test(desktop):
    work = os.path.join(desktop.tmp, "inputs")
    os.makedirs(work)
    app_tmp = os.path.join(desktop.tmp, "app-tmp")
    os.makedirs(app_tmp)

    good = os.path.join(work, "good.srt")
    steps.write_srt(good, LINES)

    app = desktop.start_app(extra_env={"TMPDIR": app_tmp})
    app.wait_ready()
    steps.dismiss_introduction(app)
    app.activate_window()
    choose_file(app, [steps.msg("importSubtitles")], good)
    steps.wait_for_rows(app, LINES)
    desktop.screenshot("good-import")

    import_button = [steps.msg("importSubtitles")]

    # -- subtitle files that are not --------------------------------------------------------------
    binary = os.path.join(work, "binary.srt")
    rng = random.Random(17)
    with open(binary, "wb") as f:
        f.write(bytes(rng.randrange(256) for _ in range(64 * 1024)))
    huge = os.path.join(work, "huge.srt")
    write_huge_text(huge)
    pipe = os.path.join(work, "pipe.srt")
    os.mkfifo(pipe)  # a pipe without a writer would block a reader for ever
    cases = [("binary SRT", binary), ("70 MB text file", huge), ("named pipe", pipe)]
    # The tests run as root, who reads any file whatever its mode; a write-only kernel attribute refuses
    # even root (EACCES), so a link to one is a file that cannot be read.
    unreadable = os.path.join(work, "unreadable.srt")
    if _refuses_reading(WRITE_ONLY):
        os.symlink(WRITE_ONLY, unreadable)
        cases.append(("unreadable file", unreadable))
    else:
        print(f"  {WRITE_ONLY} can be read here: the unreadable-file case is skipped", flush=True)

    for case, path in cases:
        choose_file(app, import_button, path)
        expected = steps.msg("unsupportedFiles").replace("{names}", os.path.basename(path))
        text = wait_status(app, expected)
        check_unharmed(app, LINES, app_tmp, case)
        record(case, text, "list unchanged, running, no temporary file")
        desktop.screenshot(case.split()[0])

    # A folder: the dialog opens it instead of choosing it; nothing is imported.
    folder = os.path.join(work, "a folder.srt")
    os.makedirs(folder)
    before = status_text(app)
    dialog = open_dialog(app, import_button)
    type_into_dialog(app, dialog, folder)
    # Either the dialog went to the folder (its file-name field is emptied) or it closed.
    harness.wait_until(lambda: not dialog_open(app, dialog) or not steps.file_name_field(app, dialog).get_text(0, -1),
                       10, "the file dialog to go to the folder or to close")
    still_open = dialog_open(app, dialog)
    desktop.screenshot("folder-in-dialog")
    if still_open:
        app.press(app.find(role="push button", name=lambda n: n.replace("&", "") == "Cancel", within=dialog))
        harness.wait_until(lambda: not dialog_open(app, dialog), 10, "the file dialog to close")
        record("folder", "(the file dialog opens the folder; nothing imported)", "list unchanged, running")
    else:
        expected = steps.msg("unsupportedFiles").replace("{names}", os.path.basename(folder))
        record("folder", wait_status(app, expected), "list unchanged, running")
    assert status_text(app) in (before, steps.msg("unsupportedFiles").replace("{names}", "a folder.srt"))
    check_unharmed(app, LINES, app_tmp, "folder")

    # -- odd paths work ---------------------------------------------------------------------------------
    odd_dir = os.path.join(work, ODD_FOLDER)
    os.makedirs(odd_dir)
    odd_srt = os.path.join(odd_dir, ODD_FILE)
    steps.write_srt(odd_srt, ODD_LINES)
    choose_file_by_view(app, import_button, work, [ODD_FOLDER, ODD_FILE], desktop, "odd-path-chosen")
    steps.wait_for_rows(app, ODD_LINES)
    check_unharmed(app, ODD_LINES, app_tmp, "odd path")
    record("SRT at " + os.path.join(ODD_FOLDER, ODD_FILE), status_text(app) or "(no message)", "imported")
    desktop.screenshot("odd-path-imported")
    current = ODD_LINES

    # -- a "font" that is a renamed text file, imported from the style sheet for the selected line -------
    fake_font = os.path.join(work, "Fancy Font.ttf")
    with open(fake_font, "w") as f:
        f.write("This is a text file with a font's name.\n" * 50)
    fonts_before = imported_fonts(app)
    app.click(steps.list_rows(app)[0])
    app.find(role="label", name=steps.msg("selectedCount").replace("{count}", "1"), timeout=10)
    font_field = app.find(role="text", name=lambda n: n in ("Arimo", steps.msg("font")), timeout=10)
    font_before = font_field.get_text(0, -1)
    choose_file(app, [steps.msg("importFontEllipsis")], fake_font)
    expected = steps.msg("unsupportedFiles").replace("{names}", os.path.basename(fake_font))
    text = harness.wait_until(lambda: next((app._name(n) for n in app.find_all(role="label")
                                            if app._name(n) == expected), None), 15, f"the message {expected!r}")
    desktop.screenshot("fake-font")
    check_unharmed(app, current, app_tmp, "renamed text file as a font")
    assert imported_fonts(app) == fonts_before, f"a font was imported: {imported_fonts(app)}"
    assert font_field.get_text(0, -1) == font_before, f"the line's font became {font_field.get_text(0, -1)!r}"
    record("\"font\" that is a renamed text file", text, "list and font unchanged, running, nothing copied")

    # -- videos that are not ------------------------------------------------------------------------
    video_button = [steps.msg("pickVideoTooltip")]
    garbage = os.path.join(work, "garbage.mp4")
    with open(garbage, "wb") as f:
        f.write(bytes(rng.randrange(256) for _ in range(256 * 1024)))
    whole = os.path.join(desktop.tmp, "whole.mp4")
    make_video(whole, seconds=4)
    truncated = os.path.join(work, "truncated.mp4")
    with open(whole, "rb") as f:
        data = f.read()
    with open(truncated, "wb") as f:
        f.write(data[: len(data) // 2])

    for case, path in (("garbage video", garbage), ("truncated MP4", truncated)):
        choose_file(app, video_button, path)
        expected = steps.msg("videoOpenFailed").replace("{name}", os.path.basename(path))
        text = wait_status(app, expected, timeout=60)
        wait_for_no_temporary_files(app_tmp, case)  # a remux for the preview may still be finishing
        check_unharmed(app, current, app_tmp, case)
        record(case, text, "list unchanged, running, no temporary file")
        desktop.screenshot(case.split()[0])

    # A good video under an odd path opens.
    odd_video = os.path.join(odd_dir, ODD_VIDEO)
    make_video(odd_video, seconds=2)
    assert not video_shown(app), "a video is open before the good one"
    choose_file_by_view(app, video_button, work, [ODD_FOLDER, ODD_VIDEO])
    harness.wait_until(lambda: video_shown(app), 30, "the video to open")
    failed = steps.msg("videoOpenFailed").split("{")[0]
    assert not status_text(app).startswith(failed), status_text(app)
    check_unharmed(app, current, app_tmp, "odd video path")
    record("video at " + os.path.join(ODD_FOLDER, ODD_VIDEO), status_text(app) or "(no message)", "opened")
    desktop.screenshot("odd-video-opened")

    # -- a full disk for the export destination ----------------------------------------------------------
    with SmallDisk(os.path.join(desktop.tmp, "full")) as disk:
        if disk is not None:
            before = disk.contents()
            # The imported file is where Save writes back; Save as asks where.
            steps.choose_menu_entry(app, "saveAs")
            dialog = app.find(role="dialog", name=steps.msg("saveAssDialogTitle"), timeout=20)
            type_into_dialog(app, dialog, os.path.join(disk.path, "out.ass"))
            harness.wait_until(lambda: not dialog_open(app, dialog), 15, "the file dialog to close")
            expected = steps.msg("assExportFailed").split("{")[0]
            text = wait_status(app, lambda t: t.startswith(expected))
            check_unharmed(app, current, app_tmp, "ASS export to a full disk")
            assert disk.contents() == before, f"left on the full disk: {disk.contents()}"
            record("ASS export to a full disk", text, "list unchanged, running, nothing left on the disk")
            desktop.screenshot("ass-export-full-disk")

            app.press_named(steps.msg("exportVideo"))
            options = app.find(role="dialog", name=steps.msg("exportOptionsTitle"), timeout=20)
            app.press(app.find(role="push button", name=steps.msg("startExport"), within=options))
            save = app.find(role="dialog", name=steps.msg("saveVideoDialogTitle"), timeout=20)
            type_into_dialog(app, save, os.path.join(disk.path, "out.mp4"))
            # The video is rendered into the temporary folder and then moved to the destination: the
            # full disk refuses the move, which the status line reports.
            failed = steps.msg("exportFailed").split("{")[0]
            text = wait_status(app, lambda t: t.startswith(failed), timeout=120)
            desktop.screenshot("video-export-full-disk")
            assert not app.find_all(role="dialog", name=steps.msg("exporting")), "the progress dialog stayed"
            wait_for_no_temporary_files(app_tmp, "video export to a full disk")
            check_unharmed(app, current, app_tmp, "video export to a full disk")
            assert disk.contents() == before, f"left on the full disk: {disk.contents()}"
            record("video export to a full disk", text, "list unchanged, running, nothing left on the disk")

    assert app.quit() is not None, "the program did not close"
    assert not os.listdir(app_tmp), f"temporary files left after quitting: {os.listdir(app_tmp)}"
    print("\nbad input | message | outcome")
    for case, message, outcome in TABLE:
        print(f"{case} | {message} | {outcome}")


if __name__ == "__main__":
    harness.main(test)
