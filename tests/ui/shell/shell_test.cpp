/*
 * Tests the desktop shell. They check how Responsive sorts window sizes into wide, rail and
 * timeline layouts, and that the main window swaps its landscape and portrait editors on resize.
 * They also check the titles the desktop would show, the parts of an empty state, and error
 * handlers that log faults instead of stopping. The fixture applies the bundled typeface and theme
 * once for the suite, and some tests save screenshots into a shots folder beside the bundle.
 */
#include "common/adaptive_scaffold.h"
#include "common/empty_state.h"
#include "common/responsive.h"
#include "common/theme.h"
#include "editor/editor_controller.h"
#include "features/preview/mpv_api.h"
#include "lirenna_app.h"
#include "state/diagnostic_log.h"
#include "state/scope.h"

#include "test_support.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <gtest/gtest.h>

using namespace lirenna;

TEST(Responsive, PartitionsWindowSizes)
{
    struct Case {
        double w, h;
        bool wide, rail, timeline;
    };
    // The rows probe the edges of each rule: 900x560 is wide, but 899.9x560 and 900x559.9 are not
    // and fall back to the rail with a timeline.
    const Case cases[] = {
        {1280, 800, true, false, false}, {800, 600, false, true, true},   {700, 500, false, true, false},
        {400, 800, false, false, true},  {400, 500, false, false, false}, {900, 540, false, true, true},
        {900, 560, true, false, false},  {899.9, 560, false, true, true}, {900, 559.9, false, true, true},
        {600, 520, false, true, true},   {599, 700, false, false, true},  {600, 600, false, false, true},
    };
    for (const auto& c : cases) {
        const QSizeF size(c.w, c.h);
        EXPECT_EQ(Responsive::isWideSize(size), c.wide) << c.w << "x" << c.h;
        EXPECT_EQ(Responsive::useRailSize(size), c.rail) << c.w << "x" << c.h;
        EXPECT_EQ(Responsive::timelineWithPreviewSize(size), c.timeline) << c.w << "x" << c.h;
    }
}

namespace {

struct ShellTest : ::testing::Test {
    // Runs once before the fixture's first test, so every window created afterwards already
    // carries the theme applied to qApp.
    static void SetUpTestSuite()
    {
        AppTheme::loadUiTypeface(QDir(test::bundleDir()).filePath(QStringLiteral("data/assets")));
        AppTheme::apply(*qApp);
    }
};

// Creates the folder on every call; mkpath also succeeds when the folder already exists.
QString shotPath(const QString& name)
{
    const QString dir = QDir(test::bundleDir()).filePath(QStringLiteral("../shots"));
    QDir().mkpath(dir);
    return QDir(dir).filePath(name);
}

} // namespace

TEST_F(ShellTest, MainWindowSwitchesLayoutOnResize)
{
    Scope scope;
    LirennaApp window(scope);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Lirenna - Simple Subtitle Editor"));
    window.resize(1280, 800);
    window.show();
    auto* scaffold = window.findChild<AdaptiveScaffold*>(QStringLiteral("adaptive-scaffold"));
    ASSERT_NE(scaffold, nullptr);
    auto* landscape = window.findChild<QWidget*>(QStringLiteral("editor-landscape"));
    // The layout switch happens only after resize and layout events are processed, so the test
    // polls. The width check makes sure the landscape view has taken the new size before the grab.
    ASSERT_TRUE(test::waitUntil([&] { return scaffold->showsLandscape() && landscape->width() > 1200; }));
    EXPECT_TRUE(landscape->isVisible());
    const QImage wide = window.grab().toImage();
    wide.save(shotPath(QStringLiteral("shell-1280x800.png")));
    // The dark background fills the window.
    EXPECT_EQ(wide.pixelColor(2, 2).rgb() & 0xFFFFFF, AppTheme::darkBackground & 0xFFFFFF);

    window.resize(400, 800);
    auto* portrait = window.findChild<QWidget*>(QStringLiteral("editor-portrait"));
    // Requiring a height above 700 makes sure the portrait view fills the 800 px window rather
    // than keeping an old geometry.
    ASSERT_TRUE(test::waitUntil([&] { return !scaffold->showsLandscape() && portrait->height() > 700; }));
    EXPECT_TRUE(portrait->isVisible());
    window.grab().save(shotPath(QStringLiteral("shell-400x800.png")));

    window.resize(900, 560);
    EXPECT_TRUE(test::waitUntil([&] { return scaffold->showsLandscape(); }));
}

namespace {

// The title as the desktop's title bar shows it: the platform adds the
// application's display name, when one is set, to every title not ending with it.
QString shownTitle(QWidget& window)
{
    const QString title = window.windowHandle()->title();
    const QString display = QGuiApplication::applicationDisplayName();
    if (display != QCoreApplication::applicationName() && !title.endsWith(display)) {
        return title + QStringLiteral(" \u2014 ") + display;
    }
    return title;
}

} // namespace

TEST_F(ShellTest, WindowsShowTheirOwnTitleOnce)
{
    Scope scope;
    LirennaApp window(scope);
    window.show();
    ASSERT_NE(window.windowHandle(), nullptr);
    EXPECT_EQ(shownTitle(window), QStringLiteral("Lirenna - Simple Subtitle Editor"));
    scope.read(editorControllerProvider)->setVideoPath(QStringLiteral("/videos/clip.mp4"));
    // The title changes only after the controller signals a change, so the test polls. The video's
    // base name without its extension goes into the title.
    ASSERT_TRUE(test::waitUntil([&] { return window.windowTitle() == QStringLiteral("Lirenna : clip"); }));
    EXPECT_EQ(shownTitle(window), QStringLiteral("Lirenna : clip"));

    QDialog dialog(&window);
    dialog.setWindowTitle(QStringLiteral("Clear everything?"));
    dialog.show();
    ASSERT_NE(dialog.windowHandle(), nullptr);
    EXPECT_EQ(shownTitle(dialog), QStringLiteral("Clear everything?"));
}

TEST_F(ShellTest, EmptyStateShowsItsParts)
{
    auto* action = new QPushButton(QStringLiteral("Open video"));
    QWidget host;
    host.setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(&host);
    // addWidget reparents the state to host, so destroying host deletes it.
    auto& state = *new EmptyState(QStringLiteral("No subtitles yet"), QStringLiteral("Open a video to start."), action);
    layout->addWidget(&state);
    host.resize(360, 320);
    host.show();
    EXPECT_EQ(state.titleLabel()->text(), QStringLiteral("No subtitles yet"));
    EXPECT_EQ(state.titleLabel()->font().pixelSize(), 16);
    EXPECT_EQ(state.messageLabel()->font().pixelSize(), 13);
    EXPECT_TRUE(action->isVisible());
    // The badge is found as a descendant of the state, so its presence is checked without knowing
    // where it sits.
    EXPECT_NE(state.findChild<SubtitlesBadge*>(), nullptr);
    host.grab().save(shotPath(QStringLiteral("empty-state.png")));
}

namespace {

// Throws out of event() for QEvent::User, so that the exception escapes while notify delivers the
// event.
class Thrower : public QObject {
public:
    bool event(QEvent* e) override
    {
        if (e->type() == QEvent::User) {
            throw std::runtime_error("boom");
        }
        return QObject::event(e);
    }
};

} // namespace

TEST(ErrorHandlers, LogInsteadOfStopping)
{
    QStringList messages;
    const int id =
        addDiagnosticObserver([&](const DiagnosticRecord& r) { messages << r.message + QLatin1Char('|') + r.error; });
    installErrorHandlers();

    // An exception escaping an event handler is logged and the program goes on.
    Thrower thrower;
    QEvent event(QEvent::User);
    // EXPECT_NO_THROW below relies on qApp being the program's Application subclass and on its
    // notify.
    ASSERT_NE(dynamic_cast<Application*>(qApp), nullptr);
    EXPECT_NO_THROW(qApp->notify(&thrower, &event));

    // Qt's own warnings become records with the toolkit's prefix.
    qWarning("layout went wrong");

    // A video back end that cannot be loaded is logged, once, when the first video
    // opens, and reported, not fatal.
    registerVideoBackend(QStringLiteral("lirenna-no-such-player"));
    QString error;
    // With a backend that cannot be found, load returns null and fills the error text.
    EXPECT_EQ(mpv::load(&error), nullptr);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(mpv::load(), nullptr);
    // Called without an argument, it restores the default backend so later tests can open videos.
    registerVideoBackend();
    removeDiagnosticObserver(id);
    // Restores Qt's default message handler, so warnings from later tests do not reach the removed
    // observer.
    qInstallMessageHandler(nullptr);

    // Each record is stored as message, then "|", then error, so filter matches substrings while
    // contains at the end needs the exact pair.
    EXPECT_TRUE(messages.filter(QStringLiteral("Qt error: layout went wrong")).size() == 1)
        << messages.join(u'\n').toStdString();
    EXPECT_EQ(messages.filter(QStringLiteral("video back-end registration failed")).size(), 1);
    EXPECT_TRUE(messages.contains(QStringLiteral("Uncaught error|boom")));
}
