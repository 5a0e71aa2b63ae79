/*
 * Drives a style editor sheet over the editor fixture's controller, using real mouse and key
 * events. SetUp starts an English session. useLocale replaces the session and gives its scope a
 * fonts controller with an empty scanner, so the font list never depends on the machine. openSheet
 * builds the sheet on the current scope, so any locale change must come first, because useLocale
 * drops the open sheet. find, click, dragSlider and typeInto then work on that sheet.
 */
#pragma once

// A style sheet over a controller in its own scope, with the font list left empty
// (no scan) so that the sheet's pictures do not depend on the machine.

#include "../../core/editor/editor_fixture.h"

#include "features/style_editor/style_editor_sheet.h"
#include "fonts/fonts_controller.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>

namespace lirenna::test {

class StyleSheetTest : public EditorTest {
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        useLocale(QStringLiteral("en"));
    }
    void TearDown() override
    {
        sheet.reset();
        EditorTest::TearDown();
    }

    void useLocale(const QString& locale)
    {
        // The sheet was built on the old session's scope, which is replaced on the next line, so
        // the sheet is dropped first.
        sheet.reset();
        session = std::make_unique<Session>(folder, locale);
        session->scope.overrideWith<std::shared_ptr<FontsController>>(
            fontsProvider, [](Ref&) { return std::make_shared<FontsController>(nullptr, FontScanner{}); });
    }

    StyleEditorSheet& openSheet(int width = 420, int height = 900)
    {
        editor();
        sheet = std::make_unique<StyleEditorSheet>(session->scope, nullptr);
        sheet->resize(width, height);
        sheet->show();
        // The sheet must be active, not only exposed, so that typed keys reach its fields.
        sheet->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(sheet.get()));
        EXPECT_TRUE(QTest::qWaitForWindowActive(sheet.get()));
        return *sheet;
    }

    template <typename T = QWidget>
    T* find(const QString& name)
    {
        T* w = sheet->findChild<T*>(name);
        EXPECT_NE(w, nullptr) << name.toStdString();
        return w;
    }

    void click(const QString& name)
    {
        auto* button = find<QAbstractButton>(name);
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(button->isEnabled()) << name.toStdString();
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    }

    // Drags a slider's handle with real mouse events, one pixel at a time in the
    // direction given for the slider's current value, until it gives 0.
    void dragSlider(const QString& name, const std::function<int(int)>& direction)
    {
        auto* slider = find<QSlider>(name);
        ASSERT_NE(slider, nullptr);
        slider->window()->raise();
        QStyleOptionSlider opt;
        opt.initFrom(slider);
        opt.orientation = slider->orientation();
        opt.minimum = slider->minimum();
        opt.maximum = slider->maximum();
        opt.sliderPosition = slider->sliderPosition();
        opt.sliderValue = slider->value();
        // Both inverted appearance and right-to-left layout flip a horizontal slider, and they
        // cancel each other. For example, right-to-left without inversion gives upsideDown true.
        opt.upsideDown = slider->invertedAppearance() != (slider->layoutDirection() == Qt::RightToLeft);
        const QRect handle = slider->style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, slider);
        QPoint at = handle.center();
        send(slider, QEvent::MouseButtonPress, at, Qt::LeftButton);
        // The press must land on the handle to start a drag. A press beside it would step the
        // value instead.
        ASSERT_TRUE(slider->isSliderDown());
        int last = 0;
        int turns = 0;
        // The loop is capped at 2000 moves. It also stops after 6 reversals, which happen when the
        // wanted value lies between two pixels and the direction keeps flipping.
        for (int i = 0; i < 2000 && turns < 6; ++i) {
            const int step = direction(slider->value());
            if (step == 0) {
                break;
            }
            turns += (last != 0 && step != last) ? 1 : 0; // a value between two pixels
            last = step;
            at.rx() += step;
            send(slider, QEvent::MouseMove, at, Qt::LeftButton);
        }
        send(slider, QEvent::MouseButtonRelease, at, Qt::NoButton);
    }

    static void send(QWidget* w, QEvent::Type type, QPoint at, Qt::MouseButtons buttons)
    {
        // Moves report no causing button and carry the held buttons. Press and release name the
        // left button as their cause.
        QMouseEvent e(type, at, w->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons,
                      Qt::NoModifier);
        QApplication::sendEvent(w, &e);
    }

    void typeInto(QLineEdit* field, const QString& text)
    {
        // Selecting everything first makes the typed text replace the whole field.
        field->setFocus(Qt::MouseFocusReason);
        field->selectAll();
        QTest::keyClicks(field, text);
    }

    std::unique_ptr<StyleEditorSheet> sheet;
};

} // namespace lirenna::test
