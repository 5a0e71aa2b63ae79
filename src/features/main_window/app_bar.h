#pragma once

#include <QWidget>

class QMenu;
class QToolButton;

namespace lirenna {

class EditorActions;

// The logo and the product name, as much of them as the width allows: nothing
// below 40 px, the logo alone below 340 px, otherwise logo and name.
class AppBarTitle : public QWidget {
    Q_OBJECT
public:
    explicit AppBarTitle(QWidget* parent = nullptr);

    enum class Form { nothing, logo, logoAndName };
    static Form formFor(int width);
    Form form() const { return formFor(width()); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The bar above the screen: undo, redo, add, export video, choose video, import
// and export ASS (or, when compact, in the menu), and the menu with Save as, the
// language, clearing and the licences. Each button and menu entry is one of the editor's actions.
class AppBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int compactWidth = 600;

    AppBar(const EditorActions& actions, QWidget* parent = nullptr);

    // Compact at 600 logical pixels wide or less.
    static bool isCompactWidth(int windowWidth) { return windowWidth <= compactWidth; }
    void setCompact(bool compact);
    bool isCompact() const { return _compact; }

    QMenu* menu() const { return _menu; }
    // The menu button's name ("More"); its description lists the entries.
    void setMenuName(const QString& name);

private:
    void nameMenuButton();

    const EditorActions& _actions;
    bool _compact = false;
    AppBarTitle* _title;
    QToolButton* _undo;
    QToolButton* _redo;
    QToolButton* _add;
    QToolButton* _exportVideo;
    QToolButton* _pickVideo;
    QToolButton* _import;
    QToolButton* _exportAss;
    QToolButton* _menuButton;
    QMenu* _menu;
    QString _menuName;
};

} // namespace lirenna
