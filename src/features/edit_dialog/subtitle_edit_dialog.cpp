/*
 * Builds and runs the dialog that edits one subtitle line: the style, the start and end times, a
 * tag toolbar, the text, reading counts, a libass preview and the missing glyphs. The text sits in
 * a QPlainTextEdit that is built anew whenever the tag mode changes. While tags are hidden,
 * _hidden keeps the raw text and maps offsets between what the field shows and the raw text. Every
 * edit leads to _refresh, which updates glyphs, counts and preview from rawText(). save writes
 * editedEvent() through the editor controller, and reject asks before throwing changes away.
 */
#include "features/edit_dialog/subtitle_edit_dialog.h"

#include "ass/hide_tags_controller.h"
#include "ass/transition_engine.h"
#include "common/color_picker.h"
#include "common/dialog_frame.h"
#include "common/icons.h"
#include "common/snack_bar.h"
#include "common/theme.h"
#include "editor/editor_controller.h"
#include "editor/video_frame_timing_provider.h"
#include "features/edit_dialog/font_list_dialog.h"
#include "features/edit_dialog/line_preview_box.h"
#include "features/edit_dialog/spell_marks.h"
#include "features/edit_dialog/text_field_highlighter.h"
#include "features/fonts/missing_glyphs.h"
#include "features/preview/libass_line_preview.h"
#include "features/preview/video_preview.h"
#include "fonts/fonts_controller.h"
#include "frames/video_frame_timing.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_controller.h"
#include "reading/reading_controller.h"
#include "state/scope.h"
#include "storage/preferences.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QTextBlock>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace lirenna {

namespace {

// The column is capped at this width plus its 40 pixels of side margins, and the dialog starts at
// least this plus 60 wide.
constexpr int contentWidth = 520;
constexpr int maxTextLines = 5;
// The narrowest the dialog starts, over however narrow a window.
constexpr int minimumNarrowWidth = 320;

// The text of a plain-text document with "\n" between paragraphs and every
// character kept (no-break spaces too).
QString fieldText(const QPlainTextEdit* field)
{
    QString text = field->document()->toRawText();
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    return text;
}

// Maps a 0..1 channel to 0..255 with rounding and clamping: 0.5 gives lround(127.5) = 128, and
// values past either end are pinned to 0 or 255.
int channel(float v)
{
    return std::clamp(static_cast<int>(std::lround(double(v) * 255.0)), 0, 255);
}

} // namespace

// _style holds only a style name, so a style that is missing from the document still shows in the
// list and in the preview.
SubtitleEditDialog::SubtitleEditDialog(Scope& scope, AssEventPtr event, QWidget* parent)
    : QDialog(parent)
    , _scope(scope)
    , _event(std::move(event))
    , _l10n(scope.read(appLocalizationsProvider))
    , _style(_event->style)
{
    const AppLocalizations& l10n = *_l10n;
    setObjectName(QStringLiteral("edit-subtitle-dialog"));
    setWindowTitle(l10n.editSubtitle());
    setAccessibleName(l10n.editSubtitle());
    setSizeGripEnabled(true);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 12);
    // All content sits in a vertical scroll area with no horizontal bar, so on a short screen the
    // form scrolls instead of being cut off.
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("edit-scroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget(scroll);
    content->setMaximumWidth(contentWidth + 40);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(20, 16, 20, 8);
    column->setSpacing(12);
    scroll->setWidget(content);
    outer->addWidget(scroll, 1);

    // Style list.
    auto* styleLabel = new QLabel(l10n.tabStyle(), content);
    _styles = new QComboBox(content);
    _styles->setObjectName(QStringLiteral("edit-style"));
    _styles->setAccessibleName(l10n.tabStyle());
    styleLabel->setBuddy(_styles);
    column->addWidget(styleLabel);
    column->addWidget(_styles);
    // activated fires only on a user's choice, so refilling the list from the document never
    // changes _style.
    connect(_styles, &QComboBox::activated, this, [this](int index) {
        _style = _styles->itemText(index);
        _refreshPreview();
    });

    // Start and end side by side.
    auto* times = new QHBoxLayout;
    times->setSpacing(12);
    // Builds one time column (caption, field, hidden error, hidden frame label) and records the
    // error and frame labels against the field for save and _refreshFrames.
    const auto timeField = [&](const QString& label, const QString& key, Duration value) {
        auto* box = new QVBoxLayout;
        box->setSpacing(4);
        auto* caption = new QLabel(label, content);
        auto* field = new QLineEdit(formatAssTime(value), content);
        field->setObjectName(key);
        field->setAccessibleName(label);
        caption->setBuddy(field);
        box->addWidget(caption);
        box->addWidget(field);
        // The reason Save refused the field's text; hidden until then.
        auto* error = new QLabel(l10n.timeUnreadable(), content);
        error->setObjectName(key + QStringLiteral("-error"));
        error->setWordWrap(true);
        error->setProperty("role", QStringLiteral("warning"));
        error->hide();
        box->addWidget(error);
        // The frame shown at the time, while frames are numbered.
        auto* frame = new QLabel(content);
        frame->setObjectName(key + QStringLiteral("-frame"));
        frame->hide();
        box->addWidget(frame);
        times->addLayout(box, 1);
        // Any typing hides a shown error, since it was about the old text, and refreshes the
        // frames and the preview.
        connect(field, &QLineEdit::textChanged, this, [this, field, error] {
            error->hide();
            field->setAccessibleDescription(QString());
            _refreshFrames();
            _refreshPreview();
        });
        _timeErrors.insert(field, error);
        _frameLabels.insert(field, frame);
        return field;
    };
    _start = timeField(l10n.start(), QStringLiteral("edit-start"), _event->start);
    _end = timeField(l10n.end(), QStringLiteral("edit-end"), _event->end);
    // Only a timing already in use: reading the cell here would start reading a video.
    if (_scope.exists(videoFrameTimingProvider)) {
        connect(_scope.read(videoFrameTimingProvider).get(), &VideoFrameTiming::tableChanged, this,
                &SubtitleEditDialog::_refreshFrames);
    }
    _refreshFrames();
    column->addLayout(times);

    // Toolbar: one row that scrolls sideways.
    auto* toolScroll = new QScrollArea(content);
    toolScroll->setObjectName(QStringLiteral("edit-toolbar"));
    toolScroll->setFrameShape(QFrame::NoFrame);
    toolScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    toolScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    toolScroll->setWidgetResizable(true);
    auto* tools = new QWidget(toolScroll);
    auto* toolRow = new QHBoxLayout(tools);
    toolRow->setContentsMargins(0, 0, 0, 0);
    toolRow->setSpacing(6);
    const QColor iconColor = palette().color(QPalette::ButtonText);

    _hideTags = new QToolButton(tools);
    _hideTags->setObjectName(QStringLiteral("edit-hide-tags"));
    _hideTags->setCheckable(true);
    _hideTags->setAutoRaise(true);
    _hideTags->setIcon(symbolIcon(QStringLiteral("{}"), iconColor, true, true));
    _hideTags->setIconSize(QSize(20, 20));
    // The controller is written only when it differs; if it then reports a change, _followHideTags
    // sets the button with its signals blocked, so the toggle does not come back here.
    connect(_hideTags, &QToolButton::toggled, this, [this](bool hide) {
        auto controller = _scope.read(hideTagsProvider);
        if (controller->state() != hide) {
            controller->set(hide);
        }
    });
    toolRow->addWidget(_hideTags);

    struct Tool {
        QString key;
        QString label;
        QIcon icon;
        std::function<void()> action;
    };
    const QList<Tool> toolList{
        {QStringLiteral("edit-tool-color"), l10n.toolColor(),
         symbolIcon(QStringLiteral("●"), QColor::fromRgba(ColorPickerDialog::defaultColor)), [this] { _pickColor(); }},
        {QStringLiteral("edit-tool-font"), l10n.toolFont(), symbolIcon(QStringLiteral("Aa"), iconColor),
         [this] { _pickFont(); }},
        {QStringLiteral("edit-tool-outline"), l10n.toolOutline(), symbolIcon(QStringLiteral("◯"), iconColor),
         [this] { insertTag(QStringLiteral("{\\bord3\\3c&H00000000&}")); }},
        {QStringLiteral("edit-tool-shadow"), l10n.shadow(), symbolIcon(QStringLiteral("◐"), iconColor),
         [this] { insertTag(QStringLiteral("{\\shad2\\4c&H000000&\\4a&H80&}")); }},
        {QStringLiteral("edit-tool-bold"), l10n.toolBold(), symbolIcon(QStringLiteral("B"), iconColor, true),
         [this] { insertTag(QStringLiteral("{\\b1}")); }},
        {QStringLiteral("edit-tool-italic"), l10n.toolItalic(), symbolIcon(QStringLiteral("I"), iconColor),
         [this] { insertTag(QStringLiteral("{\\i1}")); }},
        {QStringLiteral("edit-tool-underline"), l10n.toolUnderline(), symbolIcon(QStringLiteral("U"), iconColor),
         [this] { insertTag(QStringLiteral("{\\u1}")); }},
        {QStringLiteral("edit-tool-strikeout"), l10n.toolStrikeout(),
         symbolIcon(QStringLiteral("S"), iconColor, false, true), [this] { insertTag(QStringLiteral("{\\s1}")); }},
        // The sizes are offered when the menu opens, from the style chosen then.
        {QStringLiteral("edit-tool-size"), l10n.toolSize(), symbolIcon(QStringLiteral("A"), iconColor), {}},
    };
    for (const Tool& tool : toolList) {
        auto* chip = new QToolButton(tools);
        chip->setObjectName(tool.key);
        chip->setText(tool.label);
        chip->setAccessibleName(tool.label);
        chip->setIcon(tool.icon);
        chip->setIconSize(QSize(16, 16));
        chip->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        chip->setFocusPolicy(Qt::StrongFocus);
        chip->setProperty("role", "chip");
        if (tool.action) {
            connect(chip, &QToolButton::clicked, this, tool.action);
        } else {
            auto* menu = new QMenu(chip);
            menu->setObjectName(tool.key + QStringLiteral("-menu"));
            connect(menu, &QMenu::aboutToShow, this, [this, menu] { _fillSizes(menu); });
            chip->setMenu(menu);
            chip->setPopupMode(QToolButton::InstantPopup);
        }
        toolRow->addWidget(chip);
    }
    auto* hint = new QLabel(l10n.applyToSelectedText(), tools);
    hint->setObjectName(QStringLiteral("edit-tools-hint"));
    QPalette hintPalette = hint->palette();
    hintPalette.setColor(QPalette::WindowText, AppTheme::inkAt(140));
    hint->setPalette(hintPalette);
    toolRow->addWidget(hint);
    toolRow->addStretch(1);
    toolScroll->setWidget(tools);
    // The height is the row plus a horizontal scroll bar, so when the bar appears on a narrow
    // dialog it neither covers the chips nor pushes the layout.
    toolScroll->setFixedHeight(tools->sizeHint().height() + toolScroll->horizontalScrollBar()->sizeHint().height());
    column->addWidget(toolScroll);

    // The text field sits in its own slot: it is made afresh when the tag mode changes.
    _textSlot = new QVBoxLayout;
    _textSlot->setContentsMargins(0, 0, 0, 0);
    column->addLayout(_textSlot);

    // Counted as the list and the timeline count, as the user types.
    _counts = new QLabel(content);
    _counts->setObjectName(QStringLiteral("edit-reading-counts"));
    QPalette countsPalette = _counts->palette();
    countsPalette.setColor(QPalette::WindowText, AppTheme::inkAt(170));
    _counts->setPalette(countsPalette);
    column->addWidget(_counts);
    _readingReasons = new QLabel(content);
    _readingReasons->setObjectName(QStringLiteral("edit-reading-reasons"));
    _readingReasons->setWordWrap(true);
    _readingReasons->setProperty("role", QStringLiteral("warning"));
    _readingReasons->hide();
    column->addWidget(_readingReasons);

    _preview = new LinePreviewBox(scope, content);
    column->addWidget(_preview);
    // The line is drawn at least as large as the window's own preview draws it.
    if (const VideoPreview* main = parent ? parent->window()->findChild<VideoPreview*>() : nullptr) {
        _preview->preview()->setReferenceWidth(main->pictureRect().width());
    }

    _missing = new MissingGlyphs(l10n, content);
    _missing->setObjectName(QStringLiteral("missing-glyphs-dialog"));
    column->addWidget(_missing);

    // The tag reads "\N" in a right-to-left sentence too, not "N\".
    QString tipText = l10n.editTip();
    // U+2066 and U+2069 are the Unicode left-to-right isolate and pop-directional-isolate marks.
    tipText.replace(QStringLiteral("\\N"), QChar(0x2066) + QStringLiteral("\\N") + QChar(0x2069));
    auto* tip = new QLabel(tipText, content);
    tip->setObjectName(QStringLiteral("edit-tip"));
    tip->setWordWrap(true);
    QPalette tipPalette = tip->palette();
    tipPalette.setColor(QPalette::WindowText, AppTheme::inkAt(150));
    tip->setPalette(tipPalette);
    column->addWidget(tip);
    column->addStretch(1);

    auto* buttons = new QDialogButtonBox(this);
    buttons->setContentsMargins(20, 0, 20, 0);
    QPushButton* cancel = buttons->addButton(l10n.cancel(), QDialogButtonBox::RejectRole);
    QPushButton* save = buttons->addButton(l10n.save(), QDialogButtonBox::AcceptRole);
    cancel->setObjectName(QStringLiteral("edit-cancel"));
    save->setObjectName(QStringLiteral("edit-save"));
    // With autoDefault off and no default button, Enter in a time field triggers neither Save nor
    // Cancel.
    cancel->setAutoDefault(false);
    save->setAutoDefault(false);
    // The box has laid its buttons out (and polished them) already.
    AppTheme::setStyleProperty(save, "role", QStringLiteral("save"));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(save, &QPushButton::clicked, this, &SubtitleEditDialog::save);
    outer->addWidget(buttons);
    auto* saveShortcut = new QShortcut(QKeySequence::Save, this);
    connect(saveShortcut, &QShortcut::activated, this, &SubtitleEditDialog::save);

    // The text as it is, then the tag mode of the preference.
    _buildText(_event->text, -1);
    // Order matters: the field exists before _followHideTags, whose switchTagMode reads it, and
    // _refresh runs last with the list, the field and the mode all set.
    _fillStyles();
    _followHideTags();
    _refresh();

    // Later changes to the hide-tags setting, the fonts or the document keep the open dialog in
    // step.
    connect(_scope.read(hideTagsProvider).get(), &HideTagsController::changed, this,
            &SubtitleEditDialog::_followHideTags);
    connect(_scope.read(fontsProvider).get(), &FontsController::changed, this, &SubtitleEditDialog::_refresh);
    connect(_scope.read(editorControllerProvider).get(), &EditorController::changed, this, [this] {
        _fillStyles();
        _refreshPreview();
    });

    // Tall enough to show everything down to the tip (the preview in full), wide
    // enough for the content; never wider than a narrower window it opens over,
    // nor larger than the screen. What does not fit scrolls.
    const QRect screenArea = (parent ? parent->screen() : screen())->availableGeometry();
    // Width starts at the larger of the size hint and 580; over a narrower window it takes that
    // window's width but not less than 320, and never more than the screen's width.
    int width = std::max(sizeHint().width(), contentWidth + 60);
    if (parent && parent->window()->width() < width) {
        width = std::max(parent->window()->width(), minimumNarrowWidth);
    }
    width = std::min(width, screenArea.width());
    // Example on a screen 1000 high: a content height of 900 stays 900, 300 becomes 480, and 1200
    // becomes 940.
    const int height = content->sizeHint().height() + buttons->sizeHint().height() + outer->spacing()
        + outer->contentsMargins().bottom();
    resize(width, std::clamp(height, std::min(480, screenArea.height()), std::max(screenArea.height() - 60, 200)));
}

SubtitleEditDialog::~SubtitleEditDialog() = default;

// Makes a new text field for the current tag mode holding shown, places the cursor (a negative
// cursor leaves it where setPlainText put it), moves the shared highlighter onto it and puts it
// into the slot in place of the old field. Focus moves to the new field only if the old one had
// it.
void SubtitleEditDialog::_buildText(const QString& shown, qsizetype cursor)
{
    const bool hadFocus = _text && _text->hasFocus();
    auto* field = new QPlainTextEdit(this);
    // The object name records the mode the field was built for; _show compares it to decide
    // whether a rebuild is needed.
    field->setObjectName(QStringLiteral("edit-text-") + (_hidden ? QStringLiteral("true") : QStringLiteral("false")));
    field->setPlaceholderText(_l10n->subtitleTextHint());
    field->setAccessibleName(_l10n->subtitleTextHint());
    field->setTabChangesFocus(true);
    field->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    const QFontMetrics metrics(field->font());
    // The frame, both document margins and 4 spare pixels are added to whole line heights: three
    // lines at least, maxTextLines at most, then the field scrolls.
    const int frame = 2 * field->frameWidth() + int(field->document()->documentMargin() * 2) + 4;
    field->setMinimumHeight(metrics.lineSpacing() * 3 + frame);
    field->setMaximumHeight(metrics.lineSpacing() * maxTextLines + frame);
    field->installEventFilter(this);
    field->viewport()->installEventFilter(this);
    // One highlighter for the dialog, moved to each new field with its rules; blocks
    // are coloured while they are shown.
    if (!_highlighter) {
        _highlighter = new TextFieldHighlighter(this);
        // The rule reads _hidden when it paints, not when it is made, so it follows each mode
        // switch without being replaced.
        _highlighter->addRule([this, blocks = TextFieldHighlighter::overrideBlocks()](
                                  const QString& paragraph, const TextFieldHighlighter::Mark& mark) {
            if (!_hidden) {
                blocks(paragraph, mark);
            }
        });
    }
    // The SpellMarks is a child of the field and goes with it; it is made while the highlighter
    // still paints the old field, and its rule marks only blocks of its own document.
    new SpellMarks(_scope, field, _highlighter);
    {
        // Only the field's own signals are blocked; the document still reports the change, so the
        // spell check is scheduled for the new text.
        const QSignalBlocker block(field);
        field->setPlainText(shown);
    }
    if (cursor >= 0) {
        QTextCursor c = field->textCursor();
        // The cursor is clamped to the text's length, so an offset from older text cannot land
        // past the end.
        c.setPosition(int(std::clamp<qsizetype>(cursor, 0, shown.size())));
        field->setTextCursor(c);
    }
    _highlighter->setDocument(field->document());
    _highlighter->rehighlight(); // now, not after the next pass of the event loop
    connect(field, &QPlainTextEdit::textChanged, this, &SubtitleEditDialog::_onTextChanged);
    // A cursor move by the user makes the cursor position meaningful; moves made while _show sets
    // the text do not count.
    connect(field, &QPlainTextEdit::cursorPositionChanged, this, [this] {
        if (!_settingText) {
            _selectionValid = true;
        }
    });
    // The old field is hidden and stops feeding this filter at once, but is deleted only on a
    // later pass of the event loop, after the current call has finished with it.
    if (_text) {
        _textSlot->replaceWidget(_text, field);
        _text->removeEventFilter(this);
        _text->viewport()->removeEventFilter(this);
        _text->hide();
        _text->deleteLater();
    } else {
        _textSlot->addWidget(field);
    }
    _text = field;
    if (hadFocus) {
        field->setFocus();
    }
}

// Watches the text field for two things: key and input-method events that will change the text,
// which put the preview on hold, and focus or mouse presses, which make the field's cursor the
// user's own.
bool SubtitleEditDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (_text && watched == _text) {
        // A key that may edit the text starts the preview's pause before the field
        // handles it, so the field's work on it runs inside the pause.
        bool edits = false;
        if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<const QKeyEvent*>(event);
            // A key edits when it carries text or is Backspace or Delete; arrows and shortcuts
            // with no text do not hold the preview.
            edits = !key->text().isEmpty() || key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Delete;
        } else if (event->type() == QEvent::InputMethod) {
            edits = !static_cast<const QInputMethodEvent*>(event)->commitString().isEmpty();
        }
        if (edits) {
            _preview->preview()->holdForInput();
        }
    }
    // Focus arrives on the field and mouse presses on its viewport, hence both objects are
    // checked.
    if (_text && (watched == _text || watched == _text->viewport())
        && (event->type() == QEvent::FocusIn || event->type() == QEvent::MouseButtonPress)) {
        _selectionValid = true;
    }
    return QDialog::eventFilter(watched, event);
}

// With tags hidden the raw text comes from _hidden, which has tracked every edit made to the plain
// text; otherwise it is the field's text as it stands.
QString SubtitleEditDialog::rawText() const
{
    return _hidden ? _hidden->raw() : fieldText(_text);
}

// Puts raw into the field for the current mode: with tags hidden it rebuilds _hidden from raw and
// maps the raw cursor to a plain offset. The field is rebuilt only when its object name shows the
// other mode, otherwise its text is just replaced. _settingText keeps the cursor and text signals
// raised meanwhile from counting as user edits.
void SubtitleEditDialog::_show(const QString& raw, qsizetype rawCursor)
{
    QString shown = raw;
    qsizetype cursor = std::clamp<qsizetype>(rawCursor, 0, raw.size());
    if (_hidden) {
        _hidden = HiddenTags::of(raw);
        shown = _hidden->plain();
        cursor = _hidden->plainOffset(cursor);
    }
    _settingText = true;
    if (_text->objectName()
        != QStringLiteral("edit-text-") + (_hidden ? QStringLiteral("true") : QStringLiteral("false"))) {
        _buildText(shown, cursor);
    } else {
        {
            const QSignalBlocker block(_text);
            _text->setPlainText(shown);
        }
        QTextCursor c = _text->textCursor();
        c.setPosition(int(cursor));
        _text->setTextCursor(c);
    }
    _settingText = false;
    _selectionValid = true;
    // _refresh runs here because setting the text raised no textChanged: either the signals were
    // blocked, or the new field was connected only after its text was set.
    _refresh();
}

// Swaps between raw and tag-hidden editing while keeping the text and the cursor. The cursor's
// anchor is first mapped to a raw offset (through _hidden when tags are hidden), then _show maps
// it into the new view; if the user has not placed the cursor, it goes to the end of the text.
void SubtitleEditDialog::switchTagMode(bool hide)
{
    if (hide == tagsHidden()) {
        return;
    }
    const QString raw = rawText();
    qsizetype rawCursor = raw.size();
    if (_selectionValid) {
        const qsizetype base = _text->textCursor().anchor();
        rawCursor = _hidden ? _hidden->rawOffset(base, true) : base;
    }
    if (hide) {
        _hidden = HiddenTags::of(raw);
    } else {
        _hidden.reset();
    }
    _show(raw, rawCursor);
}

// Mirrors the hide-tags controller: sets the button without sending toggled, makes the tooltip
// name what the button will do next, and switches the field's mode.
void SubtitleEditDialog::_followHideTags()
{
    const bool hide = _scope.read(hideTagsProvider)->state();
    {
        const QSignalBlocker block(_hideTags);
        _hideTags->setChecked(hide);
    }
    const QString tip = hide ? _l10n->showTags() : _l10n->hideTags();
    _hideTags->setToolTip(tip);
    _hideTags->setAccessibleName(tip);
    switchTagMode(hide);
}

void SubtitleEditDialog::_onTextChanged()
{
    if (_settingText) {
        return;
    }
    if (_hidden) {
        // In hidden mode each edit to the plain text is folded into _hidden, placed by the
        // cursor's anchor, so rawText() stays current.
        _hidden = _hidden->edit(fieldText(_text), _text->textCursor().anchor());
    }
    _refresh();
}

// Inserts a tag at the cursor, or wraps the selection in the tag and {\r}, working on the raw
// text; the result is then shown with the cursor just after what was inserted. With no usable
// selection the tag goes at the start of the body.
void SubtitleEditDialog::insertTag(const QString& tag)
{
    const QString raw = rawText();
    qsizetype s = -1;
    qsizetype e = -1;
    if (_selectionValid) {
        const QTextCursor c = _text->textCursor();
        s = c.selectionStart();
        e = c.selectionEnd();
    }
    const auto map = [&](qsizetype visible, bool afterBlocks) {
        return _hidden ? _hidden->rawOffset(visible, afterBlocks) : std::clamp<qsizetype>(visible, 0, raw.size());
    };
    // Nothing goes in front of a transition's marker and generated block: the
    // marker is read only at the very start of the text.
    const qsizetype body = TransitionEngine::bodyStart(raw);
    // The start maps past any hidden blocks at that point and the end in front of them, so the new
    // tag follows tags already at the start and {\r} precedes those at the end.
    const qsizetype b = std::max(body, map((s < 0 || e < 0) ? 0 : s, true));
    qsizetype c = b;
    if (s >= 0 && e >= 0 && s != e) {
        c = std::max(b, map(e, false));
    }
    QString next;
    qsizetype cursor;
    if (b == c) {
        next = raw.left(b) + tag + raw.mid(b);
        cursor = b + tag.size();
    } else {
        // Example: "Hello world" with "world" (6 to 11) selected and {\b1} becomes "Hello
        // {\b1}world{\r}", with the cursor at 11 + 5 + 4 = 20, right after {\r}.
        const QString reset = QStringLiteral("{\\r}");
        next = raw.left(b) + tag + raw.mid(b, c - b) + reset + raw.mid(c);
        cursor = c + tag.size() + reset.size();
    }
    _show(next, cursor);
}

// Builds a colour override: \c with blue, green and red as two upper-case hex digits each, plus
// \1a with the inverted alpha when the colour is not opaque. Example: opaque red gives
// {\c&H0000FF&}; red at alpha 0.5 (channel 128) adds \1a&H7F&.
QString SubtitleEditDialog::colorTag(const QColor& color)
{
    float r = 0, g = 0, b = 0, a = 1;
    color.toRgb().getRgbF(&r, &g, &b, &a);
    const auto hex = [](int v) { return QStringLiteral("%1").arg(v, 2, 16, QLatin1Char('0')).toUpper(); };
    // Color and alpha go in tags of their own: a color tag with four bytes is
    // read by renderers as an overflowing value, not as a transparent color.
    QString tag = QStringLiteral("{\\c&H") + hex(channel(b)) + hex(channel(g)) + hex(channel(r)) + QStringLiteral("&");
    const int alpha = channel(a);
    if (alpha < 255) {
        tag += QStringLiteral("\\1a&H") + hex(255 - alpha) + QStringLiteral("&");
    }
    return tag + QStringLiteral("}");
}

// Offers half, three quarters, 1.25, 1.5 and twice the style size, rounded, at least 1, without
// duplicates and in that order. Example: 20 gives 10, 15, 25, 30, 40; 1 gives just 1 and 2.
QList<double> SubtitleEditDialog::sizeChoices(double styleSize)
{
    QList<double> out;
    for (double factor : {0.5, 0.75, 1.25, 1.5, 2.0}) {
        const double size = std::max(1.0, std::round(styleSize * factor));
        if (!out.contains(size)) {
            out.append(size);
        }
    }
    return out;
}

// Clears and refills the menu from the current preview style's font size; QString::number writes
// 20.0 as "20", so the tag reads {\fs20}.
void SubtitleEditDialog::_fillSizes(QMenu* menu)
{
    menu->clear();
    const AssStylePtr style = previewStyle();
    for (double size : sizeChoices(style ? style->fontSize : AssStyle{}.fontSize)) {
        const QString number = QString::number(size);
        QAction* action = menu->addAction(number);
        action->setObjectName(QStringLiteral("edit-size-") + number);
        connect(action, &QAction::triggered, this,
                [this, number] { insertTag(QStringLiteral("{\\fs") + number + QStringLiteral("}")); });
    }
}

// The picker answers through a callback; the QPointer makes it do nothing if this dialog has been
// destroyed by then.
void SubtitleEditDialog::_pickColor()
{
    QPointer<SubtitleEditDialog> self(this);
    showColorPicker(this, *_l10n, QColor::fromRgba(ColorPickerDialog::defaultColor), [self](const QColor& color) {
        if (self) {
            self->insertTag(colorTag(color));
        }
    });
}

// Lists the registered families; a choice inserts a \fn tag, and an import request is run on a
// later pass of the event loop.
void SubtitleEditDialog::_pickFont()
{
    QStringList families;
    for (const FontFamilyInfo& info : _scope.read(fontsProvider)->state().registry.families) {
        families << info.family;
    }
    auto* list = new FontListDialog(*_l10n, families, this);
    list->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<SubtitleEditDialog> self(this);
    connect(list, &FontListDialog::familyChosen, this, [self](const QString& family) {
        if (self) {
            self->insertTag(QStringLiteral("{\\fn") + family + QStringLiteral("}"));
        }
    });
    connect(list, &FontListDialog::importRequested, this, [self] {
        // After the list has closed, so the file dialog stands over this one.
        QTimer::singleShot(0, self, [self] {
            if (self) {
                self->_importFont();
            }
        });
    });
    list->open();
}

// The dialog is checked again after importFont returns, as it may have been deleted or closed
// meanwhile; a refusal is reported only when some file was refused.
void SubtitleEditDialog::_importFont()
{
    QPointer<SubtitleEditDialog> self(this);
    const auto fonts = _scope.read(fontsProvider);
    const std::optional<QString> family = fonts->importFont();
    if (!self || !isVisible()) {
        return;
    }
    if (!family) {
        if (!fonts->refusedImport().isEmpty()) {
            SnackBar::show(this, _l10n->unsupportedFiles(fonts->refusedImport()));
        }
        return;
    }
    insertTag(QStringLiteral("{\\fn") + *family + QStringLiteral("}"));
    // On success the family goes in as a \fn tag and a snack bar tells whether the font was new or
    // already imported.
    SnackBar::show(this, fonts->alreadyImported() ? _l10n->fontAlreadyImported(*family) : _l10n->fontLoaded(*family));
}

// Reloads the names only when they differ from the list's, with signals blocked, then selects
// _style, or the first style when _style is absent, or nothing when there are none. _style itself
// is left as it was.
void SubtitleEditDialog::_fillStyles()
{
    const AssDocumentPtr& document = _scope.read(editorControllerProvider)->state().document;
    const QStringList names = document->styles.keys();
    const QSignalBlocker block(_styles);
    if (names != [this] {
            QStringList items;
            for (int i = 0; i < _styles->count(); ++i) {
                items << _styles->itemText(i);
            }
            return items;
        }()) {
        _styles->clear();
        _styles->addItems(names);
    }
    const qsizetype at = names.indexOf(_style);
    _styles->setCurrentIndex(at >= 0 ? int(at) : (names.isEmpty() ? -1 : 0));
}

// A name absent from the document yields a default style that carries that name, so the preview
// still renders.
AssStylePtr SubtitleEditDialog::previewStyle() const
{
    const AssDocumentPtr& document = _scope.read(editorControllerProvider)->state().document;
    if (AssStylePtr style = document->styles.value(_style)) {
        return style;
    }
    auto standby = std::make_shared<AssStyle>();
    standby->name = _style;
    return standby;
}

// Builds a throwaway event for the preview from the fields as they stand; times are parsed as
// typed, and an empty text shows a placeholder instead of nothing.
AssEventPtr SubtitleEditDialog::previewEvent() const
{
    const QString raw = rawText();
    auto line = std::make_shared<AssEvent>();
    line->id = QStringLiteral("preview");
    line->layer = 0;
    line->start = parseAssTime(_start->text());
    line->end = parseAssTime(_end->text());
    line->style = _style;
    line->text = raw.isEmpty() ? _l10n->emptyText() : raw;
    return line;
}

AssEventPtr SubtitleEditDialog::editedEvent() const
{
    // A line keeps its transition while its marker is in the text, also when
    // text was typed in front of the marker.
    QString text = rawText();
    // Only a line whose saved text had a marker is touched; markerToFront puts the marker back at
    // the start where it is read.
    if (TransitionSpec::parseMarker(_event->text)) {
        text = TransitionEngine::markerToFront(text);
    }
    return _event->copyWith(
        {.start = parseAssTime(_start->text()), .end = parseAssTime(_end->text()), .style = _style, .text = text});
}

void SubtitleEditDialog::_refresh()
{
    const FontsState& fonts = _scope.read(fontsProvider)->state();
    _missing->setMissing(fonts.glyphs ? fonts.glyphs->missingIn(rawText()) : QStringList());
    _refreshPreview();
}

void SubtitleEditDialog::_refreshCounts()
{
    if (!_counts || !_start || !_end || !_text) {
        return;
    }
    // The stored line is copied and the edited text and times laid over it, so its other fields
    // still feed the check.
    AssEvent line = *_event;
    line.text = rawText();
    // A time being typed that cannot be read yet counts as the line's own.
    line.start = readAssTime(_start->text()).value_or(_event->start);
    line.end = readAssTime(_end->text()).value_or(_event->end);
    const auto reading = _scope.read(readingProvider);
    // The gap is the timeline's and the list's business: the dialog checks the line alone.
    const ReadingResult result = checkReading(line, nullptr, reading->settings());
    _counts->setText(readingCounts(*_l10n, result.count));
    const QString reasons =
        result.worst() == ReadingLevel::ok ? QString() : readingReasons(*_l10n, result, reading->settings().profile());
    _readingReasons->setText(reasons);
    _readingReasons->setVisible(!reasons.isEmpty());
    _counts->setAccessibleDescription(reasons);
}

void SubtitleEditDialog::_refreshPreview()
{
    _refreshCounts();
    // Straight to the preview: it waits for a pause in typing itself, so another
    // wait here would only add to the time before the picture changes.
    _preview->setLine(previewEvent(), previewStyle(),
                      *_scope.read(editorControllerProvider)->state().document->scriptInfo);
}

// Compares text, style name and the times' text with the saved values; times are compared as
// strings, so a time retyped in another form that reads the same still counts as a change.
bool SubtitleEditDialog::changed() const
{
    return rawText() != _event->text || _style != _event->style || _start->text() != formatAssTime(_event->start)
        || _end->text() != formatAssTime(_event->end);
}

// Shows a frame number under each time only when the show-frames preference is on, a timing
// already exists in scope with a non-empty table, and the field's text reads as a time; otherwise
// the label is hidden.
void SubtitleEditDialog::_refreshFrames()
{
    const FrameTable* table = nullptr;
    if (Preferences::getBool(QString::fromLatin1(showFramesKey)).value_or(false)
        && _scope.exists(videoFrameTimingProvider)) {
        table = _scope.read(videoFrameTimingProvider)->table();
    }
    for (auto it = _frameLabels.cbegin(); it != _frameLabels.cend(); ++it) {
        const std::optional<Duration> time = readAssTime(it.key()->text());
        const bool shown = table && !table->empty() && time;
        if (shown) {
            it.value()->setText(_l10n->message(QStringLiteral("frameNumber"),
                                               {{QStringLiteral("frame"), QString::number(table->frameAt(*time))}}));
        }
        it.value()->setVisible(shown);
    }
}

void SubtitleEditDialog::save()
{
    // A time that cannot be read is not saved as zero: the field says why and
    // the dialog stays open.
    QLineEdit* first = nullptr;
    // Both fields are checked before returning, so each unreadable one shows its error; focus goes
    // to the first of them, start before end.
    for (QLineEdit* field : {_start, _end}) {
        if (readAssTime(field->text())) {
            continue;
        }
        QLabel* error = _timeErrors.value(field);
        error->show();
        field->setAccessibleDescription(error->text());
        if (!first) {
            first = field;
        }
    }
    if (first) {
        first->setFocus();
        first->selectAll();
        return;
    }
    _scope.read(editorControllerProvider)->updateEvent(_event->id, editedEvent());
    accept();
}

// Escape, Cancel and the window's close button all end here; an unchanged dialog closes at once,
// otherwise a question opens and the dialog closes only on Discard.
void SubtitleEditDialog::reject()
{
    // While the question is open, a second reject closes the dialog directly rather than asking
    // again.
    if (!changed() || _confirmingDiscard) {
        QDialog::reject();
        return;
    }
    _confirmingDiscard = true;
    auto* ask = new QDialog(this);
    ask->setObjectName(QStringLiteral("discard-changes-dialog"));
    ask->setAttribute(Qt::WA_DeleteOnClose);
    ask->setWindowTitle(_l10n->discardChangesTitle());
    auto* column = DialogFrame::column(ask, AppTheme::dialogMargins, -1);
    column->addWidget(DialogFrame::title(_l10n->discardChangesTitle(), ask, DialogFrame::TitleStyle::large));
    column->addSpacing(12);
    auto* keep = DialogFrame::button(_l10n->keepEditing(), QStringLiteral("discard-changes-keep"), ask, true);
    auto* discard = DialogFrame::button(_l10n->discard(), QStringLiteral("discard-changes-discard"), ask);
    discard->setFlat(true);
    column->addLayout(DialogFrame::buttonRow({discard, keep}));
    connect(keep, &QPushButton::clicked, ask, &QDialog::reject);
    connect(discard, &QPushButton::clicked, ask, &QDialog::accept);
    QPointer<SubtitleEditDialog> self(this);
    // finished arrives however the question closes; only Accepted (Discard) closes the editor,
    // through the base reject so this check is skipped.
    connect(ask, &QDialog::finished, this, [self](int result) {
        if (!self) {
            return;
        }
        self->_confirmingDiscard = false;
        if (result == QDialog::Accepted) {
            self->QDialog::reject();
        }
    });
    ask->open();
}

} // namespace lirenna
