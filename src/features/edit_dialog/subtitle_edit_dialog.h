#pragma once

#include "ass/ass_document.h"
#include "ass/hidden_tags.h"

#include <QDialog>
#include <QHash>
#include <QPointer>

#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QToolButton;
class QVBoxLayout;

namespace lirenna {

class Scope;
class AppLocalizations;
class MissingGlyphs;
class LinePreviewBox;
class TextFieldHighlighter;

// Edits one dialogue line: style, start and end, and the raw text, with tools
// that wrap the selected text in override blocks, a live preview and a warning
// about letters no font draws. The override blocks can be hidden from the text
// field; the raw text is then held by a HiddenTags value. Nothing reaches the
// document until Save, which is one undo step.
class SubtitleEditDialog : public QDialog {
    Q_OBJECT
public:
    // The preference that holds whether times show as frame numbers; while it is on
    // and the video's frame times are known, each time field names its frame.
    static constexpr const char* showFramesKey = "showFrameNumbers";

    SubtitleEditDialog(Scope& scope, AssEventPtr event, QWidget* parent = nullptr);
    ~SubtitleEditDialog() override;

    // The line's text with every block: from the hidden tags while tags are
    // hidden, else the field's text.
    QString rawText() const;
    bool tagsHidden() const { return _hidden.has_value(); }
    // The field showing the text ("edit-text-true" / "edit-text-false"); made
    // afresh when the tag mode changes.
    QPlainTextEdit* textField() const { return _text; }
    // The text field's highlighter (it follows the field when the field is made
    // afresh); colours override blocks while tags are shown, and takes further rules.
    TextFieldHighlighter* textHighlighter() const { return _highlighter; }

    // Wraps the selection in tag and "{\r}", or inserts tag at the cursor.
    void insertTag(const QString& tag);
    // Shows the text in mode hide (no change when already so).
    void switchTagMode(bool hide);
    // The line with the dialog's current style, times and raw text.
    AssEventPtr editedEvent() const;
    // The line as the preview draws it ("(empty)" for an empty text).
    AssEventPtr previewEvent() const;
    // The document's style of the chosen name, or the stand-by style of that name.
    AssStylePtr previewStyle() const;

    // "{\c&HBBGGRR&}" for a color, with "\1a&HAA&" (alpha inverted) in the same
    // block when the color is not fully opaque.
    static QString colorTag(const QColor& color);
    // The sizes the Size tool offers for a style of styleSize: half to twice it, whole numbers.
    static QList<double> sizeChoices(double styleSize);

    // Saves the line as one undo step and closes; refuses, with the reason shown
    // under the field, while a time cannot be read.
    void save();
    // Closes without saving; asks first when something was changed.
    void reject() override;
    // Whether the text, style or a time differs from the line's.
    bool changed() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void _buildText(const QString& shown, qsizetype cursor);
    void _onTextChanged();
    void _refresh();
    void _refreshPreview();
    // The frame shown at each field's time, under the field, while frames are numbered.
    void _refreshFrames();
    // The reading counts under the text, and the rules the line as edited breaks.
    void _refreshCounts();
    void _pickColor();
    void _fillSizes(QMenu* menu);
    void _pickFont();
    void _importFont();
    void _fillStyles();
    void _followHideTags();
    // The raw text shown in the current mode with a collapsed cursor at raw offset.
    void _show(const QString& raw, qsizetype rawCursor);

    Scope& _scope;
    AssEventPtr _event;
    std::shared_ptr<const AppLocalizations> _l10n;
    QString _style;
    std::optional<HiddenTags> _hidden;
    bool _settingText = false;
    bool _confirmingDiscard = false;
    // False while the field has never been focused nor given a cursor: tools
    // then insert at the start.
    bool _selectionValid = false;

    QComboBox* _styles;
    QLineEdit* _start = nullptr;
    QLineEdit* _end = nullptr;
    QHash<QLineEdit*, QLabel*> _timeErrors;
    QHash<QLineEdit*, QLabel*> _frameLabels;
    QToolButton* _hideTags;
    QVBoxLayout* _textSlot;
    QPlainTextEdit* _text = nullptr;
    TextFieldHighlighter* _highlighter = nullptr;
    QLabel* _counts = nullptr;
    QLabel* _readingReasons = nullptr;
    LinePreviewBox* _preview;
    MissingGlyphs* _missing;
};

} // namespace lirenna
