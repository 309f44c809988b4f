#pragma once

// The simulated switcher's starting state: inputs, buses, aux outputs, media players,
// still pool and identity. Read from a JSON file or taken from the built-in default.
//
// JSON form (every member optional; a missing member keeps the default):
//   {
//     "productName": "Orvella Sim Mischer",        at most 44 bytes of UTF-8
//     "version": [2, 30],                          protocol major, minor
//     "videoMode": 7,                              0..255
//     "stillCount": 20,                            0..255
//     "inputs": [ {"id": 1, "longName": "Kamera 1", "shortName": "CAM1"}, ... ],
//     "program": 1, "preview": 2,                  source ids
//     "aux": [10010, 1, 2, 1000],                  one source per aux output
//     "mediaPlayers": [0, 1],                      one still index per media player
//     "stills": [ {"slot": 0, "name": "Logo"} ]    stills already in the pool
//   }

#include <QByteArray>
#include <QList>
#include <QSize>
#include <QString>

#include <optional>

struct SimInput
{
    quint16 id = 0;
    QString longName;  // at most 20 bytes of UTF-8 on the wire
    QString shortName; // at most 4 bytes
};

struct SimStill
{
    int slot = 0;
    QString name;
};

struct SimConfig
{
    QString productName;
    quint16 versionMajor = 2;
    quint16 versionMinor = 30;
    int videoMode = 7;
    int stillCount = 20;
    QList<SimInput> inputs;
    quint16 program = 1;
    quint16 preview = 2;
    QList<quint16> aux;      // index = aux output
    QList<int> mediaPlayers; // index = media player, value = still index
    QList<SimStill> stills;

    static SimConfig defaults();
    // Reads and checks a JSON file; on failure returns nothing and sets `error`.
    static std::optional<SimConfig> load(const QString &path, QString *error);
    static std::optional<SimConfig> fromJson(const QByteArray &json, QString *error);
    QByteArray toJson() const;

    bool hasInput(quint16 id) const;
};

// Picture size of a video mode, as clients compute it for stills.
QSize videoPixelSize(int mode);
