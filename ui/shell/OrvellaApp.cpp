#include "OrvellaApp.h"

#include "ATEMConnection.h"
#include "AppModel.h"
#include "BonjourBackend.h"
#include "DarkPalette.h"
#include "KeyRepeatGuard.h"
#include "MixerDiscovery.h"
#include "PracticeSwitcher.h"
#include "Preferences.h"
#include "QuietBonjour.h"
#include "RenderChoice.h"
#include "RolavoClient.h"
#include "SubnetScanner.h"
#include "Symbols.h"
#include "ViewHelpers.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <QHostAddress>
#include <QQmlApplicationEngine>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QScreen>
#include <cstdio>

#ifndef ORVELLA_WEBSITE_URL
#define ORVELLA_WEBSITE_URL ""
#endif
#ifndef ORVELLA_DONATION_URL
#define ORVELLA_DONATION_URL ""
#endif
#ifndef ORVELLA_INSTALL_DATADIR
#define ORVELLA_INSTALL_DATADIR ""
#endif
#ifndef ORVELLA_BUILD_DATADIR
#define ORVELLA_BUILD_DATADIR ""
#endif

namespace {

QPointer<OrvellaApp> &shared()
{
    static QPointer<OrvellaApp> app;
    return app;
}

// The test switch "testLoopbackOnly": no Bonjour browsing, and the subnet scan probes
// only 127.0.0.1, so a demo finds the simulator and nothing else.
MixerDiscovery *loopbackDiscovery()
{
    return new MixerDiscovery(
        std::make_unique<QuietBonjour>(),
        [](double timeout) {
            return SubnetScanner::probe({QHostAddress(QHostAddress::LocalHost).toIPv4Address()}, timeout);
        },
        nullptr, [] { return QStringList{QStringLiteral("127.0.0.1")}; });
}

} // namespace

OrvellaApp::OrvellaApp(ModelFactory factory, QObject *parent) : QObject(parent), m_factory(std::move(factory)) {}

OrvellaApp::~OrvellaApp()
{
    // Nothing fires into a desk that is going away.
    delete m_remote;
    delete m_osc;
    // The simulator ends and the cue address is restored while the model still exists.
    delete m_practice;
}

void OrvellaApp::setShared(OrvellaApp *app)
{
    shared() = app;
}

OrvellaApp *OrvellaApp::create(QQmlEngine *engine, QJSEngine *)
{
    OrvellaApp *app = shared();
    if (!app) {
        // No application object was handed over: make one that the engine owns.
        app = new OrvellaApp(ModelFactory());
        shared() = app;
        return app;
    }
    engine->setObjectOwnership(app, QQmlEngine::CppOwnership);
    return app;
}

AppModel *OrvellaApp::model()
{
    if (!m_model) {
        m_model = m_factory ? m_factory(this) : new AppModel(this);
        // Button panels can fire from the start, whichever page shows.
        m_remote = new RemoteServer(m_model, this);
        m_remote->start(RemoteServer::Settings::fromPreferences());
        m_osc = new OscServer(m_model, this);
        m_osc->start(OscServer::Settings::fromPreferences());
    }
    return m_model;
}

RemoteServer *OrvellaApp::remote()
{
    model();
    return m_remote;
}

OscServer *OrvellaApp::osc()
{
    model();
    return m_osc;
}

ViewSettings *OrvellaApp::view()
{
    if (!m_view)
        m_view = new ViewSettings(this);
    return m_view;
}

PracticeSwitcher *OrvellaApp::practice()
{
    if (!m_practice)
        m_practice = new PracticeSwitcher(model(), this);
    return m_practice;
}

QUrl OrvellaApp::websiteUrl()
{
    const QUrl configured(QStringLiteral(ORVELLA_WEBSITE_URL));
    return configured.isEmpty() ? handbookUrl() : configured;
}

QString OrvellaApp::openFailureText(const QUrl &url)
{
    const QString none = QStringLiteral("Auf diesem Rechner ist kein Programm zum Öffnen eingerichtet.");
    if (!url.isLocalFile())
        return none + QStringLiteral(" Die Adresse:\n") + url.toString();
    const QString path = QDir::toNativeSeparators(url.toLocalFile());
    return none + (QFileInfo(path).isDir() ? QStringLiteral(" Der Ordner:\n") : QStringLiteral(" Die Datei:\n")) + path;
}

QUrl OrvellaApp::handbookUrl()
{
    const QString file = QStringLiteral("orvella/handbuch/handbuch.html");
    const QString bin = QCoreApplication::applicationDirPath();
    QStringList dirs{bin + QStringLiteral("/share"), bin + QStringLiteral("/../share")};
    // Then the install prefix, and last the build tree (for programs built beside tests).
    for (const QString &dir : {QStringLiteral(ORVELLA_INSTALL_DATADIR), QStringLiteral(ORVELLA_BUILD_DATADIR)})
        if (!dir.isEmpty())
            dirs << dir;
    for (const QString &dir : dirs) {
        const QFileInfo info(QDir(dir).filePath(file));
        if (info.isFile())
            return QUrl::fromLocalFile(info.canonicalFilePath());
    }
    return {};
}

QUrl OrvellaApp::donationUrl()
{
    return QUrl(QStringLiteral(ORVELLA_DONATION_URL));
}

QUrl OrvellaApp::mainUrl()
{
    // Qt 6.4 has no loading by module name yet: the window's file by its resource path.
    return QUrl(QStringLiteral("qrc:/qt/qml/Orvella/Ui/Main.qml"));
}

void OrvellaApp::prepareLook()
{
    RenderChoice::chooseBackend();
    QQuickStyle::setStyle(QStringLiteral("Fusion"));
    QGuiApplication::setPalette(DarkPalette::palette());
    Symbols::fontFamily();
}

bool OrvellaApp::loadToolkitTranslations()
{
    // Once per process; the translator lives as long as the application.
    static QTranslator *translator = [] {
        auto *t = new QTranslator(QCoreApplication::instance());
        // "qt" pulls in the catalogues of the toolkit's modules (base, declarative, …).
        if (!t->load(QLocale(QLocale::German), QStringLiteral("qt"), QStringLiteral("_"),
                     QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
            delete t;
            return static_cast<QTranslator *>(nullptr);
        }
        QCoreApplication::installTranslator(t);
        return t;
    }();
    return translator != nullptr;
}

bool OrvellaApp::run(QGuiApplication &app, const std::function<void(QQuickWindow *)> &opened)
{
    AppModel::preloadShow();
    prepareLook();
    if (!loadToolkitTranslations()) {
        std::fprintf(stderr, "Orvella: die deutschen Texte des Toolkits fehlen (Paket qt6-translations-l10n); "
                             "eingebaute Dialoge sprechen Englisch.\n");
        std::fflush(stderr);
    }
    // Where the window was when it last closed, unless the start options say otherwise.
    const auto remembered = ViewHelpers::parseWindowState(Preferences::stringValue(QStringLiteral("windowState")));
    const bool placeIt = remembered && !Preferences::winSize();
    if (remembered) {
        QStringList options{QStringLiteral("orvella")};
        if (!Preferences::startPage())
            options << QStringLiteral("-page") << remembered->page;
        if (placeIt)
            options << QStringLiteral("-winSize")
                    << QStringLiteral("%1x%2").arg(remembered->size.width()).arg(remembered->size.height());
        Preferences::setCommandLine(options);
    }
    // The window saves in the background: typing into a name field saves on every key.
    const bool loopbackOnly = Preferences::boolValue(QStringLiteral("testLoopbackOnly"));
    ModelFactory factory = [loopbackOnly](QObject *parent) {
        auto *model = loopbackOnly ? new AppModel(loopbackDiscovery(), parent) : new AppModel(parent);
        model->show()->setSaveInBackground(true);
        return model;
    };
    OrvellaApp orvella(factory);
    setShared(&orvella);
    KeyRepeatGuard repeatGuard;
    app.installEventFilter(&repeatGuard);

    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    if (opened) {
        QObject::connect(&engine, &QQmlApplicationEngine::objectCreated, &app,
                         [&opened](QObject *object, const QUrl &) {
                             if (auto *window = qobject_cast<QQuickWindow *>(object))
                                 opened(window);
                         });
    }
    engine.load(mainUrl());
    if (engine.rootObjects().isEmpty())
        return false;
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst());
    if (window && placeIt) {
        // Only onto a screen that is there now: a projector may be gone since.
        for (const QScreen *screen : QGuiApplication::screens())
            if (screen->availableGeometry().contains(remembered->position + QPoint(40, 20))) {
                window->setPosition(remembered->position);
                break;
            }
    }
    app.exec();
    // Closed: remember where, for the next start.
    if (window) {
        const auto *content = window->findChild<QQuickItem *>(QStringLiteral("rootView"));
        const QSize size = content ? content->size().toSize() : window->size();
        Preferences::setValue(QStringLiteral("windowState"),
                              ViewHelpers::windowStateText({orvella.view()->pageText(), window->position(), size}));
    }
    return true;
}
