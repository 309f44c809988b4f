#pragma once

// The window built as the program builds it, over a model whose discovery is fed by
// hand: no Bonjour browse and no subnet probe ever leaves the process. Each suite gets
// a home of its own before anything reads the preferences or the standard paths.

#include "ATEMConnection.h"
#include "AppModel.h"
#include "BonjourBackend.h"
#include "MixerDiscovery.h"
#include "OrvellaApp.h"
#include "Preferences.h"
#include "SimProcess.h"
#include "TestHome.h"

#include <QFile>
#include <QGuiApplication>
#include <QHostAddress>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSemaphore>
#include <QSettings>
#include <QTemporaryDir>
#include <QtQuickTest/quicktest.h>
#include <QtTest>

#include <arpa/inet.h>
#include <netinet/in.h>

#include <memory>

// The window's suites: a home of their own, and a cue client that polls a loopback
// port where nothing listens.
inline void setUpUiHome()
{
    setUpTestHome();
    // The cue client polls; point it at a loopback port where nothing listens.
    Preferences::setValue(QStringLiteral("rolavoHost"), QStringLiteral("127.0.0.1:9"));
}

// A show and preferences as after a fresh install.
inline void clearShowAndPreferences()
{
    QDir(testHome().path() + QStringLiteral("/data/KALOMIR Orvella")).removeRecursively();
    Preferences::clearOverrides();
    for (const char *key : {"editorZoom", "showButtonsOnly", "winSize"})
        Preferences::remove(QString::fromLatin1(key));
}

// Bonjour driven by the test: appear() announces and resolves one switcher.
class HandBrowser : public BonjourBrowser
{
public:
    void stop() override { stopped = true; }
    bool stopped = false;
};

class HandResolver : public BonjourResolver
{
public:
    explicit HandResolver(BonjourService s) : service(std::move(s)) {}
    BonjourService service;
};

class HandBonjour : public BonjourBackend
{
public:
    std::unique_ptr<BonjourBrowser> browse(const QString &type, const QString &) override
    {
        auto b = std::make_unique<HandBrowser>();
        browsers.append({type, b.get()});
        return b;
    }
    std::unique_ptr<BonjourResolver> resolve(const BonjourService &service, int) override
    {
        auto r = std::make_unique<HandResolver>(service);
        resolvers.append(r.get());
        return r;
    }

    void appear(const QString &name, const QString &address)
    {
        const BonjourService s{2, 0, name, QStringLiteral("_blackmagic._tcp."), QStringLiteral("local.")};
        for (const auto &[type, browser] : browsers)
            if (type == s.type && !browser->stopped)
                emit browser->found(s);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_port = htons(9910);
        sa.sin_addr.s_addr = htonl(QHostAddress(address).toIPv4Address());
        const QByteArray bytes(reinterpret_cast<const char *>(&sa), sizeof sa);
        for (HandResolver *r : resolvers)
            if (r->service == s)
                emit r->resolved(std::nullopt, {bytes});
    }

    QList<QPair<QString, HandBrowser *>> browsers; // browsers live as long as the discovery
    QList<HandResolver *> resolvers;
};

// What the fake subnet scan answers; `hold` keeps it running until released.
struct HandScan
{
    QStringList hosts;
    QSemaphore gate{1000};
    int calls = 0;
    void hold() { gate.acquire(gate.available()); }
    void release() { gate.release(1000); }
};

// One window of the program over a model with a hand-fed discovery.
class Shell
{
public:
    Shell() : scan(std::make_shared<HandScan>())
    {
        auto bonjourOwned = std::make_unique<HandBonjour>();
        bonjour = bonjourOwned.get();
        auto *discovery = new MixerDiscovery(std::move(bonjourOwned), [s = scan](double) {
            ++s->calls;
            s->gate.acquire();
            s->gate.release();
            return s->hosts;
        });
        app = std::make_unique<OrvellaApp>([discovery](QObject *parent) { return new AppModel(discovery, parent); });
        OrvellaApp::setShared(app.get());
        engine = std::make_unique<QQmlApplicationEngine>();
        engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
        engine->load(OrvellaApp::mainUrl());
        if (!engine->rootObjects().isEmpty())
            window = qobject_cast<QQuickWindow *>(engine->rootObjects().first());
        model = app->model();
        view = app->view();
    }
    ~Shell()
    {
        scan->release();
        // A scan still at work must end before the discovery goes.
        QTRY_VERIFY_WITH_TIMEOUT(!model->discovery()->scanning(), 5000);
        engine.reset();
        app.reset();
        OrvellaApp::setShared(nullptr);
    }

    bool show()
    {
        if (!window)
            return false;
        window->show();
        window->requestActivate();
        return QTest::qWaitForWindowExposed(window) && QTest::qWaitForWindowActive(window) && startFocusDropped();
    }

    // The editor page drops whatever focus it starts with 0.1 s after it is made. A test
    // that gives a field the focus before that loses it (and its keys) at a moment that
    // depends on the machine's load: this waits for the drop.
    bool startFocusDropped() const
    {
        QObject *drop = find<QObject>(QStringLiteral("startFocusDrop"));
        return !drop || QTest::qWaitFor([drop] { return !drop->property("pending").toBool(); }, 5000);
    }

    // Lets the window lay out what the last change moved.
    bool settle() const { return QQuickTest::qWaitForPolish(window); }

    // The first object named so, in the window or in an open popup.
    template <typename T = QQuickItem>
    T *find(const QString &name) const
    {
        if (T *t = window->findChild<T *>(name))
            return t;
        for (QQuickItem *item : window->contentItem()->childItems()) // the popups' layer
            if (T *t = findIn<T>(item, name))
                return t;
        return findIn<T>(window->contentItem(), name);
    }

    QObject *popover() const { return find<QObject>(QStringLiteral("mixerPopover")); }
    QQuickItem *popoverItem(const QString &name) const
    {
        auto *content = popover()->property("contentItem").value<QQuickItem *>();
        return content ? findIn<QQuickItem>(content, name) : nullptr;
    }
    // The panel is made the first time it opens.
    bool popoverOpen() const
    {
        const QObject *p = popover();
        return p && p->property("opened").toBool();
    }

    // Clicks the middle of an item.
    void click(QQuickItem *item) const
    {
        const QPointF p = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(window, Qt::LeftButton, {}, p.toPoint());
    }

    template <typename T>
    static T *findIn(QQuickItem *root, const QString &name)
    {
        if (!root)
            return nullptr;
        if (root->objectName() == name)
            if (T *t = qobject_cast<T *>(root))
                return t;
        if (T *t = root->findChild<T *>(name))
            return t;
        for (QQuickItem *child : root->childItems())
            if (T *t = findIn<T>(child, name))
                return t;
        return nullptr;
    }

    std::shared_ptr<HandScan> scan;
    HandBonjour *bonjour = nullptr;
    std::unique_ptr<OrvellaApp> app;
    std::unique_ptr<QQmlApplicationEngine> engine;
    QQuickWindow *window = nullptr;
    AppModel *model = nullptr;
    ViewSettings *view = nullptr;
};

#define ORVELLA_UI_TEST_MAIN(TestObject)                                                                               \
    int main(int argc, char **argv)                                                                                    \
    {                                                                                                                  \
        setUpUiHome();                                                                                                 \
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);                                                  \
        QGuiApplication app(argc, argv);                                                                               \
        OrvellaApp::prepareLook();                                                                                     \
        TestObject tc;                                                                                                 \
        QTEST_SET_MAIN_SOURCE_PATH                                                                                     \
        return QTest::qExec(&tc, argc, argv);                                                                          \
    }
