#pragma once

#include "fonts/font_registry.h"

#include <QAbstractListModel>
#include <QHash>
#include <QImage>
#include <QPointer>
#include <QStyledItemDelegate>

#include <memory>
#include <utility>

class QTimer;

namespace lirenna {

class AppLocalizations;
class FontSampleCache;
class SubtitleEngine;

// The rows of the font picker: section titles, families, and the row saying the
// system fonts are still being looked for. Family samples are fetched lazily,
// when a row is painted, from the shared sample cache; a failed sample is retried
// after 250 ms, doubling, at most five times, and never while the engine failed.
class FontListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum class Kind { section, family, scanning };
    enum Role {
        KindRole = Qt::UserRole + 1,
        ControlKeyRole, // "font-section-system", "font-row-Arimo", "font-system-scanning"
        FamilyRole,
        CurrentRole, // the family in use
        DeletableRole, // an imported family
        ScriptsRole, // QList<int> of FontScript values
        SampleRole, // QImage of the name drawn in its font (null until rendered); offset() places it in the frame
    };

    FontListModel(std::shared_ptr<const AppLocalizations> l10n, QObject* parent = nullptr);
    ~FontListModel() override;

    // Rebuilds the rows from the registry's families matching query.
    void setFamilies(const FontRegistry& registry, const QString& query, const QString& current);
    // True when nothing matches and the registry is complete ("No fonts match").
    bool noMatch() const { return _noMatch; }

    void setCache(std::shared_ptr<FontSampleCache> cache);
    void setEngine(SubtitleEngine* engine);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // The row of a family, or -1.
    int rowOf(const QString& family) const;
    // Retries made for a family's sample so far.
    int retries(const QString& family) const;
    bool retryPending(const QString& family) const;
    // True once a family's sample is given up on (no more retries).
    bool gaveUp(const QString& family) const { return _loads.value(family).gaveUp; }

private:
    struct Row {
        Kind kind = Kind::family;
        QString key; // section key or family
        QString title; // section title
        FontFamilyInfo info;
    };
    struct Load {
        bool loading = false;
        int retries = 0;
        bool gaveUp = false;
        QTimer* retry = nullptr;
    };

    void _request(const QString& family) const;
    void _loaded(const QString& family, const QImage& image, const FontSampleCache* cache);
    void _resetLoads();
    void _engineStatus();
    void _changedFamily(const QString& family);

    std::shared_ptr<const AppLocalizations> _l10n;
    QList<Row> _rows;
    QHash<QString, int> _rowOfFamily;
    QString _current;
    bool _noMatch = false;
    std::shared_ptr<FontSampleCache> _cache;
    QPointer<SubtitleEngine> _engine;
    QMetaObject::Connection _statusConnection;
    mutable QHash<QString, Load> _loads;
};

// Paints the picker's rows: section titles in capitals, the sample (or the plain
// name) with a check mark on the current family, the script badges at the end and
// a delete mark on imported families.
class FontRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int familyHeight = 46;
    static constexpr int sampleHeight = 30;
    static constexpr int badgesWidth = 84;
    static constexpr int deleteWidth = 32;

    FontRowDelegate(std::shared_ptr<const AppLocalizations> l10n, QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

    // Where a row's delete mark lies.
    static QRect deleteRect(const QStyleOptionViewItem& option);
    // Whether the last click went to a delete mark (then it is no row choice); clears it.
    bool takeDeleteClick() { return std::exchange(_deleteClick, false); }

Q_SIGNALS:
    void deleteRequested(const QString& family);

private:
    // The badges' rectangles with their script values.
    QList<QPair<QRect, int>> _badges(const QStyleOptionViewItem& option, const QModelIndex& index) const;

    std::shared_ptr<const AppLocalizations> _l10n;
    bool _deleteClick = false;
};

// The script's badge label ("TR", "RU", …) and tooltip ("Turkish", …).
QString scriptBadge(FontScript script);
QString scriptName(const AppLocalizations& l10n, FontScript script);

} // namespace lirenna
