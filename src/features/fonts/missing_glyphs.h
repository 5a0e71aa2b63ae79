#pragma once

#include <QStringList>
#include <QWidget>

class QLabel;

namespace lirenna {

class AppLocalizations;

// The note under a line's text listing characters no available font can draw:
// a small amber warning icon and "Shown as a box in preview and export: …" (at most two
// lines, elided). Hidden while the list is empty. The caller names it
// ("missing-glyphs-<event id>", "missing-glyphs-dialog").
class MissingGlyphs : public QWidget {
    Q_OBJECT
public:
    MissingGlyphs(const AppLocalizations& l10n, QWidget* parent = nullptr);

    void setMissing(const QStringList& missing);
    const QStringList& missing() const { return _missing; }
    // The text as shown before eliding.
    QString text() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void _layoutText();

    const AppLocalizations& _l10n;
    QStringList _missing;
    QLabel* _icon;
    QLabel* _text;
};

} // namespace lirenna
