#pragma once

// The application object the views reach as the QML singleton `OrvellaApp`: it holds
// the one AppModel, made the first time a view asks for it and kept for the life of
// the process, and the help menu's addresses. main() (or a test) makes one and hands
// it to QML with setShared() before the first view is built.

#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <functional>

class AppModel;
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
    Q_PROPERTY(QObject *model READ modelObject CONSTANT)
    Q_PROPERTY(QObject *atem READ atemObject CONSTANT)
    Q_PROPERTY(QObject *discovery READ discoveryObject CONSTANT)
    Q_PROPERTY(QObject *rolavo READ rolavoObject CONSTANT)
    Q_PROPERTY(QObject *practice READ practiceObject CONSTANT)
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
    QObject *modelObject();
    QObject *atemObject();
    QObject *discoveryObject();
    QObject *rolavoObject();
    PracticeSwitcher *practice();
    QObject *practiceObject();
    static QUrl websiteUrl();
    // The handbook beside the program (build tree) or in the install prefix.
    static QUrl handbookUrl();
    static QUrl donationUrl();

    // Dark look, the fonts and the controls' style; call before any window exists.
    static void prepareLook();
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
    QPointer<PracticeSwitcher> m_practice;
};
