#!/usr/bin/python3
"""Frame-exact timing in a real window: a 23.976 fps clip with two hard cuts is opened, the playhead is stepped
frame by frame with the period and comma keys, Ctrl+N adds a line there, and the line's end grip is dragged next
to a cut with the mouse, once snapping and once with Shift held. The exported ASS must hold frame boundaries:
the midpoint between two frames' times, rounded to the 10 ms the format keeps."""

import os
import subprocess
import time
from fractions import Fraction

import harness
import steps
from e2e_session import dialogue_lines, export_ass, ffmpeg

FPS = Fraction(24000, 1001)
SIZE = "320x180"
# Three shots: test pattern, a flat blue, a second pattern. The first frames of the new shots are the cuts.
SHOTS = (("testsrc=", 72), ("color=c=0x2050d0:", 72), ("testsrc2=", 48))
CUTS = (72, 144)
STEPS_FORWARD, STEPS_BACK = 40, 3
CUT_COLOR = (0xFF, 0xB0, 0x20)  # the flag at the foot of a cut's mark in the ruler


def frame_time(k):
    return Fraction(k) / FPS


def boundary(k):
    """The time written for a line edge at frame k, in seconds: the midpoint of frames k-1 and k, to 10 ms."""
    mid = (frame_time(k - 1) + frame_time(k)) / 2
    hundredths = mid * 100
    assert abs(hundredths - round(hundredths)) != Fraction(1, 2), f"frame {k}'s boundary is a tie"
    return round(hundredths) / 100


def make_clip(path):
    rate = f"{FPS.numerator}/{FPS.denominator}"
    chains, labels = [], ""
    for i, (source, frames) in enumerate(SHOTS):
        chains.append(f"{source}s={SIZE}:r={rate},trim=end_frame={frames},setpts=PTS-STARTPTS[s{i}]")
        labels += f"[s{i}]"
    graph = ";".join(chains) + f";{labels}concat=n={len(SHOTS)}:v=1:a=0[v]"
    subprocess.run([ffmpeg(), "-hide_banner", "-loglevel", "error", "-y", "-filter_complex", graph, "-map", "[v]",
                    "-c:v", "libx264", "-preset", "veryfast", "-pix_fmt", "yuv420p", path], check=True)


def snap_toggle(app):
    return app.find(name=steps.msg("snapToggle"), timeout=20)


def timeline(app):
    """The timeline view: of the two sliders "Playhead position", the one with items (its overview, the lines)."""
    name = steps.msg("timelinePosition")
    return harness.wait_until(
        lambda: next((n for n in app.find_all(role="slider", name=name) if n.get_child_count() > 0), None), 10,
        "the timeline")


def new_line_block(app):
    return app.find(role="push button", name=steps.msg("newSubtitleText"), within=timeline(app), timeout=10)


def is_checked(app, node):
    return node.get_state_set().contains(app.Atspi.StateType.CHECKED)


def is_selected(app, node):
    return node.get_state_set().contains(app.Atspi.StateType.SELECTED)


def playhead(app):
    """The timeline's playhead in seconds, as its slider reports it."""
    return timeline(app).get_current_value()


def wait_for_frame(app, k, what):
    """Waits until the playhead shows frame k at its presentation time."""
    want = float(frame_time(k))
    try:
        harness.wait_until(lambda: abs(playhead(app) - want) < 0.0015, 10, f"frame {k}")
    except AssertionError:
        raise AssertionError(f"{what}: the playhead is at {playhead(app):.4f} s, not at frame {k} ({want:.4f} s)")


def cut_columns(desktop, app, label):
    """The x of every cut mark drawn in the timeline's ruler, from a screenshot: the centres of the runs of
    columns holding the cut color's flag."""
    x0, y0, w, h = app.extents(timeline(app))
    shot = desktop.screenshot(label)
    out = subprocess.run(["convert", shot, "-crop", f"{w}x{h}+{x0}+{y0}", "+repage", "-depth", "8", "rgb:-"],
                         check=True, capture_output=True).stdout
    assert len(out) == w * h * 3, f"a crop of {len(out)} bytes"
    columns = sorted({x for y in range(h) for x in range(w)
                      if tuple(out[(y * w + x) * 3:(y * w + x) * 3 + 3]) == CUT_COLOR})
    runs = []
    for x in columns:
        if runs and x - runs[-1][-1] <= 1:
            runs[-1].append(x)
        else:
            runs.append([x])
    return [x0 + (r[0] + r[-1]) / 2 for r in runs]


def line_times(app):
    """The one line's times as the list reads them to a screen reader."""
    return steps.list_rows(app)[0].get_description()


def drag_end_grip(app, desktop, *xs, shift=False):
    """Presses on the selected line's end grip and moves the pointer through xs in small real steps, then
    lets go; returns once the line's new times show (and stay)."""
    before = line_times(app)
    grip = app.find(name="resize-end", within=new_line_block(app), timeout=10)
    x, y, w, h = app.extents(grip)
    at = x + w // 2
    y += h // 2
    if shift:
        desktop.xdotool("keydown", "shift")
    try:
        desktop.xdotool("mousemove", "--sync", str(at), str(y), "mousedown", "1")
        for to in xs:
            for i in range(1, 11):
                desktop.xdotool("mousemove", "--sync", str(round(at + (to - at) * i / 10)), str(y))
                time.sleep(0.03)  # paces the real pointer as a hand moves it
            at = to
        time.sleep(0.2)  # the pointer rests before letting go, as a hand does (real input pacing)
        desktop.xdotool("mouseup", "1")
    finally:
        if shift:
            desktop.xdotool("keyup", "shift")
    last = [before]

    def settled():
        now = line_times(app)
        done = now == last[0] and now != before
        last[0] = now
        return done
    harness.wait_until(settled, 10, f"the line's times to change from {before!r} and settle", interval=0.3)


def the_line(text):
    lines = dialogue_lines(text)
    assert len(lines) == 1, f"the export holds {lines}"
    return lines[0]


def test(desktop):
    work = os.path.join(desktop.tmp, "frames")
    os.makedirs(work)
    video = os.path.join(work, "cuts.mp4")
    make_clip(video)

    app = desktop.start_app()
    app.wait_ready()
    steps.dismiss_introduction(app, required=True)
    app.resize_window(1280, 860)
    # The welcome lines go, with the real keys: the clip's line is the document's only one.
    app.activate_window()
    app.key("ctrl+a", "Delete")
    harness.wait_until(lambda: not steps.list_rows(app), 10, "the welcome lines to be deleted")

    # -- the video opened through the file dialog; the frame table turns snapping on ---------------------
    snap = snap_toggle(app)
    assert not is_checked(app, snap), "snapping is on before any video's frames are known"
    app.press_named(steps.msg("pickVideoTooltip"))
    dialog = app.find(role="dialog", name=lambda n: bool(n), timeout=20)
    steps.type_path_in_dialog(app, dialog, video)
    harness.wait_until(lambda: is_checked(app, snap_toggle(app)), 30, "snapping to turn on with the frame table")
    # The shot changes are found after the table; their marks are drawn when they are known (the first cut is
    # in view at the start).
    harness.wait_until(lambda: cut_columns(desktop, app, "finding-shots"), 40, "a cut mark on the timeline",
                       interval=0.5)
    harness.wait_until(lambda: steps.msg("findingShotChanges") not in (snap_toggle(app).get_description() or ""),
                       20, "shot detection to finish")
    desktop.screenshot("video-with-cuts")

    # -- frame steps with the real keys, each one frame of the table -------------------------------------
    app.activate_window()
    app.find(role="push button", name=steps.msg("play"), timeout=10)  # opened paused
    assert abs(playhead(app)) < 0.001, f"the opened video is at {playhead(app)} s, not at its first frame"
    # A few single steps, each exactly one frame of the table; then the rest as fast as a held key repeats;
    # back with the comma; then one step each way with the buttons under the preview.
    for k in range(1, 6):
        app.key("period")
        wait_for_frame(app, k, "after a period")
    desktop.xdotool("key", "--delay", "30", *["period"] * (STEPS_FORWARD - 5))
    wait_for_frame(app, STEPS_FORWARD, f"after {STEPS_FORWARD - 5} more periods in a burst")
    for k in range(STEPS_FORWARD - 1, STEPS_FORWARD - STEPS_BACK - 1, -1):
        app.key("comma")
        wait_for_frame(app, k, "after a comma")
    frame = STEPS_FORWARD - STEPS_BACK
    app.click(app.find(role="push button", name=steps.msg("nextFrame")))
    wait_for_frame(app, frame + 1, "after the next-frame button")
    app.click(app.find(role="push button", name=steps.msg("previousFrame")))
    wait_for_frame(app, frame, "after the previous-frame button")
    desktop.wait_painted()  # the stepped frame paints
    desktop.screenshot(f"stepped-to-frame-{frame}")

    # -- a line at the playhead, exported -------------------------------------------------------------------
    app.key("ctrl+n")
    new_block = new_line_block(app)
    harness.wait_until(lambda: is_selected(app, new_block), 10, "the new line to be selected")
    desktop.screenshot("line-added")
    start, end, _ = the_line(export_ass(app, desktop, os.path.join(work, "added.ass"), "added-exported"))
    raw = float(frame_time(frame))
    print(f"  frame {frame}: playhead {raw:.4f} s, line {start:.2f}-{end:.2f} s, boundary {boundary(frame)}",
          flush=True)
    assert abs(start - boundary(frame)) < 0.001, (
        f"the line starts at {start:.2f} s, not at frame {frame}'s boundary {boundary(frame):.2f} s "
        f"(the playhead rounded is {round(raw, 2):.2f} s)")

    # -- the end grip dragged next to the first cut: it stops two frames before it --------------------------
    # Unselected, the block spans exactly its line's time: a tap on the empty track clears the selection, the
    # block's extents give the scale, and a tap on the block selects it again for its grips.
    bx, by, bw, bh = app.extents(new_block)
    desktop.xdotool("mousemove", str(bx + bw // 2), str(by + bh + 60), "click", "1")
    harness.wait_until(lambda: not is_selected(app, new_block), 10, "the selection to clear")
    x, _, w, _ = app.extents(new_block)
    px_per_s = w / (end - start)
    # The marks in view are where the line's own geometry puts the cuts' boundaries.
    marks = cut_columns(desktop, app, "cut-marks")
    predicted = {cut: x + (boundary(cut) - start) * px_per_s for cut in CUTS}
    print(f"  cut marks at x {marks}, expected at {predicted}", flush=True)
    cuts_x = {}
    for mark in marks:
        cut = min(CUTS, key=lambda c: abs(predicted[c] - mark))
        assert abs(mark - predicted[cut]) <= 3, f"a cut mark at x {mark}, none expected there ({predicted})"
        cuts_x[cut] = mark
    assert CUTS[0] in cuts_x, f"no mark for the cut at frame {CUTS[0]} (marks at {marks})"
    app.click(new_block)
    harness.wait_until(lambda: is_selected(app, new_block), 10, "the line to be selected again")
    # Real input pacing: the next press must come after the double-tap window, or it is a double tap; only
    # time passing can make it so.
    time.sleep(0.6)
    cut, cut_x = CUTS[0], cuts_x[CUTS[0]]
    assert start < boundary(cut - 3) and boundary(cut) < end, "the first cut is not inside the line"
    near = round(cut_x) - 3
    drag_end_grip(app, desktop, near)
    desktop.screenshot("end-snapped")
    _, snapped_end, _ = the_line(export_ass(app, desktop, os.path.join(work, "snapped.ass"), "snapped-exported"))
    print(f"  end dragged to x {near} (cut mark at {cut_x}): {snapped_end:.2f} s", flush=True)
    assert abs(snapped_end - boundary(cut - 2)) < 0.001, (
        f"the end landed at {snapped_end:.2f} s, not two frames before the cut ({boundary(cut - 2):.2f} s)")

    # -- with Shift held, the end goes to the frame under the pointer -----------------------------------------
    # The end is now a few pixels from there: the drag goes out past the cut and back.
    drag_end_grip(app, desktop, round(cut_x) + 40, near, shift=True)
    desktop.screenshot("end-free")
    _, free_end, _ = the_line(export_ass(app, desktop, os.path.join(work, "free.ass"), "free-exported"))
    pointer_time = start + (near - x) / px_per_s
    print(f"  with Shift: {free_end:.2f} s (pointer near {pointer_time:.3f} s)", flush=True)
    assert abs(free_end - boundary(cut - 2)) > 0.001, "the end snapped with Shift held"
    # The pointer's time is known to a pixel: one or two boundaries lie that near.
    under = [boundary(k) for k in range(cut - 5, cut + 3) if abs(boundary(k) - pointer_time) <= 0.03]
    assert any(abs(free_end - b) < 0.001 for b in under), (
        f"the end landed at {free_end:.2f} s, not on a frame boundary under the pointer ({under})")

    code = app.quit()
    assert code == 0, f"the program ended with {code}"


if __name__ == "__main__":
    harness.main(test)
