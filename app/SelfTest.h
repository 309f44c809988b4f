#pragma once
#include <QStringList>
namespace SelfTest {
// Runs the headless self-test for the given arguments and ends the process.
[[noreturn]] void run(const QStringList &arguments);
}
