#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace SelfTest {

// Runs the headless self-test for the process arguments and ends the process.
[[noreturn]] void run(const QStringList &arguments);

// Runs the main thread's event processing until `seconds` have passed or `done` holds,
// in 0.02 s slices.
void wait(double seconds, const std::function<bool()> &done);

// One output line on standard output (flushed, so a parent process sees it at once).
void print(const QString &line);

// Discovery and scan modes (discovery/); each returns the exit status.
int runDiscovery();
int runScan();

} // namespace SelfTest
