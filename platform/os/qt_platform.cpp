/*
 * Answers the questions of the Platform interface from Qt's screen, font, printer and locale
 * classes. Most methods ask Qt afresh at each call, so a changed screen or font set shows at the
 * next one. The font queries are free functions that the methods only pass on to, usable without a
 * QtPlatform. The single-instance lock, in contrast, is tried once and its answer kept.
 */
#include "platform/os/qt_platform.h"

#include <QDir>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPrinter>
#include <QPrinterInfo>
#include <QScreen>

namespace oxl::os {

SingleInstanceLock::SingleInstanceLock(const QString& lockFile) : lock_(lockFile) {
    // Zero means that a lock never goes stale by age; with Qt's default of 30 seconds a second
    // instance could take over the lock of one that has run longer.
    lock_.setStaleLockTime(0);
}

bool SingleInstanceLock::anotherInstanceRunning() {
    // A negative state means not asked yet. The attempt does not wait, and when it succeeds this
    // object holds the lock from then on; later calls repeat the first answer, even if the other
    // instance has ended since.
    if (state_ < 0) state_ = lock_.tryLock(0) ? 0 : 1;
    return state_ == 1;
}

// The help service gets a callback instead of a rectangle, so the work area is read when it is
// asked for, not while the platform is being built.
QtPlatform::QtPlatform(ui::Interaction& interaction)
    : interaction_(interaction),
      userSettings_(
          std::make_unique<UserSettings>(defaultConfigFolder() + QStringLiteral("/user-settings.ini"))),
      help_(std::make_unique<HtmlHelpService>([this] { return workAreaPixels(); })) {}

QtPlatform::~QtPlatform() = default;

QRect QtPlatform::workAreaPixels() const {
    QScreen* screen = QGuiApplication::primaryScreen();
    // Without a primary screen, a size of 1024 by 768 stands in, the same as in screenPixels.
    return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

QSize QtPlatform::screenPixels() const {
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->size() : QSize(1024, 768);
}

int QtPlatform::languageId() const {
    return languageIdOf(QLocale::system());
}
int QtPlatform::userLocaleCharset() const {
    return charsetOf(QLocale::system());
}

QString QtPlatform::systemUiFontFamily() const {
    return QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
}

bool fontDatabaseHas(QString& face) {
    const QStringList families = QFontDatabase::families();
    for (const QString& f : families)
        if (f.compare(face, Qt::CaseInsensitive) == 0) {
            // The caller's text takes the database's spelling, "arial" becoming "Arial"; without a
            // match it stays as it was.
            face = f;
            return true;
        }
    return false;
}

QStringList fontDatabaseScalableFamilies() {
    QStringList out;
    for (const QString& f : QFontDatabase::families())
        if (!QFontDatabase::isPrivateFamily(f) && QFontDatabase::isSmoothlyScalable(f)) out << f;
    return out;
}

QString fontDatabaseFamilyForLanguage(int languageId) {
    QFontDatabase::WritingSystem ws = QFontDatabase::Latin;
    // The low ten bits hold the language and the bits above them the sub-language: 0x0804 gives 4
    // and 2, hence simplified Chinese, and 0x0404 gives 4 and 1, hence traditional. A language
    // without a case keeps Latin.
    switch (languageId & 1023) {
        case 4:  // Chinese: sub-languages 2 (PRC) and 4 (Singapore) write simplified characters
            ws = (languageId >> 10) == 2 || (languageId >> 10) == 4 ? QFontDatabase::SimplifiedChinese
                                                                    : QFontDatabase::TraditionalChinese;
            break;
        case 17:
            ws = QFontDatabase::Japanese;
            break;
        case 18:
            ws = QFontDatabase::Korean;
            break;
        case 8:
            ws = QFontDatabase::Greek;
            break;
        case 13:
            ws = QFontDatabase::Hebrew;
            break;
        case 1:
            ws = QFontDatabase::Arabic;
            break;
        case 30:
            ws = QFontDatabase::Thai;
            break;
        // Bulgarian (0x0402), Russian (0x0419) and Ukrainian (0x0422).
        case 2:
        case 25:
        case 34:
            ws = QFontDatabase::Cyrillic;
            break;
        default:
            break;
    }
    // An empty list gives an empty string here, not an access out of range.
    return QFontDatabase::families(ws).value(0);
}

QString QtPlatform::familyForLanguage(int languageId) const {
    return fontDatabaseFamilyForLanguage(languageId);
}

bool QtPlatform::fontExists(QString& face) const {
    return fontDatabaseHas(face);
}
QStringList QtPlatform::scalableFontFamilies() const {
    return fontDatabaseScalableFamilies();
}

QString QtPlatform::mimeTypeOfFormat(int format) const {
    const QString name = formats_.nameOf(format);
    // An unregistered number gives an empty string rather than the bare prefix of the type.
    return name.isEmpty() ? QString() : clipboardMimeType(name);
}

QStringList QtPlatform::printerNames() const {
    return QPrinterInfo::availablePrinterNames();
}

PrinterMetrics QtPlatform::printerMetrics(const QString& printer) const {
    PrinterMetrics m;
    m.name = printer;
    QPrinter p(QPrinter::HighResolution);
    // With an empty name the default printer stays selected.
    if (!printer.isEmpty()) p.setPrinterName(printer);
    m.dpiX = p.logicalDpiX();
    m.dpiY = p.logicalDpiY();
    // Taken at the printer's own resolution, so the result is in dots: 7.5 printable inches at 600
    // dpi make 4500.
    const QRect r = p.pageLayout().paintRectPixels(p.resolution());
    m.printableWidthDots = r.width();
    m.printableHeightDots = r.height();
    return m;
}

QString QtPlatform::tempFolder() const {
    return QDir::tempPath() + QLatin1Char('/');
}

}  // namespace oxl::os
