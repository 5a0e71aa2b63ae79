#pragma once

class QWidget;

namespace lirenna {

class Scope;

// "Shift times…": moves the start and/or end of the selected lines, of the lines from
// the selected one to the end, or of all lines, by a time or (with a video whose frames
// are known) a number of frames, later or earlier. One step of the history.
void openShiftTimesDialog(QWidget* parent, Scope& scope);

// "Change frame rate…": scales every line's times from the rate the subtitles were
// timed at to the rate the video plays at. One step of the history.
void openFrameRateDialog(QWidget* parent, Scope& scope);

} // namespace lirenna
