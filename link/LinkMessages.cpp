/*
 * Turns the link's typed values into the operator's German sentences through one switch per enum,
 * keeping no state, so equal values give equal text.
 */
#include "LinkMessages.h"

QString uploadMessageText(const UploadMessage &m)
{
    switch (m.kind) {
    case UploadMessage::locking: return QStringLiteral("Media Pool wird gesperrt …");
    case UploadMessage::transferring: return QStringLiteral("Übertrage Bild …");
    // Both values go into one arg() call, which substitutes in a single pass: a still named "%2"
    // keeps its name instead of having the slot number put into it.
    case UploadMessage::stored:
        // The operator counts slots from 1.
        return QStringLiteral("Bild „%1“ ist im Media Pool (Platz %2)").arg(m.name, QString::number(m.slot + 1));
    case UploadMessage::rejected:
        return QStringLiteral("Mischer hat die Übertragung abgelehnt (Fehler %1)").arg(m.error);
    case UploadMessage::poolLocked:
        return QStringLiteral("Media Pool ist gesperrt – evtl. lädt gerade die ATEM Software Control");
    case UploadMessage::noAnswer: return QStringLiteral("Mischer antwortet nicht mehr – Bild nicht übertragen");
    case UploadMessage::interrupted: return QStringLiteral("Verbindung unterbrochen – Bild nicht übertragen");
    }
    // Reached only by a value outside the enum; the result is then a null string.
    return {};
}

QString linkFailureText(LinkFailure failure)
{
    switch (failure) {
    case LinkFailure::noFreeConnection: return QStringLiteral("Mischer hat keine freie Verbindung mehr");
    }
    return {};
}
