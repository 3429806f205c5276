#pragma once
// What the browser's test fixtures share: the folders and the settings file of the temporary installation
// and the kernel state the module starts on.
#include <QString>
#include <QStringList>
#include <map>

#include "platform/testkit/testkit.h"

namespace oxl::browser::test {

// Writes the settings file: the shipped template with the folders under `root`, and the given sections'
// keys replaced ("DEVLIBS" -> {"SAMPLE.PART", ...}). Failures are recorded.
void WriteBrowserSettings(const QString& root, const QString& path,
                          const std::map<QString, QStringList>& lists = {});
// A new design, the kernel strings the module reads at start-up (settings file, no kept window places, no
// forced search sequence) and the outside modules' stand-ins. Failures are recorded.
void StartBrowserDesign(const QString& settingsPath);

// The installation's folders below `root` (set by the fixture's SetUp).
class BrowserInstallTest : public testkit::PlatformTest {
protected:
    // The settings file: the shipped template with the folders in the temporary installation, and the
    // given sections' keys replaced ("DEVLIBS" -> {"SAMPLE.PART", ...}).
    void writeSettings(const std::map<QString, QStringList>& lists = {}) {
        WriteBrowserSettings(root, settingsPath(), lists);
    }
    QString settingsPath() const { return root + QStringLiteral("/OXLEN2K.INI"); }
    QString libDir() const { return root + QStringLiteral("/LIB"); }
    QString sysDir() const { return root + QStringLiteral("/SYS"); }

    QString root;
};

}  // namespace oxl::browser::test
