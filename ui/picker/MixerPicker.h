#pragma once

// The actions of the mixer panel and its address field. The panel's QML only binds to
// its properties and calls these; each action that connects returns true when the
// panel should close. Moving off a switcher the link is on (or trying) waits for the
// operator's answer to `question`; text that cannot be an address is refused with
// `error` and neither connected to nor remembered.

#include "AppModel.h"
#include "Binding.h"
#include "PracticeSwitcher.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <chrono>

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
    // Names the link's switcher "Übungsmischer" while that runs.
    Q_PROPERTY(PracticeSwitcher *practice READ practice WRITE setPractice NOTIFY practiceChanged)
    // Why the typed text was refused, in German; cleared by the next edit.
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)
    // Whether to drop the current link for the chosen one; empty when nothing is asked.
    Q_PROPERTY(QString question READ question NOTIFY questionChanged)
    // The link has been trying one address for a while without an answer; empty
    // otherwise. The link keeps trying.
    Q_PROPERTY(QString noAnswer READ noAnswer NOTIFY noAnswerChanged)

public:
    explicit MixerPicker(QObject *parent = nullptr);
    AppModel *model() const { return m_model; }
    void setModel(AppModel *model);

    QString manual() const { return m_manual; }
    void setManual(const QString &text);
    bool canConnect() const;
    bool offNetwork() const;
    PracticeSwitcher *practice() const { return m_practice; }
    void setPractice(PracticeSwitcher *practice);
    QString error() const { return m_error; }
    QString question() const { return m_question; }
    QString noAnswer() const { return m_noAnswer; }

    // How long a connection attempt goes unanswered before the panel says so.
    static constexpr std::chrono::milliseconds defaultNoAnswerDelay{5000};
    // Tests shorten it; applies to attempts that start afterwards.
    static void setNoAnswerDelay(std::chrono::milliseconds delay);

    using Interfaces = std::function<std::optional<QList<SubnetScanner::InterfaceAddress>>()>;
    // Where the hint learns the machine's subnets (the system's by default); tests give
    // a list of their own.
    static void setInterfaceSource(Interfaces source);
    // Whether host text names an IPv4 address outside every up interface's subnet;
    // loopback, names and IPv6 never do.
    static bool outsideLocalNets(const QString &text, const QList<SubnetScanner::InterfaceAddress> &interfaces);

    // The field's text each time the panel is shown: the last host, or empty.
    Q_INVOKABLE void reset();
    // Connects to the typed address (trimmed of spaces and tabs); false when it is
    // blank, not an address, or waits for the question.
    Q_INVOKABLE bool connectManual();
    // Connects to a found switcher; `name` is what the question calls it.
    Q_INVOKABLE bool choose(const QString &host, const QString &name = QString());
    // The answers to `question`: confirm connects (true: close the panel).
    Q_INVOKABLE bool confirmSwitch();
    Q_INVOKABLE void cancelSwitch();
    Q_INVOKABLE void scan();
    Q_INVOKABLE void restartSearch();
    // Disconnects and forgets the last host.
    Q_INVOKABLE void disconnectMixer();

    // Spaces and tabs at both ends removed (other white space stays).
    static QString trimBlanks(const QString &text);

signals:
    void modelChanged();
    void manualChanged();
    void practiceChanged();
    void errorChanged();
    void questionChanged();
    void noAnswerChanged();

private:
    // A switcher's name with its address in brackets, unless the name holds it already.
    static QString named(const QString &name, const QString &host);

    bool request(const QString &host, const QString &name);
    bool connectTo(const QString &host);
    QString linkName() const;
    void followLink();
    void linkUnanswered();
    void setError(const QString &text);
    void setQuestion(const QString &text);
    void setNoAnswer(const QString &text);

    Binding<AppModel> m_model;
    QPointer<PracticeSwitcher> m_practice;
    QString m_manual;
    QString m_error;
    QString m_question;
    QString m_pendingHost; // what `question` would connect to
    QString m_noAnswer;
    QString m_triedHost; // the address the no-answer timer runs for
    QTimer m_noAnswerTimer;
};
