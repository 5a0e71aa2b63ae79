#pragma once

#include <QStackedWidget>

namespace lirenna {

// Holds a portrait and a landscape layout and shows the landscape one while the
// window is wide; a resize switches at once.
class AdaptiveScaffold : public QStackedWidget {
    Q_OBJECT
public:
    AdaptiveScaffold(QWidget* portrait, QWidget* landscape, QWidget* parent = nullptr);

    QWidget* portrait() const { return _portrait; }
    QWidget* landscape() const { return _landscape; }
    bool showsLandscape() const { return currentWidget() == _landscape; }

Q_SIGNALS:
    void layoutChanged(bool landscape);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void choose();

    QWidget* _portrait;
    QWidget* _landscape;
};

} // namespace lirenna
