#pragma once

// The one symbol table of the views. Views and the model name symbols in the dotted
// style ("person.wave.2.fill"); on screen they are glyphs of the Material Icons font,
// drawn by ligature name ("record_voice_over"). A name the table does not know shows a
// neutral fallback glyph rather than its own letters.

#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

class Symbols : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString fontFamily READ fontFamily CONSTANT)
    Q_PROPERTY(QString fallback READ fallback CONSTANT)

public:
    explicit Symbols(QObject *parent = nullptr) : QObject(parent) {}

    // The font family to draw glyphs with; loads the font file on first use when the
    // system's font configuration does not list it.
    static QString fontFamily();
    static QString fallback() { return QStringLiteral("crop_square"); }

    // The ligature for a symbol name; the fallback for an unknown or empty name.
    Q_INVOKABLE static QString glyph(const QString &name);
    Q_INVOKABLE static bool known(const QString &name);
    // What the operator reads for a scene symbol in menus and to assistive tools
    // ("Mikrofon"); empty for a name that is not a scene symbol.
    Q_INVOKABLE static QString label(const QString &name);
    // Every symbol name in the table.
    static QStringList names();
};
