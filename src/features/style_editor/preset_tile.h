#pragma once

#include "ass/style_presets.h"

#include <QAbstractButton>

namespace lirenna {

// A preset chip: a 64 × 48 tile showing "Aa" in the preset's look, its name under it.
class PresetTile : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int tileWidth = 64;
    static constexpr int tileHeight = 48;

    PresetTile(const StylePreset& preset, QWidget* parent = nullptr);

    const StylePreset& preset() const { return _preset; }
    void setName(const QString& name);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    StylePreset _preset;
};

} // namespace lirenna
