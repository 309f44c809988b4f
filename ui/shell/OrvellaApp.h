#pragma once

// The application object the views reach as the QML singleton `OrvellaApp`: it holds
// the one desk (AppModel) with its control interface (RemoteServer) and its OSC way in
// (OscServer), each listening as the preferences say, and the view settings, each made the first time a view asks for
// it and kept for the life of the process, and the help menu's addresses. main() (or a test) makes one and hands it to
// QML with setShared() before the first view is built.

#include "ATEMConnection.h"
#include "AppModel.h"
#include "MixerDiscovery.h"
#include "OscServer.h"
#include "RemoteServer.h"
#include "RolavoClient.h"
#include "Show.h"
#include "StillUploader.h"
#include "ViewSettings.h"

#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <functional>

class PracticeSwitcher;
class QGuiApplication;
class QQuickWindow;
class QQmlEngine;
class QJSEngine;

class OrvellaApp : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(AppModel *model READ model CONSTANT)
    Q_PROPERTY(ViewSettings *view READ view CONSTANT)
    Q_PROPERTY(RemoteServer *remote READ remote CONSTANT)
    Q_PROPERTY(OscServer *osc READ osc CONSTANT)
    Q_PROPERTY(PracticeSwitcher *practice READ practice CONSTANT)
    // The configured web address, else the installed handbook (empty when neither).
    Q_PROPERTY(QUrl websiteUrl READ websiteUrl CONSTANT)
    // Empty when the build names no address: the help menu then has no such item.
    Q_PROPERTY(QUrl donationUrl READ donationUrl CONSTANT)

public:
    using ModelFactory = std::function<AppModel *(QObject *parent)>;

    // With an empty factory the model is the real one (Bonjour, cue polling, start
    // options). No default constructor: QML would prefer it to create().
    explicit OrvellaApp(ModelFactory factory, QObject *parent = nullptr);
    ~OrvellaApp() override;

    static void setShared(OrvellaApp *app);
    static OrvellaApp *create(QQmlEngine *engine, QJSEngine *);

    AppModel *model();
    ViewSettings *view();
    RemoteServer *remote();
    OscServer *osc();
    PracticeSwitcher *practice();
    static QUrl websiteUrl();
    // The handbook beside the program (build tree) or in the install prefix.
    static QUrl handbookUrl();
    static QUrl donationUrl();
    // What the window says when the desktop has no handler for an address: where the
    // file, folder or page is, so the operator can open it another way.
    Q_INVOKABLE static QString openFailureText(const QUrl &url);

    // Dark look, the fonts, the controls' style and the scene graph backend; call before
    // any window exists.
    static void prepareLook();
    // The toolkit's own texts (the file dialog's buttons, a text field's context menu)
    // in German, like the rest of the window; false when its catalogue is not installed.
    static bool loadToolkitTranslations();
    // The windowed application: prepares the look, makes the model's factory from the
    // preferences, opens the window and runs the event loop until it ends. False when
    // the window could not be built. `opened` sees the window before it first draws
    // (the start-up benchmark listens for the first frame there).
    static bool run(QGuiApplication &app, const std::function<void(QQuickWindow *)> &opened = {});
    // The URL of the window's QML file.
    static QUrl mainUrl();

private:
    ModelFactory m_factory;
    QPointer<AppModel> m_model;
    QPointer<RemoteServer> m_remote;
    QPointer<OscServer> m_osc;
    QPointer<ViewSettings> m_view;
    QPointer<PracticeSwitcher> m_practice;
};
