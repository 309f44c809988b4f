#pragma once

// A QR code of a text, drawn as dark modules on a white square with the quiet zone the
// readers need (libqrencode makes the symbol). Empty text draws nothing.

#include <QQuickPaintedItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QrCode : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    // Modules a side, quiet zone excluded; 0 when the text could not be encoded.
    Q_PROPERTY(int modules READ modules NOTIFY textChanged)

public:
    explicit QrCode(QQuickItem *parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString &text);
    int modules() const { return m_width; }
    void paint(QPainter *painter) override;

    // The modules of a text, row by row (true: dark); empty when it does not fit.
    static QList<bool> encode(const QString &text, int *width);

signals:
    void textChanged();

private:
    QString m_text;
    QList<bool> m_modules;
    int m_width = 0;
};
