#pragma once

// The self-test's command line as a value: which mode runs and with what. Pure; the
// fuzzer and the unit test call it directly.

#include "LinkCore.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

namespace SelfTest {

struct Options
{
    enum class Mode { discover, upload, scan, switching, missingHost };
    Mode mode = Mode::missingHost;
    QString host;                                      // host= as given (the link trims and parses it)
    QString upload;                                    // upload=: the picture's path
    int player = 0;                                    // mp= (from 1) as an index from 0
    std::optional<quint16> program;                    // program=: a source id
    QMap<int, quint16> routes;                         // auxN= (N from 1): aux output from 0 -> source id
    SceneTransition transition = SceneTransition::cut; // mix=1 mixes
    std::optional<double> stay;                        // stay=: seconds to stay connected, finite
};

// Reads the process arguments (the first is the program path). Each later argument is
// key=value, a later key replacing an earlier one; the bare words "discover" and "scan"
// choose those modes, other arguments without "=" are ignored. Numbers out of range
// count as not given: mp= below 1 means 1, an aux number below 1 and a source id
// outside 0…65535 give no route.
Options parseOptions(const QStringList &arguments);

} // namespace SelfTest
