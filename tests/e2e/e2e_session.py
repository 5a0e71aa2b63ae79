#!/usr/bin/python3
"""One whole session in a real window, as a user works: the introduction, an SRT in Windows-1252 and an ASS
in UTF-16 through the file dialog, a video, play and pause, lines selected and dragged on the timeline, a line
edited in its dialog, a preset and a transition from the style sheet, undo and redo, Arabic and back, the ASS
and a burnt MP4 exported, quit. The outcome is checked in the written files (the ASS text, the burnt frames
against the source's) and a screenshot is kept of every step."""

import os
import re
import subprocess
import time

import harness
import steps

SRT_LINES = ["Café crème at nine.", "Naïve “quotes” — and €5.", "Señor Müller waves."]
ASS_LINES = ["Ünïcode from UTF-16.", "A second line, ça va?", "The third line ends it."]
EDITED = "Edited in the dialog."
# Three lines inside a four-second video, the first long enough to be seen mid-way after a short drag.
ASS_EVENTS = [("0:00:00.20", "0:00:01.60"), ("0:00:01.80", "0:00:02.60"), ("0:00:02.80", "0:00:03.80")]
W, H = 320, 240


def write_utf16_ass(path):
    events = "\n".join(f"Dialogue: 0,{s},{e},Default,,0,0,0,,{t}" for (s, e), t in zip(ASS_EVENTS, ASS_LINES))
    text = ("[Script Info]\nScriptType: v4.00+\nPlayResX: 320\nPlayResY: 240\n\n[V4+ Styles]\n"
            "Format: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, OutlineColour, BackColour, Bold, "
            "Italic, Underline, StrikeOut, ScaleX, ScaleY, Spacing, Angle, BorderStyle, Outline, Shadow, "
            "Alignment, MarginL, MarginR, MarginV, Encoding\n"
            "Style: Default,Arimo,22,&H00FFFFFF,&H000000FF,&H00000000,&H80000000,0,0,0,0,100,100,0,0,1,2,1,"
            "2,10,10,12,1\n\n[Events]\n"
            "Format: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n" + events + "\n")
    with open(path, "w", encoding="utf-16", newline="\r\n") as f:  # "utf-16" writes a byte order mark
        f.write(text)


def ffmpeg():
    bundle = os.environ.get("LIRENNA_BUNDLE_DIR") or os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "..", "..", "build", "bundle")
    return os.path.join(bundle, "lib", "ffmpeg", "ffmpeg")


def gray_frame(video, seconds, png=None):
    """The frame at `seconds` as W*H gray bytes (and as a PNG when asked)."""
    args = [ffmpeg(), "-hide_banner", "-loglevel", "error", "-ss", f"{seconds:.3f}", "-i", video,
            "-frames:v", "1", "-vf", f"scale={W}:{H}"]
    if png:
        subprocess.run(args + ["-y", png], check=True)
    out = subprocess.run(args + ["-f", "rawvideo", "-pix_fmt", "gray", "-"], check=True, capture_output=True)
    assert len(out.stdout) == W * H, f"a frame of {len(out.stdout)} bytes"
    return out.stdout


def changed_pixels(a, b, rows=range(H)):
    """Pixels of `rows` that differ by more than encoding noise."""
    return sum(1 for y in rows for x in range(W) if abs(a[y * W + x] - b[y * W + x]) > 60)


def ass_time(text):
    h, m, s = text.split(":")
    return int(h) * 3600 + int(m) * 60 + float(s)


def dialogue_lines(ass_text):
    """(start, end, text) of every Dialogue line."""
    found = []
    for line in ass_text.splitlines():
        if line.startswith("Dialogue:"):
            parts = line.split(":", 1)[1].split(",", 9)
            found.append((ass_time(parts[1].strip()), ass_time(parts[2].strip()), parts[9]))
    return found


def plain(text):
    return re.sub(r"\{[^}]*\}", "", text)


def selected_label(app, count):
    return app.find(role="label", name=steps.msg("selectedCount").replace("{count}", str(count)), timeout=10)


def timeline(app):
    """The timeline view: the slider "Playhead position" whose children are the blocks."""
    name = steps.msg("timelinePosition")
    return harness.wait_until(
        lambda: next((n for n in app.find_all(role="slider", name=name) if n.get_child_count() > 1), None), 10,
        "the timeline")


def block(app, text):
    return app.find(role="push button", name=text, within=timeline(app), timeout=10)


def _has_scroll_bar(node):
    for i in range(node.get_child_count()):
        child = node.get_child_at_index(i)
        if child is None:
            continue
        if child.get_role_name() == "scroll bar":
            return True
        for j in range(child.get_child_count()):
            grandchild = child.get_child_at_index(j)
            if grandchild is not None and grandchild.get_role_name() == "scroll bar":
                return True
    return False


def scroll_into_view(app, node):
    """Turns the mouse wheel over the scroll area that holds `node` (the nearest parent with a scroll bar)
    until the node is inside it."""
    area = node.get_parent()
    while area is not None and not _has_scroll_bar(area):
        area = area.get_parent()
    assert area is not None, "the node is not in a scroll area"
    ax, ay, aw, ah = app.extents(area)
    # The left padding of the area: the wheel lands on no control.
    app.desktop.xdotool("mousemove", str(ax + 4), str(ay + ah // 2))
    for _ in range(40):
        y, h = app.extents(node)[1], app.extents(node)[3]
        if ay <= y and y + h <= ay + ah:
            return
        app.desktop.xdotool("click", "5" if y + h > ay + ah else "4")
        harness.wait_until(lambda: app.extents(node)[1] != y, 5, "the area to scroll")
    raise AssertionError("the node did not scroll into view")


def saturated_pixels(desktop):
    """Pixels of strong color on the screen (every fourth one each way): the test pattern's bars have many,
    the program's own dark surfaces few."""
    step = 4
    rgb = desktop.grab()
    width = harness.SCREEN[0]
    count = 0
    for y in range(0, harness.SCREEN[1], step):
        for x in range(0, width, step):
            i = (y * width + x) * 3
            r, g, b = rgb[i], rgb[i + 1], rgb[i + 2]
            if max(r, g, b) - min(r, g, b) > 150:
                count += 1
    return count


def transition_combos(app):
    """The entrance and exit lists of the style sheet's transition section (the toolkit names a list by its
    current entry, so they are found under the section's title)."""
    title = app.find(role="label", name=steps.msg("transition"))
    combos = app.find_all(role="combo box", within=title.get_parent())
    assert len(combos) == 2, f"{len(combos)} transition lists"
    return combos


def export_ass(app, desktop, path, label):
    """Saves the document under a new name ("Save as…", which always asks; Save writes back to the file
    opened or saved before without asking)."""
    app.activate_window()
    app.key("ctrl+shift+s")
    dialog = app.find(role="dialog", name=steps.msg("saveAssDialogTitle"), timeout=20)
    steps.type_path_in_dialog(app, dialog, path)
    desktop.screenshot(label)
    app.find(role="label", name=steps.msg("assExported").replace("{path}", path), timeout=20)
    with open(path, encoding="utf-8-sig") as f:
        return f.read()


def test(desktop):
    work = os.path.join(desktop.tmp, "session files")
    os.makedirs(work)
    srt = os.path.join(work, "western.srt")
    steps.write_srt(srt, SRT_LINES, encoding="cp1252")
    with open(srt, "rb") as f:
        assert b"\xe9" in f.read(), "the SRT is not in Windows-1252"
    ass = os.path.join(work, "wide.ass")
    write_utf16_ass(ass)
    video = os.path.join(work, "clip.mp4")
    subprocess.run([ffmpeg(), "-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                    f"testsrc=size={W}x{H}:rate=25:duration=4", "-pix_fmt", "yuv420p", video], check=True)

    # -- the introduction --------------------------------------------------------------------------
    app = desktop.start_app()
    app.wait_ready()
    app.find(role="push button", name=steps.msg("onboardingStart"), timeout=20)
    desktop.screenshot("introduction")
    steps.dismiss_introduction(app, required=True)
    app.resize_window(1280, 860)
    desktop.screenshot("empty-editor")

    # -- imports through the file dialog -------------------------------------------------------------
    steps.import_through_dialog(app, srt)
    steps.wait_for_rows(app, SRT_LINES)
    desktop.screenshot("srt-windows-1252")
    steps.import_through_dialog(app, ass)
    steps.wait_for_rows(app, ASS_LINES)
    desktop.screenshot("ass-utf-16")

    # -- the video, played and paused ------------------------------------------------------------------
    without_video = saturated_pixels(desktop)
    app.press_named(steps.msg("pickVideoTooltip"))
    dialog = app.find(role="dialog", name=lambda n: bool(n), timeout=20)
    steps.type_path_in_dialog(app, dialog, video)
    harness.wait_until(lambda: not app.find_all(role="label", name=steps.msg("noVideo")), 30, "the video to open")
    # The first frame paints: the test pattern's colors are on the screen.
    harness.wait_until(lambda: saturated_pixels(desktop) > without_video + 300, 20, "the video's first frame")
    desktop.screenshot("video-opened")

    play = app.find(role="push button", name=steps.msg("play"))
    app.click(play)
    pause = app.find(role="push button", name=steps.msg("pause"), timeout=10)
    harness.wait_until(lambda: timeline(app).get_current_value() > 1.0, 10, "the playhead to run past 1 s")
    desktop.screenshot("playing")
    app.click(pause)
    app.find(role="push button", name=steps.msg("play"), timeout=10)
    desktop.wait_painted()
    desktop.screenshot("paused")

    # -- lines selected on the timeline and one dragged -------------------------------------------------
    multi = app.find(role="check box", name=steps.msg("multiSelect"))
    app.click(multi)
    harness.wait_until(lambda: multi.get_state_set().contains(app.Atspi.StateType.CHECKED), 10,
                       "multiple selection to turn on")
    app.click(block(app, ASS_LINES[0]))
    selected_label(app, 1)
    # Real input pacing: past the double-tap window, so the next tap does not open the editor (only time
    # passing makes two taps two); the same before the press that drags below.
    time.sleep(0.6)
    app.click(block(app, ASS_LINES[1]))
    selected_label(app, 2)
    desktop.screenshot("timeline-two-selected")
    time.sleep(0.6)

    # A press on a selected block and a horizontal move drag the selection.
    x, y, w, h = app.extents(block(app, ASS_LINES[1]))
    cx, cy = x + w // 2, y + h // 2
    desktop.xdotool("mousemove", "--sync", str(cx), str(cy), "mousedown", "1")
    for dx in range(10, 81, 10):
        desktop.xdotool("mousemove", "--sync", str(cx + dx), str(cy))
        time.sleep(0.05)  # paces the real pointer as a hand moves it
    desktop.xdotool("mouseup", "1")
    try:
        harness.wait_until(lambda: app.extents(block(app, ASS_LINES[1]))[0] > x + 20, 10, "the block to move")
    except AssertionError:
        raise AssertionError(f"the block did not move right (x {x} -> {app.extents(block(app, ASS_LINES[1]))[0]})")
    desktop.screenshot("timeline-dragged")

    # -- a line edited in its dialog (the list's current row, Enter) ------------------------------------
    app.click(app.find(role="push button", name=steps.msg("clearSelection")))
    harness.wait_until(lambda: not app.find_all(role="label", name=lambda n: n.endswith(
        steps.msg("selectedCount").replace("{count}", ""))), 10, "the selection to clear")
    rows = steps.list_rows(app)
    app.click(rows[2])
    selected_label(app, 1)
    app.key("Return")
    edit = app.find(role="dialog", name=steps.msg("editSubtitle"), timeout=15)
    field = app.find(role="text", name=steps.msg("subtitleTextHint"), within=edit, timeout=10)
    app.click(field)
    app.key("ctrl+a")
    app.type_text(EDITED)
    harness.wait_until(lambda: EDITED in field.get_text(0, -1), 10, "the typed text in the edit field")
    desktop.screenshot("edit-dialog")
    app.press(app.find(role="push button", name=steps.msg("save"), within=edit))
    harness.wait_until(lambda: not app.find_all(role="dialog", name=steps.msg("editSubtitle")), 10,
                       "the edit dialog to close")
    steps.wait_for_rows(app, [ASS_LINES[0], ASS_LINES[1], EDITED])
    desktop.screenshot("edited")

    # -- a preset and a transition from the style sheet on the selected (edited) line -------------------
    selected_label(app, 1)
    app.click(app.find(role="push button", name=steps.msg("stylePresetYellow")))
    app.find(role="label", name="#FFE000", timeout=10, showing=False)  # the text color the style sheet shows
    desktop.wait_painted()
    desktop.screenshot("preset-yellow")
    entrance = transition_combos(app)[0]
    scroll_into_view(app, entrance)
    before = app._name(entrance)
    app.click(entrance)
    harness.wait_until(lambda: entrance.get_state_set().contains(app.Atspi.StateType.EXPANDED), 10,
                       "the entrance list to open")
    desktop.wait_painted()
    desktop.screenshot("transition-menu")
    app.key("Down", "Return")  # the entry after "None": "Fade"
    harness.wait_until(lambda: app._name(transition_combos(app)[0]) != before, 10, "the entrance to change")
    apply = app.find(role="push button", name=steps.msg("applyTransitionToSelected"))
    scroll_into_view(app, apply)
    app.click(apply)
    # The change shows nowhere a screen reader reads; undo and the exports below check it.
    desktop.wait_painted()
    desktop.screenshot("transition-applied")

    # -- undo and redo: the transition goes and comes back --------------------------------------------
    app.click(app.find(role="push button", name=steps.msg("undoTooltip")))
    app.find(role="label", name=steps.msg("undone"), timeout=10)
    undone = export_ass(app, desktop, os.path.join(work, "after-undo.ass"), "undone-exported")
    app.click(app.find(role="push button", name=steps.msg("redoTooltip")))
    app.find(role="label", name=steps.msg("redone"), timeout=10)
    desktop.screenshot("redone")

    # -- Arabic and back -----------------------------------------------------------------------------------
    steps.choose_language(app, "العربية", "en", "ar")
    desktop.wait_painted()
    desktop.screenshot("arabic")
    steps.choose_language(app, "English", "ar", "en")
    desktop.wait_painted()
    desktop.screenshot("english-again")

    # -- the ASS: encodings, drag, edit, preset, transition ------------------------------------------------
    final = export_ass(app, desktop, os.path.join(work, "final.ass"), "ass-exported")
    lines = dialogue_lines(final)
    assert [plain(t) for _, _, t in lines] == [ASS_LINES[0], ASS_LINES[1], EDITED], lines
    for (s, _, _), (orig, _) in zip(lines[:2], ASS_EVENTS[:2]):
        assert s > ass_time(orig) + 0.05, f"a dragged line starts at {s}, was {orig}"
    assert abs(lines[2][0] - ass_time(ASS_EVENTS[2][0])) < 0.01, "the third line moved without being dragged"
    edited = lines[2][2]
    # The "Yellow" preset writes its color (0xFFE000 as ASS BGR) on the selected line only.
    assert "\\1c&H00E0FF&" in edited, f"no preset color on the edited line: {edited}"
    assert not any("\\1c" in t for _, _, t in lines[:2]), "the preset reached lines that were not selected"
    undone_edited = dialogue_lines(undone)[2][2]
    assert undone_edited != edited, "undo left the transition on the line"
    assert "fad" in edited.lower() and "fad" not in undone_edited.lower(), (undone_edited, edited)
    print(f"  edited line after redo: {edited}\n  after undo: {undone_edited}", flush=True)

    # -- the burnt MP4 --------------------------------------------------------------------------------------
    burnt = os.path.join(work, "burnt.mp4")
    app.activate_window()
    app.press_named(steps.msg("exportVideo"))
    options = app.find(role="dialog", name=steps.msg("exportOptionsTitle"), timeout=20)
    desktop.screenshot("export-options")
    app.press(app.find(role="push button", name=steps.msg("startExport"), within=options))
    save = app.find(role="dialog", name=steps.msg("saveVideoDialogTitle"), timeout=20)
    steps.type_path_in_dialog(app, save, burnt)
    created = steps.msg("videoCreated").replace("{path}", burnt)
    app.find(role="label", name=created, timeout=120)
    desktop.screenshot("video-exported")

    # Mid-way through the first line, the bottom of the burnt frame has text the source frame does not.
    start, end, _ = lines[0]
    moment = (start + end) / 2
    arts = desktop.artifacts
    source = gray_frame(video, moment, os.path.join(arts, "frame-source.png"))
    frame = gray_frame(burnt, moment, os.path.join(arts, "frame-burnt.png"))
    bottom = range(H * 2 // 3, H)
    with_text = changed_pixels(source, frame, bottom)
    above = changed_pixels(source, frame, range(0, H // 2))
    print(f"  burnt frame at {moment:.2f} s: {with_text} changed pixels at the bottom, {above} above", flush=True)
    assert with_text > 150, f"no subtitle pixels in the burnt frame at {moment:.2f} s ({with_text})"
    assert above < with_text // 4, f"the burnt frame differs from the source away from the text ({above})"
    # Between the lines nothing is burnt in.
    gap = (lines[0][1] + lines[1][0]) / 2 if lines[1][0] - lines[0][1] > 0.15 else None
    if gap is not None:
        quiet = changed_pixels(gray_frame(video, gap), gray_frame(burnt, gap), bottom)
        assert quiet < with_text // 4, f"pixels burnt in at {gap:.2f} s, between two lines ({quiet})"

    # -- quit -----------------------------------------------------------------------------------------------
    code = app.quit()
    desktop.screenshot("quit")
    assert code == 0, f"the program ended with {code}"


if __name__ == "__main__":
    harness.main(test)
