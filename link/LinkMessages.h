#pragma once

// The operator's sentences for what the link reports. The core and the shell hand on
// typed values; the German wording of all of them lives in LinkMessages.cpp, so a
// change of wording touches one file. Log lines are not in here: they are for us.

#include <QString>

// A message of a still transfer, with the few values its sentence names.
struct UploadMessage
{
    enum Kind {
        locking,      // the pool lock has been asked for
        transferring, // the pool is locked, the picture is on its way
        stored,       // the switcher has the still: name, slot
        rejected,     // the switcher ended the transfer: error
        poolLocked,   // no lock in time: someone else holds the pool
        noAnswer,     // the switcher went quiet during the transfer
        interrupted,  // the session was replaced during the transfer
    };
    Kind kind = locking;
    QString name;  // stored: the still's name
    int slot = 0;  // stored: the pool slot, from 0
    int error = 0; // rejected: the switcher's error code

    static UploadMessage storedAs(const QString &name, int slot) { return {stored, name, slot, 0}; }
    static UploadMessage rejectedWith(int error) { return {rejected, {}, 0, error}; }
    friend bool operator==(const UploadMessage &, const UploadMessage &) = default;
};

QString uploadMessageText(const UploadMessage &message);

// Why the switcher turned a session down.
enum class LinkFailure { noFreeConnection };

QString linkFailureText(LinkFailure failure);
