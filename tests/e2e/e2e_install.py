#!/usr/bin/python3
"""Installed as a user installs it: `cmake --install` into a fresh prefix gives a tree the desktop's validators
accept, the installed program finds its renderer, FFmpeg and fonts from anywhere, and started with files on its
command line in a real window it opens the video and the subtitles, says what it could not open, and shows its
icon."""

import os
import shutil
import struct
import subprocess

import harness
import steps
from e2e_session import ffmpeg

APP_ID = "io.github.lirenna.Lirenna"
ICON_SIDES = (16, 22, 24, 32, 48, 64, 128, 256, 512)
LINES = ["First line from the command line.", "Second line — with a dash."]


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    assert head[:8] == b"\x89PNG\r\n\x1a\n", f"{path} is not a PNG"
    return struct.unpack(">II", head[16:24])


def run(argv, **kwargs):
    return subprocess.run(argv, capture_output=True, text=True, timeout=300, **kwargs)


def install(prefix):
    build = os.path.dirname(harness.bundle_dir())
    done = run(["cmake", "--install", build, "--prefix", prefix])
    assert done.returncode == 0, f"cmake --install failed:\n{done.stdout}\n{done.stderr}"


def check_tree(prefix):
    bundle = os.path.join(prefix, "lib", "lirenna")
    for part in ("lirenna", "lib/liblirenna_ass.so", "lib/ffmpeg/ffmpeg",
                 "data/assets/subtitle_fonts/manifest.json", "data/assets/ui_fonts/Inter_400Regular.ttf"):
        assert os.path.isfile(os.path.join(bundle, part)), f"the install has no {part}"
    launcher = os.path.join(prefix, "bin", "lirenna")
    assert os.path.realpath(launcher) == os.path.realpath(os.path.join(bundle, "lirenna")), launcher
    share = os.path.join(prefix, "share")
    for side in ICON_SIDES:
        icon = os.path.join(share, "icons", "hicolor", f"{side}x{side}", "apps", f"{APP_ID}.png")
        assert png_size(icon) == (side, side), f"{icon} is {png_size(icon)}"
    assert os.path.isfile(os.path.join(share, "icons", "hicolor", "scalable", "apps", f"{APP_ID}.svg"))
    desktop_file = os.path.join(share, "applications", f"{APP_ID}.desktop")
    metainfo = os.path.join(share, "metainfo", f"{APP_ID}.metainfo.xml")
    for tool, argv in (("desktop-file-validate", [desktop_file]),
                       ("appstreamcli", ["validate", "--no-net", metainfo])):
        assert shutil.which(tool), f"{tool} is missing: run scripts/setup.sh"
        checked = run([tool, *argv])
        assert checked.returncode == 0, f"{tool} rejects the file:\n{checked.stdout}\n{checked.stderr}"
        print(f"{tool}: {(checked.stdout + checked.stderr).strip() or 'no remarks'}")
    with open(desktop_file, encoding="utf-8") as f:
        entry = f.read()
    for mime in ("text/x-ssa", "text/x-ass", "application/x-subrip", "text/vtt", "video/mp4", "video/x-matroska"):
        assert mime in entry, f"the desktop entry does not declare {mime}"
    return launcher


def test(desktop):
    prefix = os.path.join(desktop.tmp, "prefix")
    install(prefix)
    launcher = check_tree(prefix)

    # From outside the build, through the link on the PATH, the program finds every part beside itself.
    report = run([launcher, "--version"], cwd="/", env=dict(os.environ, QT_QPA_PLATFORM="offscreen"))
    assert report.returncode == 0, report.stderr
    print(report.stdout)
    bundle = os.path.realpath(os.path.join(prefix, "lib", "lirenna"))
    lines = report.stdout.splitlines()
    assert lines[0].startswith("lirenna "), lines
    assert any(l.startswith("renderer: lirenna_ass") and bundle in l for l in lines), report.stdout
    assert f"ffmpeg: {bundle}/lib/ffmpeg/ffmpeg" in lines, report.stdout
    assert any(l.startswith(f"fonts: {bundle}/data/assets/subtitle_fonts (") for l in lines), report.stdout

    # The installed program with a video, subtitles and three arguments it cannot use.
    work = os.path.join(desktop.tmp, "work")
    os.makedirs(os.path.join(work, "a folder"))
    clip = os.path.join(work, "clip.mp4")
    subprocess.run([ffmpeg(), "-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                    "testsrc2=s=320x180:r=25:d=3", "-c:v", "libx264", "-preset", "veryfast", "-pix_fmt", "yuv420p",
                    clip], check=True)
    srt = os.path.join(work, "subs.srt")
    steps.write_srt(srt, LINES)
    missing = os.path.join(work, "missing.srt")
    app = desktop.start_app(binary=launcher, args=[clip, srt, missing, os.path.join(work, "a folder"), "--bogus"])
    app.wait_ready()
    steps.dismiss_introduction(app)
    steps.wait_for_rows(app, LINES)
    app.find(role="push button", name=steps.msg("play"), timeout=30)  # the video is open
    with open(os.path.join(desktop.artifacts, "lirenna.log"), encoding="utf-8", errors="replace") as f:
        log = f.read()
    for expected in (f"lirenna: {missing}: no such file", f"lirenna: {work}/a folder: is a folder, not a file",
                     "lirenna: unknown option --bogus (see --help)"):
        assert expected in log, f"standard error lacks {expected!r}:\n{log}"

    # The window carries the program's icon for the window manager and task bars.
    wid = app.main_window()
    icon = subprocess.run(["xprop", "-id", wid, "_NET_WM_ICON"], env=desktop.env, capture_output=True, text=True,
                          timeout=20).stdout
    assert "_NET_WM_ICON(CARDINAL) = " in icon, f"the window has no icon: {icon[:200]!r}"
    desktop.wait_painted()
    desktop.screenshot("installed-with-arguments")
    assert app.quit() == 0, "the installed program did not end cleanly when asked to"


if __name__ == "__main__":
    harness.main(test)
