/*
 * Gives the UI one typed accessor per text. Each accessor names one catalogue key and, where the
 * text takes values, binds them under fixed argument names before formatting. Every accessor ends
 * in message, so a key that did not load comes back as the key itself. Objects come from derived
 * classes through the protected constructor, which receives the locale name and the list of
 * resources to read.
 */
#pragma once

#include "ass/subtitle_formats.h"
#include "l10n/message_format.h"

#include <QHash>
#include <QString>
#include <QVariant>

#include <memory>

namespace lirenna {

// The message catalogue of one UI language: every text the user sees. The texts
// come from the locale's resource (l10n/<localeName>.json); every catalogue has
// every message. Catalogues are immutable once built.
class AppLocalizations {
public:
    // The virtual destructor lets a derived catalogue be destroyed through a base pointer.
    virtual ~AppLocalizations();
    // Copying and assignment are disabled; the catalogue owns its plural rules through a
    // unique_ptr.
    AppLocalizations(const AppLocalizations&) = delete;
    AppLocalizations& operator=(const AppLocalizations&) = delete;

    // "en", "es_419", "zh_Hant", …: picks the plural rules.
    const QString& localeName() const { return _localeName; }

    // A message by name, filled with the given values (by argument name).
    QString message(const QString& key, const QHash<QString, QVariant>& values = {}) const;
    // True only for keys that loaded and parsed, so a message skipped as malformed reads as absent
    // here.
    bool contains(const QString& key) const { return _patterns.contains(key); }

    // Plain texts take no values: text looks up the key and formats it with an empty value map.
    QString importSubtitles() const { return text("importSubtitles"); }
    QString exportAss() const { return text("exportAss"); }
    QString exportAssTooltip() const { return text("exportAssTooltip"); }
    QString exportVideo() const { return text("exportVideo"); }
    QString cancelling() const { return text("cancelling"); }
    // The video's name is bound under the argument "name", so the catalogue pattern for this key
    // must refer to it by that name.
    QString videoHasNoPicture(const QString& name) const
    {
        return format("videoHasNoPicture", QStringLiteral("name"), name);
    }
    QString pickVideoTooltip() const { return text("pickVideoTooltip"); }
    QString addSubtitleTooltip() const { return text("addSubtitleTooltip"); }
    QString undoTooltip() const { return text("undoTooltip"); }
    QString redoTooltip() const { return text("redoTooltip"); }
    QString clearAll() const { return text("clearAll"); }
    QString clearConfirmTitle() const { return text("clearConfirmTitle"); }
    QString clearConfirmBody() const { return text("clearConfirmBody"); }
    // The trailing underscore is there because delete is a C++ keyword; the catalogue key is still
    // "delete".
    QString delete_() const { return text("delete"); }
    QString cancel() const { return text("cancel"); }
    QString timeUnreadable() const { return text("timeUnreadable"); }
    QString discardChangesTitle() const { return text("discardChangesTitle"); }
    QString discard() const { return text("discard"); }
    QString keepEditing() const { return text("keepEditing"); }
    // Takes two values, so it builds the map for message itself instead of going through the
    // single-value format helper.
    QString fontSubstituteTooltip(const QString& family, const QString& substitute) const
    {
        return message(QStringLiteral("fontSubstituteTooltip"),
                       {{QStringLiteral("family"), family}, {QStringLiteral("substitute"), substitute}});
    }
    // Binds the family under "family", the name this key's pattern has to use.
    QString fontAlreadyImported(const QString& family) const
    {
        return format("fontAlreadyImported", QStringLiteral("family"), family);
    }
    // Plain texts. The native names listed in the language picker come from nativeLanguageLabel,
    // not from this catalogue.
    QString language() const { return text("language"); }
    QString languageSystem() const { return text("languageSystem"); }
    QString aboutAndLicenses() const { return text("aboutAndLicenses"); }
    QString tabPreview() const { return text("tabPreview"); }
    QString tabList() const { return text("tabList"); }
    QString tabTimeline() const { return text("tabTimeline"); }
    QString tabStyle() const { return text("tabStyle"); }
    QString dropFilesHere() const { return text("dropFilesHere"); }
    QString onboardingTitle() const { return text("onboardingTitle"); }
    QString onboardingStep1() const { return text("onboardingStep1"); }
    QString onboardingStep2() const { return text("onboardingStep2"); }
    QString onboardingStep3() const { return text("onboardingStep3"); }
    QString onboardingStep4() const { return text("onboardingStep4"); }
    QString onboardingShortcuts() const { return text("onboardingShortcuts"); }
    QString onboardingStart() const { return text("onboardingStart"); }
    // Backup notices without values; of this group, only backupFailing and backupTakenOverKept
    // take a value.
    QString backupRestored() const { return text("backupRestored"); }
    QString backupHeldElsewhere() const { return text("backupHeldElsewhere"); }
    // The error text is inserted as given, under the argument "error".
    QString backupFailing(const QString& error) const
    {
        return format("backupFailing", QStringLiteral("error"), error);
    }
    QString saveCopy() const { return text("saveCopy"); }
    QString closeWithoutBackupTitle() const { return text("closeWithoutBackupTitle"); }
    QString closeWithoutBackupBody() const { return text("closeWithoutBackupBody"); }
    QString closeWithoutSaving() const { return text("closeWithoutSaving"); }
    QString backupTakenOver() const { return text("backupTakenOver"); }
    // The kept file's name goes in under "file".
    QString backupTakenOverKept(const QString& file) const
    {
        return format("backupTakenOverKept", QStringLiteral("file"), file);
    }
    // Both take no values, so nothing about the step that was undone or redone is filled into the
    // notice.
    QString undone() const { return text("undone"); }
    QString redone() const { return text("redone"); }
    QString setEdgeTooShort() const { return text("setEdgeTooShort"); }
    // The count travels as a qint64 inside a QVariant under "count"; formatMessage receives it
    // together with this locale's plural rules.
    QString timesStopped(qint64 count) const { return format("timesStopped", QStringLiteral("count"), count); }
    // The names arrive as one string that is already joined, so the pattern sees a single value
    // rather than a list.
    QString filesOpened(const QString& names) const { return format("filesOpened", QStringLiteral("names"), names); }
    QString unsupportedFiles(const QString& names) const
    {
        return format("unsupportedFiles", QStringLiteral("names"), names);
    }
    // The path is shown as passed, under the argument "path".
    QString assExported(const QString& path) const { return format("assExported", QStringLiteral("path"), path); }
    QString assExportFailed(const QString& error) const
    {
        return format("assExportFailed", QStringLiteral("error"), error);
    }
    // A fixed title for saving ASS. The SRT and WebVTT entries below are plain labels, while the
    // title for any other format takes the format name as a value.
    QString saveAssDialogTitle() const { return text("saveAssDialogTitle"); }
    QString exportSrt() const { return text("exportSrt"); }
    QString exportWebVtt() const { return text("exportWebVtt"); }
    // The parameter named format hides the member function, so the call has to be written
    // this->format.
    QString saveFormatDialogTitle(const QString& format) const
    {
        return this->format("saveFormatDialogTitle", QStringLiteral("format"), format);
    }
    // Its parameter also hides format, hence this->format here too.
    QString filterFormatSubtitles(const QString& format) const
    {
        return this->format("filterFormatSubtitles", QStringLiteral("format"), format);
    }
    // Binds the format name and the path together, under "format" and "path".
    QString subtitlesExported(const QString& format, const QString& path) const
    {
        return message(QStringLiteral("subtitlesExported"),
                       {{QStringLiteral("format"), format}, {QStringLiteral("path"), path}});
    }
    // formatLossTitle and formatLossIntro both bind the target format under "format".
    QString formatLossTitle(const QString& format) const
    {
        return this->format("formatLossTitle", QStringLiteral("format"), format);
    }
    QString formatLossIntro(const QString& format) const
    {
        return this->format("formatLossIntro", QStringLiteral("format"), format);
    }
    // Uses this->format even though no parameter here is named format; the call resolves the same
    // either way.
    QString formatLossLines(qint64 count) const
    {
        return this->format("formatLossLines", QStringLiteral("count"), count);
    }
    // Each loss kind maps to its own key. "other" reaches lossOther after the switch, and so does
    // any value outside the listed enumerators.
    QString formatLossKind(FormatLossKind kind) const
    {
        switch (kind) {
        case FormatLossKind::transition:
            return text("lossTransition");
        case FormatLossKind::position:
            return text("lossPosition");
        case FormatLossKind::rotation:
            return text("lossRotation");
        case FormatLossKind::font:
            return text("lossFont");
        case FormatLossKind::outline:
            return text("lossOutline");
        case FormatLossKind::karaoke:
            return text("lossKaraoke");
        case FormatLossKind::color:
            return text("lossColor");
        case FormatLossKind::other:
            break;
        }
        return text("lossOther");
    }
    QString exportAnyway() const { return text("exportAnyway"); }
    QString saveAs() const { return text("saveAs"); }
    QString pickVideo() const { return text("pickVideo"); }
    QString filterSubtitles() const { return text("filterSubtitles"); }
    QString filterVideos() const { return text("filterVideos"); }
    QString filterAssSubtitles() const { return text("filterAssSubtitles"); }
    // Binds both the count and the file name, for example count 12 and name "a.srt" for twelve
    // lines read from that file.
    QString linesImported(qint64 count, const QString& name) const
    {
        return message(QStringLiteral("linesImported"),
                       {{QStringLiteral("count"), count}, {QStringLiteral("name"), name}});
    }
    QString blocksSkipped(qint64 count) const { return format("blocksSkipped", QStringLiteral("count"), count); }
    QString importOverUnsavedTitle() const { return text("importOverUnsavedTitle"); }
    // The file name goes in under "name", like the other messages that name a file.
    QString importOverUnsavedBody(const QString& name) const
    {
        return format("importOverUnsavedBody", QStringLiteral("name"), name);
    }
    QString importAnyway() const { return text("importAnyway"); }
    // The video that failed to open goes in under "name", the same argument name videoHasNoPicture
    // uses.
    QString videoOpenFailed(const QString& name) const
    {
        return format("videoOpenFailed", QStringLiteral("name"), name);
    }
    // The repaired-transition count here and the migrated-font count below both use the argument
    // "count".
    QString repairedTransitions(qint64 count) const
    {
        return format("repairedTransitions", QStringLiteral("count"), count);
    }
    QString migratedFontNames(qint64 count) const
    {
        return format("migratedFontNames", QStringLiteral("count"), count);
    }
    // Texts for a new subtitle and for the demo document; they are read from the current locale
    // like any other message.
    QString newSubtitleText() const { return text("newSubtitleText"); }
    QString demoWelcome() const { return text("demoWelcome"); }
    QString demoEditHere() const { return text("demoEditHere"); }
    QString demoSecondLine() const { return text("demoSecondLine"); }
    QString demoWord1() const { return text("demoWord1"); }
    QString demoWord2() const { return text("demoWord2"); }
    QString demoWord3() const { return text("demoWord3"); }
    // Bound under "count" like the other counts; subtitlesHeader(0) still formats, with 0 as the
    // value.
    QString subtitlesHeader(qint64 count) const { return format("subtitlesHeader", QStringLiteral("count"), count); }
    QString addSubtitle() const { return text("addSubtitle"); }
    QString selectAll() const { return text("selectAll"); }
    QString selectedCount(qint64 count) const { return format("selectedCount", QStringLiteral("count"), count); }
    QString noSubtitlesTitle() const { return text("noSubtitlesTitle"); }
    QString noSubtitlesBody() const { return text("noSubtitlesBody"); }
    QString emptyText() const { return text("emptyText"); }
    QString subtitlesDeleted(qint64 count) const { return format("subtitlesDeleted", QStringLiteral("count"), count); }
    // Plain labels, separate keys from undoTooltip and redoTooltip and from the undone and redone
    // notices.
    QString undo() const { return text("undo"); }
    QString redo() const { return text("redo"); }
    QString editSubtitle() const { return text("editSubtitle"); }
    QString start() const { return text("start"); }
    QString end() const { return text("end"); }
    QString subtitleTextHint() const { return text("subtitleTextHint"); }
    QString editTip() const { return text("editTip"); }
    QString hideTags() const { return text("hideTags"); }
    QString showTags() const { return text("showTags"); }
    QString applyToSelectedText() const { return text("applyToSelectedText"); }
    // Formatting tool labels, one key each, spelled the same as the accessor.
    QString toolBold() const { return text("toolBold"); }
    QString toolColor() const { return text("toolColor"); }
    QString toolItalic() const { return text("toolItalic"); }
    QString toolUnderline() const { return text("toolUnderline"); }
    QString toolStrikeout() const { return text("toolStrikeout"); }
    QString toolSize() const { return text("toolSize"); }
    QString placeOnPicture() const { return text("placeOnPicture"); }
    QString placeOnPictureHint() const { return text("placeOnPictureHint"); }
    QString toolOutline() const { return text("toolOutline"); }
    QString toolFont() const { return text("toolFont"); }
    QString pickColor() const { return text("pickColor"); }
    QString colorCode() const { return text("colorCode"); }
    QString colorFromPicture() const { return text("colorFromPicture"); }
    QString select() const { return text("select"); }
    QString pickFont() const { return text("pickFont"); }
    QString importFontEllipsis() const { return text("importFontEllipsis"); }
    // The loaded family goes in under "family".
    QString fontLoaded(const QString& family) const { return format("fontLoaded", QStringLiteral("family"), family); }
    // The glyphs are passed as one string under "glyphs".
    QString missingGlyphs(const QString& glyphs) const
    {
        return format("missingGlyphs", QStringLiteral("glyphs"), glyphs);
    }
    QString save() const { return text("save"); }
    QString styleEditor() const { return text("styleEditor"); }
    QString selectSubtitleToEdit() const { return text("selectSubtitleToEdit"); }
    QString activeStyle() const { return text("activeStyle"); }
    QString newStyle() const { return text("newStyle"); }
    QString styleNameHint() const { return text("styleNameHint"); }
    QString styleNameNoComma() const { return text("styleNameNoComma"); }
    QString add() const { return text("add"); }
    QString applyToAllSubtitles() const { return text("applyToAllSubtitles"); }
    // The style name goes in under "style".
    QString applyToAllSubtitlesHint(const QString& style) const
    {
        return format("applyToAllSubtitlesHint", QStringLiteral("style"), style);
    }
    QString stylePresets() const { return text("stylePresets"); }
    QString styleTabText() const { return text("styleTabText"); }
    QString styleTabStroke() const { return text("styleTabStroke"); }
    QString styleTabBackground() const { return text("styleTabBackground"); }
    QString textColor() const { return text("textColor"); }
    QString outlineColor() const { return text("outlineColor"); }
    QString shadowColor() const { return text("shadowColor"); }
    QString shadow() const { return text("shadow"); }
    QString fontSize() const { return text("fontSize"); }
    QString font() const { return text("font"); }
    QString fontMissingTooltip(const QString& family) const
    {
        return format("fontMissingTooltip", QStringLiteral("family"), family);
    }
    QString formatItalic() const { return text("formatItalic"); }
    QString formatUnderline() const { return text("formatUnderline"); }
    QString formatStrikethrough() const { return text("formatStrikethrough"); }
    QString letterSpacing() const { return text("letterSpacing"); }
    QString scaleHorizontal() const { return text("scaleHorizontal"); }
    QString scaleVertical() const { return text("scaleVertical"); }
    QString rotation() const { return text("rotation"); }
    QString alignment() const { return text("alignment"); }
    QString marginLeft() const { return text("marginLeft"); }
    QString marginRight() const { return text("marginRight"); }
    QString marginVertical() const { return text("marginVertical"); }
    QString backgroundBox() const { return text("backgroundBox"); }
    QString boxColor() const { return text("boxColor"); }
    QString boxPadding() const { return text("boxPadding"); }
    QString strokeReplacedByBox() const { return text("strokeReplacedByBox"); }
    QString backgroundBoxStyleOnly() const { return text("backgroundBoxStyleOnly"); }
    // The percentage goes in as a qint64 under "percent", so callers pass a whole number, such as
    // 80 for 80 %.
    QString opacityPercent(qint64 percent) const
    {
        return format("opacityPercent", QStringLiteral("percent"), percent);
    }
    QString transition() const { return text("transition"); }
    QString transitionEntrance() const { return text("transitionEntrance"); }
    QString transitionExit() const { return text("transitionExit"); }
    QString transitionEntranceDuration() const { return text("transitionEntranceDuration"); }
    QString transitionExitDuration() const { return text("transitionExitDuration"); }
    QString applyTransitionToSelected() const { return text("applyTransitionToSelected"); }
    QString transitionMixed() const { return text("transitionMixed"); }
    QString transitionExitForcedFade() const { return text("transitionExitForcedFade"); }
    QString transitionSlideDisabled() const { return text("transitionSlideDisabled"); }
    // One label per transition kind, each read from its own key.
    QString transitionNone() const { return text("transitionNone"); }
    QString transitionFade() const { return text("transitionFade"); }
    QString transitionSlideUp() const { return text("transitionSlideUp"); }
    QString transitionSlideDown() const { return text("transitionSlideDown"); }
    QString transitionSlideLeft() const { return text("transitionSlideLeft"); }
    QString transitionSlideRight() const { return text("transitionSlideRight"); }
    QString transitionZoom() const { return text("transitionZoom"); }
    QString transitionPop() const { return text("transitionPop"); }
    QString transitionBlur() const { return text("transitionBlur"); }
    QString transitionSpin() const { return text("transitionSpin"); }
    QString transitionFlip() const { return text("transitionFlip"); }
    QString transitionWipe() const { return text("transitionWipe"); }
    QString transitionTypewriter() const { return text("transitionTypewriter"); }
    QString transitionTracking() const { return text("transitionTracking"); }
    QString multiSelect() const { return text("multiSelect"); }
    QString clearSelection() const { return text("clearSelection"); }
    QString duplicateSubtitles() const { return text("duplicateSubtitles"); }
    QString splitAtPlayhead() const { return text("splitAtPlayhead"); }
    QString setStartToPlayhead() const { return text("setStartToPlayhead"); }
    QString setEndToPlayhead() const { return text("setEndToPlayhead"); }
    QString shiftBack100() const { return text("shiftBack100"); }
    QString shiftForward100() const { return text("shiftForward100"); }
    QString timelineFit() const { return text("timelineFit"); }
    QString zoomIn() const { return text("zoomIn"); }
    QString zoomOut() const { return text("zoomOut"); }
    QString timelineOverview() const { return text("timelineOverview"); }
    QString timelinePosition() const { return text("timelinePosition"); }
    QString timelineBlockHint() const { return text("timelineBlockHint"); }
    QString emptySubtitle() const { return text("emptySubtitle"); }
    QString selectedState() const { return text("selectedState"); }
    QString noVideo() const { return text("noVideo"); }
    QString subtitlePreviewActive() const { return text("subtitlePreviewActive"); }
    QString previewMayDiffer() const { return text("previewMayDiffer"); }
    QString play() const { return text("play"); }
    QString pause() const { return text("pause"); }
    QString back1s() const { return text("back1s"); }
    QString forward1s() const { return text("forward1s"); }
    QString previousFrame() const { return text("previousFrame"); }
    QString nextFrame() const { return text("nextFrame"); }
    // Unrelated to the scheduler's activeCount: this one formats the "activeCount" message with
    // the number under "count".
    QString activeCount(qint64 count) const { return format("activeCount", QStringLiteral("count"), count); }
    QString searchFonts() const { return text("searchFonts"); }
    QString noFontsFound() const { return text("noFontsFound"); }
    QString fontSectionFree() const { return text("fontSectionFree"); }
    QString fontSectionImported() const { return text("fontSectionImported"); }
    QString fontSectionSystem() const { return text("fontSectionSystem"); }
    QString systemFontsScanning() const { return text("systemFontsScanning"); }
    QString deleteFontTitle() const { return text("deleteFontTitle"); }
    // The family about to be deleted goes in under "family".
    QString fontWillBeDeleted(const QString& family) const
    {
        return format("fontWillBeDeleted", QStringLiteral("family"), family);
    }
    // Labels for script groups, one plain key each.
    QString scriptArabic() const { return text("scriptArabic"); }
    QString scriptChinese() const { return text("scriptChinese"); }
    QString scriptCyrillic() const { return text("scriptCyrillic"); }
    QString scriptGreek() const { return text("scriptGreek"); }
    QString scriptJapanese() const { return text("scriptJapanese"); }
    QString scriptTurkish() const { return text("scriptTurkish"); }
    QString exportOptionsTitle() const { return text("exportOptionsTitle"); }
    QString exportFormat() const { return text("exportFormat"); }
    QString exportQuality() const { return text("exportQuality"); }
    // Each export preset has a name and a hint, stored under paired keys such as presetFast and
    // presetFastHint.
    QString presetFast() const { return text("presetFast"); }
    QString presetFastHint() const { return text("presetFastHint"); }
    QString presetStandard() const { return text("presetStandard"); }
    QString presetStandardHint() const { return text("presetStandardHint"); }
    QString presetQuality() const { return text("presetQuality"); }
    QString presetQualityHint() const { return text("presetQualityHint"); }
    QString startExport() const { return text("startExport"); }
    QString saveVideoDialogTitle() const { return text("saveVideoDialogTitle"); }
    QString selectVideoFirst() const { return text("selectVideoFirst"); }
    QString exporting() const { return text("exporting"); }
    QString exportCancelled() const { return text("exportCancelled"); }
    QString videoNotSaved() const { return text("videoNotSaved"); }
    // The created file's path goes in under "path".
    QString videoCreated(const QString& path) const { return format("videoCreated", QStringLiteral("path"), path); }
    QString exportFailedTitle() const { return text("exportFailedTitle"); }
    // The error text goes in under "error"; the exportErr texts below are fixed messages that take
    // no values.
    QString exportFailed(const QString& error) const { return format("exportFailed", QStringLiteral("error"), error); }
    QString exportErrFfmpegMissing() const { return text("exportErrFfmpegMissing"); }
    QString exportErrFfmpeg() const { return text("exportErrFfmpeg"); }
    QString exportErrAssNotFound() const { return text("exportErrAssNotFound"); }
    QString exportErrVideoNotFound() const { return text("exportErrVideoNotFound"); }
    QString exportErrSave() const { return text("exportErrSave"); }
    QString exportErrSameAsSource() const { return text("exportErrSameAsSource"); }
    // Like every plain accessor, each of these returns its own key if the loaded resources lack
    // it.
    QString close() const { return text("close"); }
    QString closeWhileExporting() const { return text("closeWhileExporting"); }
    QString stopExportAndClose() const { return text("stopExportAndClose"); }

protected:
    // Reads the messages of l10n/<resource>.json; a later resource overrides
    // the messages it names (regional variants).
    AppLocalizations(const QString& localeName, const QStringList& resources);

private:
    // The C string key is converted with QLatin1String, so keys must stay within Latin-1.
    QString text(const char* key) const;
    // Wraps a single named value into the map that message expects; accessors with two values call
    // message directly.
    QString format(const char* key, const QString& name, const QVariant& value) const;

    // As passed to the constructor, for example "es_419"; the plural rules were built from the
    // same string.
    QString _localeName;
    // Keyed by message name. It is written only while the constructor runs, so later lookups see a
    // fixed table.
    QHash<QString, MessagePattern> _patterns;
    // Built from the locale name in the constructor and handed to every formatMessage call.
    std::unique_ptr<PluralRules> _plural;
};

} // namespace lirenna
