#pragma once

// Small pieces of view logic that would otherwise be JavaScript in the QML files.

#include <QObject>
#include <QPoint>
#include <QSize>
#include <QSizeF>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

class ViewHelpers : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit ViewHelpers(QObject *parent = nullptr) : QObject(parent) {}

    // The zoom buttons' label: the zoom in percent rounded half away from zero, "100 %".
    Q_INVOKABLE static QString zoomLabel(double zoom);
    // A tooltip's shortcut hint as the platform writes it: "⌘" on macOS, "Strg+"
    // elsewhere ("Verkleinern (⌘−)" → "Verkleinern (Strg+−)").
    Q_INVOKABLE static QString shortcutHint(const QString &text);
    // A key sequence in the platform's own words, for the menu items ("Strg+E").
    Q_INVOKABLE static QString shortcutLabel(const QString &sequence);

    // "winSize" text → width × height: split at each "x", pieces that are not numbers
    // dropped, exactly two numbers needed.
    static std::optional<QSizeF> parseWinSize(const QString &text);
    // The start option "winSize" for this run; an invalid size (-1 × -1) when there is none.
    Q_INVOKABLE static QSizeF winSizeOption();

    // Where the window was when it last closed, so it opens there again: the page, the
    // content's size and the window's position. Kept as "windowState" ("show 120 80
    // 1280 800"), read by nothing but the window; the start options "page" and
    // "winSize" win over it.
    struct WindowState
    {
        QString page;
        QPoint position;
        QSize size;
        friend bool operator==(const WindowState &, const WindowState &) = default;
    };
    static std::optional<WindowState> parseWindowState(const QString &text);
    static QString windowStateText(const WindowState &state);
};
