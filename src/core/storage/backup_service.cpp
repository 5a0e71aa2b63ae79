#include "storage/backup_service.h"

#include "ass/ass_generator.h"
#include "ass/ass_parser.h"
#include "state/diagnostic_log.h"
#include "storage/box_store.h"

namespace lirenna {

BackupService::BackupService(std::shared_ptr<Scheduler> scheduler) : _scheduler(std::move(scheduler)) { }

BackupService::~BackupService() = default;

void BackupService::init()
{
    if (!_box) {
        _open();
    }
}

void BackupService::_open()
{
    try {
        _box = BoxStore::open(boxName);
    } catch (const std::exception& e) {
        logDiagnostic(QStringLiteral("backup box unreadable, recreating: ") + QString::fromUtf8(e.what()),
                      QString::fromUtf8(e.what()), QStringLiteral("backup"));
        BoxStore::deleteBox(boxName);
        _box = BoxStore::open(boxName);
    }
}

void BackupService::scheduleSave(AssDocumentPtr document, std::optional<QString> videoPath)
{
    _timer = _scheduler->start(saveDelay, false, [this, document = std::move(document), videoPath = std::move(videoPath)] {
        auto self = std::move(_timer); // this timer is done; keep it alive until the save returns
        saveNow(document, videoPath);
    });
}

bool BackupService::hasPendingSave() const
{
    return _timer && _timer->isActive();
}

void BackupService::saveNow(AssDocumentPtr document, std::optional<QString> videoPath)
{
    if (!document) {
        return;
    }
    if (document == _lastDocument && videoPath == _lastVideoPath) {
        return;
    }
    try {
        init();
        QList<QPair<QString, QString>> pairs{{documentKey, AssGenerator::generate(*document)}};
        if (videoPath) {
            pairs.append({videoPathKey, *videoPath});
        }
        _box->putAll(pairs);
        _lastDocument = std::move(document);
        _lastVideoPath = std::move(videoPath);
        ++_writes;
    } catch (const std::exception& e) {
        logDiagnostic(QStringLiteral("backup save failed: ") + QString::fromUtf8(e.what()), QString::fromUtf8(e.what()),
                      QStringLiteral("backup"));
    }
}

void BackupService::flush(AssDocumentPtr document, std::optional<QString> videoPath)
{
    _timer.reset();
    saveNow(std::move(document), std::move(videoPath));
}

AssDocumentPtr BackupService::restore() const
{
    if (!_box) {
        return nullptr;
    }
    try {
        const auto text = _box->get(documentKey);
        if (!text || text->isEmpty()) {
            return nullptr;
        }
        return AssParser::parse(*text);
    } catch (const std::exception& e) {
        logDiagnostic(QStringLiteral("backup restore failed"), QString::fromUtf8(e.what()), QStringLiteral("backup"));
        return nullptr;
    }
}

std::optional<QString> BackupService::restoreVideoPath() const
{
    if (!_box) {
        return std::nullopt;
    }
    try {
        return _box->get(videoPathKey);
    } catch (const std::exception& e) {
        logDiagnostic(QStringLiteral("backup restore failed"), QString::fromUtf8(e.what()), QStringLiteral("backup"));
        return std::nullopt;
    }
}

} // namespace lirenna
