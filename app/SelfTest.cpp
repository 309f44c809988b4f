#include "SelfTest.h"
#include <cstdlib>
[[noreturn]] void SelfTest::run(const QStringList &) { std::exit(2); }
