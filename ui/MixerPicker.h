#pragma once

// The actions of the mixer panel and its address field. The panel's QML only binds to
// `manual` and `canConnect` and calls these; each action that connects returns true
// when the panel should close.

#include "AppModel.h"
#include "Binding.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include "SubnetScanner.h"

#include <functional>


class MixerPicker : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(AppModel *model READ model WRITE setModel NOTIFY modelChanged)
    Q_PROPERTY(QString manual READ manual WRITE setManual NOTIFY manualChanged)
    Q_PROPERTY(bool canConnect READ canConnect NOTIFY manualChanged)
    // The typed address is an IPv4 address in none of the machine's IPv4 subnets (it
    // can only be reached through a router). Connecting stays possible.
    Q_PROPERTY(bool offNetwork READ offNetwork NOTIFY manualChanged)

public:
    explicit MixerPicker(QObject *parent = nullptr);
    AppModel *model() const { return m_model; }
    void setModel(AppModel *model);

    QString manual() const { return m_manual; }
    void setManual(const QString &text);
    bool canConnect() const;
    bool offNetwork() const;

    using Interfaces = std::function<std::optional<QList<SubnetScanner::InterfaceAddress>>()>;
    // Where the hint learns the machine's subnets (the system's by default); tests give
    // a list of their own.
    static void setInterfaceSource(Interfaces source);
    // Whether host text names an IPv4 address outside every up interface's subnet;
    // loopback, names and IPv6 never do.
    static bool outsideLocalNets(const QString &text, const QList<SubnetScanner::InterfaceAddress> &interfaces);

    // The field's text each time the panel is shown: the last host, or empty.
    Q_INVOKABLE void reset();
    // Connects to the typed address (trimmed of spaces and tabs); false when it is blank.
    Q_INVOKABLE bool connectManual();
    // Connects to a found switcher.
    Q_INVOKABLE bool choose(const QString &host);
    Q_INVOKABLE void scan();
    Q_INVOKABLE void restartSearch();
    // Disconnects and forgets the last host.
    Q_INVOKABLE void disconnectMixer();

    // Spaces and tabs at both ends removed (other white space stays).
    static QString trimBlanks(const QString &text);

signals:
    void modelChanged();
    void manualChanged();

private:
    bool connectTo(const QString &host);

    Binding<AppModel> m_model;
    QString m_manual;
};
