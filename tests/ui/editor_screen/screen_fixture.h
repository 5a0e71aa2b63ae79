/*
 * Base fixture for editor screen tests, built on EditorTest. SetUp replaces the font scanner with
 * one that only stores each completion callback in scans. It also replaces the onboarding store
 * with one backed by onboardingSeen, onboardingFails and a read counter. A test sets those fields
 * and loads lines before calling show. show puts an EditorScreen into a new QMainWindow as its
 * central widget and waits for the window to be exposed. TearDown destroys the window before the
 * base tear-down, so the screen the window owns goes before the session it was built from.
 */
#pragma once

// The editor screen in a window of its own over a controller with answered
// dialogs, a hand-driven clock and a font scan the test finishes by hand.

#include "../../core/editor/editor_fixture.h"

#include "common/snack_bar.h"
#include "features/main_window/app_bar.h"
#include "features/main_window/editor_screen.h"
#include "features/main_window/editor_screen_parts.h"
#include "fonts/font_scan.h"

#include <QApplication>
#include <QDialog>
#include <QMainWindow>
#include <QPushButton>
#include <QTest>

namespace lirenna::test {

class ScreenTest : public EditorTest {
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        session->scope.overrideWith<FontScanner>(fontScannerProvider, [this](Ref&) -> FontScanner {
            // No scan finishes by itself: a test completes one by calling a stored callback with a
            // result.
            return [this](const QString&, QObject*, std::function<void(FontScanResult)> done,
                          std::function<void(QString)>) { scans.push_back(std::move(done)); };
        });
        session->scope.overrideWith<OnboardingStore>(onboardingStoreProvider, [this](Ref&) {
            return OnboardingStore{[this]() -> std::optional<bool> {
                                       ++onboardingReads;
                                       // Setting onboardingFails makes each read throw, imitating
                                       // unreadable preferences.
                                       if (onboardingFails) {
                                           throw std::runtime_error("preferences unavailable");
                                       }
                                       return onboardingSeen;
                                   },
                                   [this] { onboardingSeen = true; }};
        });
    }
    void TearDown() override
    {
        window.reset();
        EditorTest::TearDown();
    }

    EditorScreen* show(QSize size = QSize(1280, 800))
    {
        editor();
        window = std::make_unique<QMainWindow>();
        screen = new EditorScreen(session->scope, window.get());
        window->setCentralWidget(screen);
        window->resize(size);
        window->show();
        // Making the window active lets keyboard focus and key clicks reach its widgets.
        QApplication::setActiveWindow(window.get());
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        QCoreApplication::processEvents();
        return screen;
    }

    void resize(QSize size)
    {
        window->resize(size);
        // A second pass lets layout work posted during the first one run too.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }

    template <typename T>
    T* find(const QString& name) const
    {
        return window->findChild<T*>(name);
    }

    // Closes a dialog the screen opened, if any (the introduction on a first start).
    void closeDialogs()
    {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            // Only visible dialogs are rejected; hidden top-level dialogs are left as they are.
            if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible()) {
                d->reject();
            }
        }
        QCoreApplication::processEvents();
    }

    std::vector<std::function<void(FontScanResult)>> scans;
    std::optional<bool> onboardingSeen = true;
    bool onboardingFails = false;
    int onboardingReads = 0; // the screen decides on the introduction when it reads the store
    std::unique_ptr<QMainWindow> window;
    EditorScreen* screen = nullptr;
};

} // namespace lirenna::test
