#pragma once
// The simulation references of an installation, copied from the shipped template into a test's folders:
// the element profile, the library subcircuits with their index and the simulation functions.
#include <QString>

namespace oxl::browser::test {

// False (with a failure recorded) when a file cannot be copied.
bool InstallSimulationReferences(const QString& sysDir, const QString& subcircuitDir, const QString& libDir);

}  // namespace oxl::browser::test
