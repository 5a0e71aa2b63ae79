#pragma once

#include "fonts/font_registry.h"
#include "fonts/imported_font_list.h"

#include <QList>

#include <memory>
#include <stdexcept>

namespace lirenna {

class Box;

// The list of imported fonts in the box "lirenna_fonts", key "imported": a JSON
// array of {"path", "family"} objects in import order. A box that only has the
// older "paths" value is migrated on the first load.
class FontBoxStore {
public:
    static constexpr const char* boxName = "lirenna_fonts";

    FontBoxStore();
    ~FontBoxStore();
    FontBoxStore(const FontBoxStore&) = delete;
    FontBoxStore& operator=(const FontBoxStore&) = delete;

    // Throws FontStoreError when the stored value is malformed.
    QList<ImportedFont> load();
    void save(const QList<ImportedFont>& fonts);

private:
    Box& _open();
    std::unique_ptr<Box> _box;
};

} // namespace lirenna
