#pragma once

// What the model suites share: a discovery that never touches the network, a model
// built on it, and (from SimProcess.h) orvella-sim.

#include "AppModel.h"
#include "BonjourBackend.h"
#include "MixerDiscovery.h"
#include "QuietBonjour.h"
#include "SimProcess.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>
#include <QTest>

#include <memory>

#include <signal.h>

inline MixerDiscovery *quietDiscovery()
{
    return new MixerDiscovery(std::make_unique<QuietBonjour>(), [](double) { return QStringList(); });
}

inline std::unique_ptr<AppModel> makeModel()
{
    return std::make_unique<AppModel>(quietDiscovery());
}
