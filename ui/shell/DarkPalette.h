#pragma once

// The dark look's surface, text and accent colours, once. The application's palette is
// made of them before any view loads, the window hands the same palette to its controls
// (menus, text fields, tooltips), and Theme.qml's colours of the same names read them here.

#include <QColor>
#include <QObject>
#include <QPalette>
#include <QtQml/qqmlregistration.h>

class DarkPalette : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QColor window READ window CONSTANT)
    Q_PROPERTY(QColor bar READ bar CONSTANT)
    Q_PROPERTY(QColor panel READ panel CONSTANT)
    Q_PROPERTY(QColor field READ field CONSTANT)
    Q_PROPERTY(QColor control READ control CONSTANT)
    Q_PROPERTY(QColor primary READ primary CONSTANT)
    Q_PROPERTY(QColor secondary READ secondary CONSTANT)
    Q_PROPERTY(QColor accent READ accent CONSTANT)

public:
    using QObject::QObject;

    static QColor window() { return QColor(0x1e, 0x1e, 0x1e); }    // behind everything
    static QColor bar() { return QColor(0x25, 0x25, 0x27); }       // bars; alternate rows
    static QColor panel() { return QColor(0x2c, 0x2c, 0x2e); }     // panels, tooltips
    static QColor field() { return QColor(0x1c, 0x1c, 0x1e); }     // text fields, lists
    static QColor control() { return QColor(0x3a, 0x3a, 0x3c); }   // buttons
    static QColor primary() { return QColor(0xf2, 0xf2, 0xf7); }   // text
    static QColor secondary() { return QColor(0x98, 0x98, 0x9f); } // hints, placeholders
    static QColor accent() { return QColor(0x0a, 0x84, 0xff); }    // selection, links

    // The application's palette: the colours above in Qt's roles, and the shades and
    // disabled tones only the toolkit's own controls use.
    static QPalette palette();
    // Writes palette() into a window's or a control's QML palette, every colour group:
    // the Quick Controls style would otherwise bring its own highlight.
    Q_INVOKABLE static void apply(QObject *quickPalette);
};
