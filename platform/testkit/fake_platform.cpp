/*
 * Serves tests as the current platform for as long as an instance lives, answering from public
 * fields a test can change and from a temporary folder. Help calls are appended to one list in
 * call order. Topmost and activation requests are noted first and then passed on to the os
 * helpers.
 */
#include "platform/testkit/fake_platform.h"

#include <QDir>

namespace oxl::testkit {

bool RecordingHelpService::showTopic(QWidget*, const QString& helpFile, int32_t context) {
    calls.push_back({QStringLiteral("topic"), helpFile, context, {}});
    return true;
}
bool RecordingHelpService::showContents(QWidget*, const QString& helpFile) {
    calls.push_back({QStringLiteral("contents"), helpFile, 0, {}});
    return true;
}
void RecordingHelpService::runMacro(QWidget*, const QString& helpFile, const QString& macro) {
    calls.push_back({QStringLiteral("macro"), helpFile, 0, macro});
}
void RecordingHelpService::quit(QWidget*, const QString& helpFile) {
    calls.push_back({QStringLiteral("quit"), helpFile, 0, {}});
}

// Becomes current as the last step, so that code asking the current platform finds folders and
// settings in place.
FakePlatform::FakePlatform() {
    const QString base = temp_.path();
    program = base + QStringLiteral("/program");
    config = base + QStringLiteral("/config");
    data = base + QStringLiteral("/data");
    for (const QString& f : {program, config, data, base + QStringLiteral("/tmp")}) QDir().mkpath(f);
    settings_ = std::make_unique<os::UserSettings>(config + QStringLiteral("/user-settings.ini"));
    previous_ = os::Platform::setCurrent(this);
}

FakePlatform::~FakePlatform() {
    // Puts the earlier platform back only while this one is still current, so one installed later
    // stays.
    if (os::Platform::hasCurrent() && &os::Platform::current() == this) os::Platform::setCurrent(previous_);
}

void FakePlatform::addPrinter(const QString& name, int dpi, int w, int h) {
    printers[name] = os::PrinterMetrics{name, dpi, dpi, w, h};
}

bool FakePlatform::fontExists(QString& face) const {
    // A match rewrites face to the listed spelling, "arial" to "Arial"; without one it stays as it
    // was.
    for (const QString& f : fonts)
        if (f.compare(face, Qt::CaseInsensitive) == 0) {
            face = f;
            return true;
        }
    return false;
}

QString FakePlatform::familyForLanguage(int languageId) const {
    // 0x0409 & 1023 is 9, so a family for that language is entered under 9.
    auto it = languageFonts.find(languageId & 1023);
    return it == languageFonts.end() ? QString() : it->second;
}

void FakePlatform::setTopmost(QWidget& window, bool on) {
    topmostCalls.emplace_back(&window, on);
    os::applyTopmost(window, on);
}

bool FakePlatform::activateWindowByTitle(const QString& title, bool restoreMinimised) {
    activations << title;
    return os::activateTopLevelByTitle(title, restoreMinimised);
}

QString FakePlatform::mimeTypeOfFormat(int format) const {
    const QString name = formats_.nameOf(format);
    return name.isEmpty() ? QString() : os::clipboardMimeType(name);
}

QStringList FakePlatform::printerNames() const {
    QStringList out;
    for (const auto& [name, m] : printers) out << name;
    return out;
}

os::PrinterMetrics FakePlatform::printerMetrics(const QString& printer) const {
    if (auto it = printers.find(printer); it != printers.end()) return it->second;
    // An empty name takes the first printer in the map's name order; an unknown name gets the
    // fixed metrics, 4800 / 600 = 8 inches wide.
    if (!printers.empty() && printer.isEmpty()) return printers.begin()->second;
    return os::PrinterMetrics{printer, 600, 600, 4800, 6600};  // a PDF printer of A4-like size
}

}  // namespace oxl::testkit
