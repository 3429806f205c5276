#include "wireimport/engine/importer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>
#include <cmath>
#include <cstring>
#include <memory>
#include <numbers>

#include "oxlkrn/draw.h"
#include "oxlkrn/kernel.h"
#include "platform/compat/codec.h"
#include "platform/compat/numbers.h"
#include "platform/compat/paths.h"
#include "platform/compat/safefile.h"
#include "shared/helpers/design_helpers.h"
#include "shared/helpers/lookups.h"

namespace oxl::wireimport {

namespace {

constexpr double kUnitsPerMm = 100000.0;
constexpr double kMaxCoordinate = 220000000.0;

QByteArray ansi(const QString& s) {
    return compat::toAnsi(s);
}

QString firstWord(const QString& s) {
    const QString t = s.trimmed();
    const int blank = t.indexOf(u' ');
    return blank < 0 ? t : t.left(blank);
}

// A name or text the kernel keeps, in its Windows-1252 letters.
QString kernelText(const char* text) {
    return text ? compat::fromAnsi(QByteArrayView(text)) : QString();
}

QString nameOf(int32_t object) {
    return kernelText(object ? O_GetName(object) : nullptr);
}

// Length in design units, in double and rounded once.
bool convert(double value, bool metric, double origin, int32_t& out) {
    const double v = (metric ? value : value * 25.4) * kUnitsPerMm + origin;
    if (std::fabs(v) > kMaxCoordinate) return false;
    out = static_cast<int32_t>(std::llround(v));
    return true;
}

int32_t findEntryByName(int32_t symbol, const QString& name) {
    const QByteArray wanted = ansi(name);
    KEntryRecord rec;
    for (int32_t j = 1; S_ReadEntry(symbol, j, rec) != 0; ++j)
        if (rec.attrText && wanted == rec.attrText) return j;
    return 0;
}

// Text size record r of the project (x size, y size, line width); a project without sizes gets 0.06 inch.
void textSize(int32_t r, int32_t& x, int32_t& y, int32_t& width) {
    x = y = 152400;
    width = 12700;
    const uint8_t* table = DB_TextSizeTable();
    if (!table) return;
    int32_t rec[3];
    std::memcpy(rec, table + r * 12, sizeof rec);
    if (rec[0] > 0 && rec[1] > 0) x = rec[0], y = rec[1], width = rec[2];
}

constexpr const char* kVectorFont = "Oxlen 2000 Vector Font";

// The symbol's text of the role (mask bit) as the template of a component text, or a vector text at the
// centre of the symbol's items. Component texts are symbol-local: no component origin is added.
KItemRecord textTemplate(int32_t symbol, int32_t role, int32_t sizeRecord, uint8_t category) {
    KItemRecord rec;
    const int32_t items = S_SymbolItemArray(symbol);
    const int32_t index = OA_SearchMask(items, 1, role);
    KItemRecord found;
    if (index != 0 && I_ReadItem(OA_Object(items, index), found) != 0) {
        if (found.kind == 6 || found.kind == 8) return found;
        rec.angle = found.angle;  // the default keeps the angle of the item it stands in for
    }
    rec.kind = 6;
    rec.style1 = category;
    KRect frame;
    if (S_FrameSymbolItems(symbol, 1, frame) == 0) frame = KRect{};
    rec.x = static_cast<int32_t>(std::lround(frame.x1 + (frame.x2 - frame.x1) / 2.0));
    rec.y = static_cast<int32_t>(std::lround(frame.y1 + (frame.y2 - frame.y1) / 2.0));
    textSize(sizeRecord, rec.k1, rec.k2, rec.width);
    return rec;
}

// Replaces the owner's text of the role by a vector text made from the template.
bool putText(int32_t array, const KItemRecord& t, const QString& text, int32_t role, int32_t attribute,
             int32_t category) {
    if (const int32_t old = OA_SearchMask(array, 1, role)) OA_Delete(array, old);
    const int32_t item =
        I_MakeText(t.x, t.y, t.angle, t.k1, t.k2, ansi(text).constData(), attribute, category, t.width);
    return item != 0 && OA_Add(array, item) != 0;
}

// The old text of the role in the owner's array (read and removed), if there is one.
bool takeOldText(int32_t array, int32_t index, KItemRecord& old, QByteArray& oldText) {
    if (index == 0 || I_ReadItem(OA_Object(array, index), old) == 0) return false;
    oldText = old.text ? QByteArray(old.text) : QByteArray();
    OA_Delete(array, index);
    return true;
}

// The new text from the template and the old text as the preferences ask, added to the array.
bool addText(int32_t array, const KItemRecord& tmpl, const KItemRecord* old, const TextPrefs& prefs,
             const QString& text, int32_t attribute, uint8_t category) {
    KItemRecord t = old ? *old : tmpl;
    if (old && prefs.fromSymbol) {
        t.x = tmpl.x;
        t.y = tmpl.y;
        t.angle = tmpl.angle;
    }
    if (prefs.fixedSize) {
        textSize(prefs.sizeIndex, t.k1, t.k2, t.width);
    } else {
        t.k1 = tmpl.k1;
        t.k2 = tmpl.k2;
        t.width = tmpl.width;
    }
    t.attribute = attribute;
    t.style1 = category;
    const QByteArray bytes = ansi(text);
    int32_t item = 0;
    if (prefs.font.trimmed() != QLatin1String(kVectorFont)) {
        t.kind = 8;
        t.style2 = static_cast<uint8_t>(prefs.charset);
        item = I_MakeTTFText(t, bytes.constData(), ansi(prefs.font.trimmed()).constData());
    } else {
        item = I_MakeText(t.x, t.y, t.angle, t.k1, t.k2, bytes.constData(), attribute, category, t.width);
    }
    if (item == 0) return false;
    if (t.link != 0) I_ChangeItemLink(item, t.link);
    return OA_Add(array, item) != 0;
}

// Fields 1 to 3 of a part's description: its text after the first blank, split at byte 128.
QStringList partTextFields(int32_t part) {
    KDeviceRecord dev;
    if (D_ReadDevice(part, dev) == 0 || !dev.thirdText) return {};
    const QByteArray text = QByteArray(dev.thirdText).trimmed();
    const int blank = text.indexOf(' ');
    if (blank < 0) return {};
    QStringList fields;
    for (const QByteArray& f : text.mid(blank + 1).split(char(0x80))) fields << compat::fromAnsi(f);
    return fields;
}

}  // namespace

QString ProjectNameOfPath(const QString& path) {
    // The file's own name on this system: a backslash in it is part of the name, which a caller refuses,
    // never the end of a folder to cut the name at.
    const QString name = QFileInfo(path).fileName();
    const int dot = name.indexOf(u'.');
    return dot < 0 ? name : name.left(dot);
}

int32_t PinToEntryNumber(int32_t package, const QString& pin) {
    // The pin's leading number ("1A" is pin 1, "12X" pin 12), unless a grid label and column name an entry.
    const double number = compat::StrToNumber(pin);
    const int32_t byNumber = std::fabs(number) < 2147483647.0 ? compat::Nearest(number)
                             : number < 0                     ? -2147483647
                                                              : 2147483647;
    S_SetCompLocation(0, 0, 0, 0);
    int32_t columns = 0;
    QStringList labels;
    if (!shared::ReadGridLabels(package, columns, labels)) return byNumber;
    QString digits, letters;
    for (const QChar c : pin) {
        if (c >= u'0' && c <= u'9')
            digits += c;
        else if (c >= u'A' && c <= u'Z')
            letters += c;
    }
    KRect frame;
    if (S_FrameSymbolEntries(package, -1, frame) == 0) frame = KRect{};
    KPoint pitch;
    shared::GetEntryPitch(package, frame, pitch);
    int32_t y = frame.y2;
    bool matched = false;
    for (const QString& label : labels) {
        if (label.trimmed() == letters) {
            matched = true;
            break;
        }
        y -= pitch.y;
    }
    if (!matched) return byNumber;
    const int32_t x =
        static_cast<int32_t>(std::lround((compat::StrToNumber(digits) - 1) * pitch.x + frame.x1));
    KEntryRecord rec;
    for (int32_t j = 1; S_ReadEntry(package, j, rec) != 0; ++j)
        if (rec.x == x && rec.y == y) return j;
    return byNumber;
}

// One import: the open project kept aside, the file's records built, the outcome collected.
struct Importer::Run {
    const ImportOptions& opt;
    QString file;
    ImportResult result;
    QTemporaryDir tempDir;
    QString snapshot;
    int32_t savedHier = 0, savedPage = 0;
    LineProgress progress;  // asked once per line built; false cancels

    Run(const ImportOptions& o, const QString& f, LineProgress p) : opt(o), file(f), progress(std::move(p)) {}

    // The build yields per line too, so Cancel is seen while a large design is built.
    bool cancelled(int line) {
        if (!progress || progress(line, -1, QString())) return false;
        result.status = RunCancelled;
        return true;
    }

    RunStatus fail(int32_t code, const QString& argument, int line) {
        result.status = RunFailed;
        result.error = ImportError{code, argument, file, line};
        return RunFailed;
    }
    void log(int32_t code, const QString& argument, int line) {
        result.log.push_back(ImportError{code, argument, file, line});
    }
    // An error of the board, page and positions sections: told at once, the import goes on. Without a
    // box to show it in, it goes to the log.
    void reportNow(int32_t code, const QString& argument, int line) {
        if (opt.showError)
            opt.showError(ImportError{code, argument, file, line});
        else
            log(code, argument, line);
    }
    // An import message: shown at once, the import goes on.
    void message(int32_t code, const QString& argument, int line) {
        if (opt.showMessage) opt.showMessage(ImportError{code, argument, file, line});
    }
    // The step the build is at, in the status line; a Cancel is seen at the next line built.
    void showStep(const QString& step) {
        if (progress) progress(0, -1, step);
    }
    QString text(const char* english, const char* number) const {
        const QString e = QString::fromLatin1(english);
        return opt.localise ? opt.localise(e, number) : e;
    }

    // Keeps the open project aside so that a failure brings it back whole. A new project replaces it, so the
    // kernel keeps the very database (the program still knows it as the file it came from); an appended
    // import changes it in place, so a copy is written aside.
    bool keptInKernel = false;
    void keepAside() {
        if (DB_DataBase() == 0) return;
        savedHier = DB_CurHier();
        savedPage = DB_CurPage();
        if (!opt.append) {
            keptInKernel = K_KeepDataBase() != 0;
            if (keptInKernel) return;
        }
        const QString folder = opt.snapshotFolder.isEmpty() ? tempDir.path() : opt.snapshotFolder;
        const QString path = QDir(folder).filePath(QStringLiteral("wrimp_snapshot.tmp"));
        if (DB_SaveDataBase(QFile::encodeName(path).constData()) != 0) snapshot = path;
    }
    void restore() {
        if ((keptInKernel && K_BringBackDataBase() != 0) ||
            (!snapshot.isEmpty() && DB_LoadDataBase(QFile::encodeName(snapshot).constData()) != 0)) {
            DB_SetCurHier(savedHier);
            DB_SetCurPage(savedPage);
            result.restored = true;
        } else {
            // Nothing was open: an empty project with the user's settings.
            std::string circuit = "MAINHIER", page = "MAINPAGE";
            if (DB_CreateDataBase("Untitled", circuit, page) != 0 && opt.putSettings) opt.putSettings();
        }
        if (!snapshot.isEmpty()) QFile::remove(snapshot);
    }
    void finish() {
        if (result.status != RunDone) {
            restore();
            return;
        }
        if (keptInKernel) K_DropKeptDataBase();
        if (!snapshot.isEmpty()) QFile::remove(snapshot);
        // The design now differs from every file: the program asks to save it before it is cleared.
        const int32_t changed = 1;
        if (uint8_t* t = E_SysTable(18)) E_MemCopy(t, &changed, 4);
    }

    RunStatus newProject(const QString& name) {
        const QString project = name.trimmed().isEmpty() ? QStringLiteral("Untitled") : name.trimmed();
        result.project = project;
        DB_DiscardDataBase();
        std::string circuit = "MAINHIER", page = "MAINPAGE";
        if (DB_CreateDataBase(ansi(project).constData(), circuit, page) == 0)
            return fail(ErrCreateDatabase, project, 0);
        const int32_t hier = OM_FindName(DB_HierarchyMap(), "MAINHIER");
        if (hier == 0 || DB_SetCurHier(hier) == 0) return fail(ErrCreateDatabase, project, 0);
        const int32_t pageId = OM_FindName(DB_PageMap(), "MAINPAGE");
        if (pageId == 0 || DB_SetCurPage(pageId) == 0) return fail(ErrCreateDatabase, project, 0);
        MakeHeap(1, 0);
        MakeHeap(2, 0);
        MakeHeap(3, 0);
        // The new project carries the user's settings from the start, so its texts take the user's sizes;
        // an appended project keeps its own.
        if (opt.putSettings) opt.putSettings();
        return RunDone;
    }

    // A part from the project library, else from the part libraries (loaded under -1, then its own id).
    int32_t loadPart(const QString& name) {
        int32_t status = 1, id = 0;
        shared::FindDeviceByName(status, id, name);
        if (status == 0) return id;
        int32_t lib = 0, entry = 0;
        if (!opt.openLibrary || !opt.openLibrary(0, name, opt.libraries, lib, entry)) return 0;
        if (D_Device(-1) != 0) OM_Delete(DB_DeviceMap(), -1);
        const int32_t got = D_LoadDevice(-1, entry);
        E_CloseLibrary(lib);
        if (got == 0) return 0;
        const int32_t own = OM_ChangeId(DB_DeviceMap(), got, 0);
        if (own == 0) {
            OM_Delete(DB_DeviceMap(), got);
            return 0;
        }
        O_Rename(D_Device(own), ansi(name.trimmed()).constData());
        return own;
    }
    // kind 0 schematic symbol (temporary id -2), 1 package (-1).
    int32_t loadSymbol(int32_t kind, const QString& name) {
        int32_t status = 1, id = 0;
        shared::FindSymbolByName(status, kind, id, name);
        if (status == 0) return id;
        int32_t lib = 0, entry = 0;
        if (!opt.openLibrary || !opt.openLibrary(kind == 0 ? 1 : 2, name, opt.libraries, lib, entry))
            return 0;
        const int32_t temp = kind == 0 ? -2 : -1;
        if (S_Symbol(temp) != 0) OM_Delete(DB_SymbMap(), temp);
        const int32_t got = S_LoadSymbol(temp, entry);
        E_CloseLibrary(lib);
        if (got == 0) return 0;
        const int32_t own = OM_ChangeId(DB_SymbMap(), got, 0);
        if (own == 0) {
            OM_Delete(DB_SymbMap(), got);
            return 0;
        }
        O_Rename(S_Symbol(own), ansi(name.trimmed()).constData());
        return own;
    }

    struct Resolved {
        QString reference, name;
        bool packageOnly = false;
        int32_t part = 0, package = 0;
        int line = 0;
    };

    // Every reference is resolved (and loaded) before the listing of the unresolved ones is made.
    RunStatus resolve(std::vector<Resolved>& comps) {
        showStep(text("Collecting Component References", "3015"));
        QStringList missing;
        for (Resolved& c : comps) {
            QString problem;
            if (c.packageOnly) {
                c.package = loadSymbol(1, c.name);
                if (c.package == 0) problem = text("Symbol/Package not found: ", "3038 ") + c.name;
            } else {
                c.part = loadPart(c.name);
                KDeviceRecord dev;
                bool ok = c.part != 0 && D_ReadDevice(c.part, dev) != 0;
                if (ok) {
                    c.package = loadSymbol(1, firstWord(kernelText(dev.thirdText)));
                    ok = c.package != 0;
                    for (int32_t g = 1; ok && g <= dev.groupCount; ++g) {
                        KGroupRecord grp;
                        ok = D_ReadGroup(c.part, g, grp) != 0 && loadSymbol(0, kernelText(grp.name2)) != 0;
                    }
                }
                if (!ok) problem = text("Part not found: ", "3018 ") + c.name;
            }
            if (!problem.isEmpty())
                missing << c.reference.leftJustified(15) + u'\t' + problem +
                               QStringLiteral(" (line %1)").arg(c.line);
        }
        if (D_Device(-1) != 0) OM_Delete(DB_DeviceMap(), -1);
        for (int32_t t : {-1, -2})
            if (S_Symbol(t) != 0) OM_Delete(DB_SymbMap(), t);
        if (missing.isEmpty()) return RunDone;
        result.unresolved = missing;
        return fail(ErrUnresolved, missing.join(QStringLiteral("\r\n")),
                    comps.empty() ? 0 : comps.front().line);
    }

    int32_t boardOriginX = 0, boardOriginY = 0;
    void readBoardOrigin() {
        KRect frame;
        if (T_Trace(-1) != 0 && T_FrameTraceLines(-1, -1, frame) != 0) {
            boardOriginX = frame.x1;
            boardOriginY = frame.y1;
        } else {
            boardOriginX = boardOriginY = 0;
        }
    }

    // A schematic gate of group g, named "<component>/<g>" and linked to the layout component.
    // A gate made for a pin of a node line (byNode) tells a missing group or symbol as an import message.
    int32_t createGate(int32_t lay, const QString& name, int32_t part, int32_t g, int line,
                       bool byNode = false) {
        KGroupRecord grp;
        if (D_ReadGroup(part, g, grp) == 0) {
            if (byNode)
                fail(MsgReadGroup,
                     nameOf(D_Device(part)) + u'/' + (g < 0 ? QString() : QStringLiteral(" ")) +
                         QString::number(g),
                     line);
            else
                fail(ErrGroupRead, nameOf(D_Device(part)), line);
            return 0;
        }
        const int32_t symbol = loadSymbol(0, kernelText(grp.name2));
        if (symbol == 0) {
            fail(byNode ? MsgSymbolPackage : ErrSymbolLoad, kernelText(grp.name2), line);
            return 0;
        }
        const int32_t sch = C_CreateComponent(0, ansi(name).constData(), 1, part, symbol, 1, 0, 0, 0);
        if (sch == 0) {
            fail(MsgCreateComponent, name, line);
            return 0;
        }
        O_Rename(C_Component(sch), ansi(name + u'/' + QString::number(g)).constData());
        C_ChangeCompPackInfo(sch, lay, g);
        placeComponentTexts(sch, lay, name, part, g, symbol, grp, line);
        if (linkGate(lay, sch) == 0) {
            // The part text of the gate: the part name's first word, "," and the group name.
            const QString partText =
                firstWord(nameOf(D_Device(part))) + u',' + kernelText(grp.name1).trimmed();
            message(MsgCreateGate, firstWord(partText) + u'/' + name, line);
        }
        return sch;
    }

    // Links a new gate to its layout component: into the first empty slot of its gates, else after them; the
    // slot, 0 when the component takes none. An empty slot stands where a gate was taken off the component.
    static int32_t linkGate(int32_t lay, int32_t sch) {
        KLayoutCompRecord rec;
        const int32_t count = L_ReadComponent(lay, rec) != 0 ? rec.gateSlots : 0;
        for (int32_t i = 1; i <= count; ++i)
            if (L_GetSchCompId(lay, i) == 0 && L_ChangeSchCompId(lay, i, sch) != 0) return i;
        return L_AddSchCompId(lay, sch);
    }

    // The gate's texts as the packaging preferences ask: name, description, group name and one per pin.
    void placeComponentTexts(int32_t sch, int32_t lay, const QString& name, int32_t part, int32_t g,
                             int32_t symbol, const KGroupRecord& grp, int line) {
        const PackagingOptions& p = opt.packaging;
        const int32_t array = C_CompTextArray(sch);
        KItemRecord old;
        QByteArray oldText;
        // Component name.
        bool hadOld = takeOldText(array, OA_SearchMask(array, 1, 2), old, oldText);
        KItemRecord tmpl = textTemplate(symbol, 2, 1, 33);
        if (p.name.on && !addText(array, tmpl, hadOld ? &old : nullptr, p.name, name, 130, 33))
            message(MsgCreateComponent, name, line);
        // Description and group name.
        hadOld = takeOldText(array, OA_SearchMask(array, 1, 4), old, oldText);
        tmpl = textTemplate(symbol, 4, 1, 34);
        const QString group = kernelText(grp.name1).trimmed();
        if (p.description.on) {
            QStringList parts;
            if (p.partName) parts << nameOf(D_Device(part)).trimmed();
            if (p.field1 || p.field2 || p.field3) {
                const QStringList fields = partTextFields(part);
                const bool use[3] = {p.field1, p.field2, p.field3};
                for (int i = 0; i < 3; ++i)
                    if (use[i] && i < fields.size() && !fields[i].isEmpty()) parts << fields[i];
            }
            if (p.groupName && !group.isEmpty()) parts << group;
            const QString text = parts.join(u',');
            if (!text.isEmpty()) addText(array, tmpl, hadOld ? &old : nullptr, p.description, text, 132, 34);
            if (p.separateGroup) {
                KItemRecord groupOld;
                QByteArray groupText;
                const bool hadGroup = takeOldText(array, OA_SearchMask(array, 1, 8), groupOld, groupText);
                KItemRecord at = tmpl;
                if (!hadGroup) {
                    // After the description, along its angle.
                    int32_t extent[2] = {0, 0};
                    G_GetTextSize(tmpl.k1, tmpl.k2, static_cast<int32_t>(text.size()) + 1, extent);
                    const KPoint size{extent[0], extent[1]};
                    const double a = tmpl.angle / 1000.0 * std::numbers::pi / 180.0;
                    at.x = static_cast<int32_t>(std::lround(tmpl.x + size.x * std::cos(a)));
                    at.y = static_cast<int32_t>(std::lround(tmpl.y + size.x * std::sin(a)));
                }
                TextPrefs keep = p.description;
                keep.fixedSize = false;
                addText(array, hadGroup ? groupOld : at, hadGroup ? &groupOld : nullptr, keep, group, 136,
                        35);
            }
        }
        // Pin texts.
        const int32_t pins = D_GroupPinArray(part, g);
        KItemRecord pinTmpl;
        pinTmpl.kind = 6;
        textSize(1, pinTmpl.k1, pinTmpl.k2, pinTmpl.width);
        const QString partName = nameOf(D_Device(part)).trimmed();
        const QString partText = firstWord(partName) + u',' + kernelText(grp.name1).trimmed();
        for (int32_t k = 1; k <= grp.pinCount; ++k) {
            KPinRecord pin;
            if (D_ReadPin(pins, k, pin) == 0) {
                message(MsgReadPin, partName + u'/' + partText + u'/' + QString::number(k), line);
                continue;
            }
            const QString pinName = kernelText(pin.name);
            const int32_t entry = findEntryByName(symbol, pinName);
            KEntryRecord e;
            if (entry == 0 || S_ReadEntry(symbol, entry, e) == 0) {
                message(MsgFindEntry, nameOf(S_Symbol(symbol)).trimmed() + u'/' + pinName.trimmed(), line);
                continue;
            }
            pinTmpl.x = e.x + e.attrX;
            pinTmpl.y = e.y + e.attrY;
            pinTmpl.angle = e.attrAngle;
            pinTmpl.link = entry;
            const bool hadPin = takeOldText(array, IA_SearchMaskLink(array, 1, 16, entry), old, oldText);
            if (hadPin) old.link = entry;
            if (!p.pinUseOptions) {
                if ((e.status & 2) == 0) continue;
                TextPrefs plain;
                addText(array, pinTmpl, nullptr, plain, QString::number(pin.number), 144, 38);
                continue;
            }
            if (!p.pin.on) continue;
            const QString byEntry = shared::EntryPinName(1, lay, pin.number);
            const QString text = p.pinContent == 1   ? pinName.trimmed()
                                 : p.pinContent == 2 ? byEntry + u' ' + pinName.trimmed()
                                                     : byEntry;
            addText(array, pinTmpl, hadPin ? &old : nullptr, p.pin, text, 144, 38);
        }
    }

    RunStatus createComponents(const std::vector<Resolved>& comps) {
        showStep(text("Creating Components", "3017"));
        readBoardOrigin();
        for (const Resolved& c : comps) {
            if (cancelled(c.line)) return RunCancelled;
            const QString name = firstWord(c.reference);
            int32_t status = 1, existing = 0;
            shared::FindComponentByName(status, 1, existing, name);
            if (status == 0) continue;  // the design has it already
            const int32_t lay = L_CreateComponent(0, ansi(name).constData(), 1, c.part, c.package, 1,
                                                  boardOriginX, boardOriginY, 0);
            if (lay == 0) return fail(MsgCreateComponent, name, c.line);
            if (!putText(L_CompTextArray(lay), textTemplate(c.package, 2, 17, 96), name, 2, 2, 96)) {
                OM_Delete(DB_LayCompMap(), lay);
                return fail(MsgCreateComponent, name, c.line);
            }
            if (c.part == 0) continue;
            KDeviceRecord dev;
            if (D_ReadDevice(c.part, dev) == 0) return fail(ErrPartLoad, c.name, c.line);
            for (int32_t g = 1; g <= dev.groupCount; ++g)
                if (createGate(lay, name, c.part, g, c.line) == 0) return RunFailed;
        }
        return RunDone;
    }

    RunStatus components(const std::vector<WrlComponent>& list) {
        std::vector<Resolved> comps;
        for (const WrlComponent& c : list)
            comps.push_back({c.reference, c.name, c.packageOnly, 0, 0, c.line});
        if (resolve(comps) != RunDone) return RunFailed;
        return createComponents(comps);
    }

    RunStatus board(const WrlOutline& o, int line) {
        int32_t width = 5, gap = 12, w = 0, g = 0;
        if (o.hasWidth && convert(o.width, o.metric, 0, w) && convert(o.gap, o.metric, 0, g))
            width = w, gap = g;
        std::vector<int32_t> points;
        for (const WrlPoint& p : o.corners) {
            int32_t x = 0, y = 0;
            if (!convert(p.x, o.metric, 0, x) || !convert(p.y, o.metric, 0, y)) {
                reportNow(ErrCoordinates, QStringLiteral("%1,%2").arg(p.x).arg(p.y), p.line);
                continue;
            }
            if (points.empty() && T_CreateTrace(-1, 2, 0) == 0) return fail(ErrBoardOutline, {}, p.line);
            const int32_t bp = T_CreateBendPoint(0, 1, x, y);
            const int32_t rec = bp ? T_InsertRecord(-1, -1, 5, bp, 0, width) : 0;
            if (rec == 0) return fail(ErrBoardOutline, {}, p.line);
            T_ChangeRecordGap(-1, rec, gap);
            points.push_back(bp);
        }
        if (points.size() < 3) {
            for (int32_t bp : points) OM_Delete(DB_BendPointMap(), bp);
            if (T_Trace(-1) != 0) OM_Delete(DB_TraceMap(), -1);
            reportNow(ErrBoardCorners, text("Less than 3 corners", "3030"), line);
            return RunDone;
        }
        const int32_t rec = T_InsertRecord(-1, -1, 5, points.front(), 0, width);
        if (rec == 0) return fail(ErrBoardOutline, {}, line);
        T_ChangeRecordGap(-1, rec, gap);
        return RunDone;
    }

    RunStatus page(const WrlOutline& o, int line) {
        const int32_t outline = -DB_CurPage() - 100;
        std::vector<int32_t> points;
        for (const WrlPoint& p : o.corners) {
            int32_t x = 0, y = 0;
            if (!convert(p.x, o.metric, 0, x) || !convert(p.y, o.metric, 0, y)) {
                reportNow(ErrCoordinates, QStringLiteral("%1,%2").arg(p.x).arg(p.y), p.line);
                continue;
            }
            if (points.empty() && B_CreateBranch(outline, 4, 0) == 0) return fail(ErrPageOutline, {}, p.line);
            const int32_t j = J_CreateJunction(0, 3, x, y);
            if (j == 0 || B_InsertRecord(outline, -1, 5, j) == 0) return fail(ErrPageOutline, {}, p.line);
            points.push_back(j);
        }
        if (points.size() < 3) {
            for (int32_t j : points) OM_Delete(DB_JunctMap(), j);
            if (B_Branch(outline) != 0) OM_Delete(DB_BranchMap(), outline);
            reportNow(ErrPageCorners, text("Less than 3 corners", "3030"), line);
            return RunDone;
        }
        if (B_InsertRecord(outline, -1, 5, points.front()) == 0) return fail(ErrPageOutline, {}, line);
        return RunDone;
    }

    void positions(const std::vector<WrlPosition>& list) {
        readBoardOrigin();
        for (const WrlPosition& p : list) {
            int32_t status = 1, id = 0;
            shared::FindComponentByName(status, 1, id, firstWord(p.reference));
            if (status != 0) {
                reportNow(ErrNoComponent, p.text, p.line);
                continue;
            }
            KLayoutCompRecord rec;
            L_ReadComponent(id, rec);
            int32_t x = 0, y = 0;
            if (!convert(p.x, p.metric, p.relative ? boardOriginX : 0, x) ||
                !convert(p.y, p.metric, p.relative ? boardOriginY : 0, y)) {
                reportNow(ErrCoordinates, p.text, p.line);
                continue;
            }
            if (std::fabs(p.angle) > 360) {
                reportNow(ErrRotation, p.text, p.line);
                continue;
            }
            O_ChangePosition(L_Component(id), x, y);
            L_ChangeCompDispAttr(id, G_AngleAdj(static_cast<int32_t>(std::lround(p.angle * 1000))),
                                 rec.status & 2);
        }
    }

    static bool isSupplyPin(int32_t part, int32_t number) {
        const int32_t pins = D_SupplyPinArray(part);
        KPinRecord pin;
        for (int32_t i = 1; D_ReadPin(pins, i, pin) != 0; ++i)
            if (pin.number == number) return true;
        return false;
    }

    // The net holding the entry in the given view, or 0.
    static int32_t pinNet(int32_t view, int32_t component, int32_t entry) {
        N_SetNodeView(view);
        int32_t net = 0;
        const int32_t node = N_FindCompEntry(component, entry, net);
        N_SetNodeView(0);
        return node ? net : 0;
    }

    RunStatus connect(int32_t net, int32_t lay, const KLayoutCompRecord& rec, int32_t entry,
                      const WrlNode& n) {
        int32_t sch = 0, schEntry = 0;
        if (rec.partId != 0) {
            KDeviceRecord dev;
            int32_t group = 0;
            const bool havePart = D_ReadDevice(rec.partId, dev) != 0;
            if (havePart) {
                for (int32_t g = 1; g <= dev.groupCount && group == 0; ++g) {
                    const int32_t pins = D_GroupPinArray(rec.partId, g);
                    const int32_t idx = D_SearchPinNo(pins, entry);
                    KPinRecord pin;
                    KGroupRecord grp;
                    if (idx == 0 || D_ReadPin(pins, idx, pin) == 0 || D_ReadGroup(rec.partId, g, grp) == 0)
                        continue;
                    int32_t status = 1, symbol = 0;
                    shared::FindSymbolByName(status, 0, symbol, kernelText(grp.name2));
                    if (status != 0) continue;
                    schEntry = findEntryByName(symbol, kernelText(pin.name));
                    group = g;
                }
            }
            if (group != 0) {
                KLayoutCompRecord fresh;
                L_ReadComponent(lay, fresh);
                for (int32_t i = 1; i <= fresh.gateSlots && sch == 0; ++i) {
                    KComponentRecord c;
                    const int32_t id = L_GetSchCompId(lay, i);
                    if (id != 0 && C_ReadComponent(id, c) != 0 && c.gate == group) sch = id;
                }
                if (sch == 0)
                    sch = createGate(lay, firstWord(kernelText(rec.name)), rec.partId, group, n.line, true);
                if (sch == 0) return RunFailed;
            } else if (havePart && rec.gateSlots > 0 && !isSupplyPin(rec.partId, entry)) {
                // The node stays on the layout only; the user learns which pin has no gate.
                const QString number = entry < 0 ? QString::number(entry) : u' ' + QString::number(entry);
                const ImportError m{MsgUnassignedPin,
                                    nameOf(D_Device(rec.partId)) + QStringLiteral(" Comp: ") +
                                        firstWord(kernelText(rec.name)) + u',' + number,
                                    file, n.line};
                result.log.push_back(m);
                if (opt.showMessage) opt.showMessage(m);
            }
        }
        if (N_CreateNode(net, GetFreeID(3), sch, sch ? schEntry : 0, lay, entry) == 0)
            return fail(MsgCreateNode, n.text, n.line);
        return RunDone;
    }

    RunStatus nets(const std::vector<WrlNet>& list, bool append) {
        for (const WrlNet& n : list) {
            int32_t status = 1, net = 0;
            shared::FindNetByName(status, net, n.name);
            if (status == 0) {
                if (!append) log(ErrNetExists, n.name, n.line);
            } else {
                int32_t bus = 0;
                int32_t kind = n.name.startsWith(QStringLiteral("SPL")) ? 7 : 5;
                if (n.busMember) {
                    int32_t found = 1;
                    shared::FindBusByName(found, bus, n.busName);
                    if (found != 0) {
                        bus = N_CreateBus(0, 1, ansi(n.busName).constData());
                        if (bus == 0) return fail(ErrCreateBus, n.busName, n.line);
                    } else if (N_ReadBusMember(bus, n.busIndex) != 0) {
                        return fail(ErrBusMemberExists, n.name, n.line);
                    }
                    kind = 13;
                }
                net = N_CreateNet(0, kind, ansi(n.name).constData());
                if (net == 0) return fail(ErrCreateNet, n.name, n.line);
                if (n.busMember && N_SetBusMember(bus, net, n.busIndex) < 0)
                    return fail(ErrBusMember, n.name, n.line);
            }
            for (const WrlNode& node : n.nodes) {
                if (cancelled(node.line)) return RunCancelled;
                if (addNode(net, n.name, node.reference, node.pin, node) != RunDone) return RunFailed;
            }
        }
        return RunDone;
    }

    // A wire list logs a pin it cannot connect and goes on; a netlist stops at it (fatal), and there a pin
    // given twice stops the import even within the same net. A pin that names no entry is logged by both.
    RunStatus addNode(int32_t net, const QString& netName, const QString& reference, const QString& pinText,
                      const WrlNode& n, bool fatal = false) {
        const auto refuse = [&](int32_t code, const QString& argument) {
            if (fatal) return fail(code, argument, n.line);
            log(code, argument, n.line);
            return RunDone;
        };
        int32_t status = 1, lay = 0;
        shared::FindComponentByName(status, 1, lay, firstWord(reference));
        if (status != 0) return refuse(ErrNoComponent, reference);
        KLayoutCompRecord rec;
        L_ReadComponent(lay, rec);
        const int32_t entry = std::abs(PinToEntryNumber(rec.packageId, pinText));
        const int32_t count = OA_GetCount(S_SymbolEntryArray(rec.packageId));
        // A pin that names no entry of the package ("0", or "A1" where no grid label names one) is logged
        // with its line, and the import goes on: the user learns which connection the design lacks.
        if (entry == 0) {
            log(ErrUnknownPin, n.text, n.line);
            return RunDone;
        }
        if (entry > count) return refuse(ErrPinPastPackage, n.text);
        if (const int32_t other = pinNet(1, lay, entry)) {
            const QString otherName = nameOf(N_Net(other));
            if (otherName != netName || fatal)
                return refuse(ErrPinInOtherNet, (fatal ? n.text : netName + u':' + n.text) +
                                                    text(" (also in: ", "303") + otherName + u')');
            return RunDone;
        }
        return connect(net, lay, rec, entry, n);
    }

    // Nets without nodes, collected in one pass and then deleted.
    static void deleteEmptyNets() {
        std::vector<int32_t> empty;
        int32_t pos = OM_GetFirst(DB_NetMap());
        while (const int32_t id = OM_SearchMask(DB_NetMap(), pos, 0, 0)) {
            KNetRecord rec;
            if (N_ReadNet(id, rec) != 0 && rec.nodeCount == 0) empty.push_back(id);
        }
        for (int32_t id : empty) {
            int32_t index = 0;
            if (const int32_t bus = N_FindBusMember(id, index)) N_DeleteBusMember(bus, index);
            OM_Delete(DB_NetMap(), id);
        }
    }
};

Importer::Importer(ImportOptions options) : options_(std::move(options)) {}

ImportResult Importer::buildWireList(const WireList& list, const QString& file,
                                     const LineProgress& progress) {
    Run run(options_, file, progress);
    run.keepAside();
    auto go = [&]() -> RunStatus {
        if (!options_.append) {
            if (run.newProject(list.project) != RunDone) return RunFailed;
        } else {
            run.result.project = nameOf(DB_DataBase());
        }
        const int32_t hier = DB_CurHier(), page = DB_CurPage();
        for (const WrlSection& s : list.sections) {
            RunStatus st = RunDone;
            switch (s.kind) {
                case WrlSection::Components:
                    st = run.components(s.components);
                    break;
                case WrlSection::Values:
                    break;
                case WrlSection::Board:
                    st = run.board(s.outline, s.line);
                    break;
                case WrlSection::Page:
                    st = run.page(s.outline, s.line);
                    break;
                case WrlSection::Positions:
                    run.positions(s.positions);
                    break;
                case WrlSection::Nodes:
                    st = run.nets(s.nets, options_.append);
                    break;
            }
            if (st != RunDone) return run.result.status == RunCancelled ? RunCancelled : st;
        }
        Run::deleteEmptyNets();
        // An append ends where it began.
        DB_SetCurHier(hier);
        DB_SetCurPage(page);
        return RunDone;
    };
    run.result.status = go();
    run.finish();
    return run.result;
}

ImportResult Importer::buildOrcadNet(const OrcadNetlist& netlist, const QString& file, const QString& project,
                                     const LineProgress& progress) {
    Run run(options_, file, progress);
    run.keepAside();
    auto go = [&]() -> RunStatus {
        if (run.newProject(project) != RunDone) return RunFailed;
        std::vector<Run::Resolved> comps;
        for (const NetComponent& c : netlist.components)
            comps.push_back({c.reference, c.part, false, 0, 0, c.line});
        if (run.resolve(comps) != RunDone) return RunFailed;
        if (const RunStatus st = run.createComponents(comps); st != RunDone) return st;
        for (const NetComponent& c : netlist.components) {
            for (const NetPin& p : c.pins) {
                if (run.cancelled(p.line)) return RunCancelled;
                if (p.net.startsWith(u'?')) continue;  // an unconnected pin
                int32_t status = 1, net = 0;
                shared::FindNetByName(status, net, p.net);
                if (status != 0) {
                    net = N_CreateNet(0, 5, ansi(p.net).constData());
                    if (net == 0) return run.fail(ErrCreateNet, p.net, p.line);
                }
                const WrlNode node{c.reference, p.pin, p.line, c.reference + u':' + p.pin + u' ' + p.net};
                if (run.addNode(net, p.net, c.reference, p.pin, node, true) != RunDone) return RunFailed;
            }
        }
        Run::deleteEmptyNets();
        return RunDone;
    };
    run.result.status = go();
    run.finish();
    return run.result;
}

namespace {
bool readAll(const QString& path, QByteArray& data, ImportResult& result) {
    // A FIFO or device chosen as a wire list would block or never end.
    QString why;
    int longLine = 0;
    if (!compat::ReadTextFileBounded(path, qint64(512) << 20, data, longLine, &why)) {
        result.status = RunFailed;
        // A line longer than any record is a damaged record, refused as soon as it is seen.
        if (longLine) {
            result.error = ImportError{ErrInvalidRecord, why, path, longLine};
            return false;
        }
        result.fileRead = false;
        // The argument is the system's reason; the window shows it as the title of "Can't read file: ".
        result.error = ImportError{ErrRead, why, path, 0};
        return false;
    }
    return true;
}
}  // namespace

ImportResult Importer::importWireList(const QString& path, const NameDictionary& parts,
                                      const NameDictionary& packages, const LineProgress& progress) {
    ImportResult result;
    QByteArray data;
    if (!readAll(path, data, result)) return result;
    WireList list;
    result.status = ParseWireList(data, path, parts, packages, list, result.error, progress);
    if (result.status != RunDone) return result;
    return buildWireList(list, path, progress);
}

ImportResult Importer::importOrcadNet(const QString& path, const NameDictionary& parts,
                                      const LineProgress& progress) {
    ImportResult result;
    // The file's name names the project and its file in the job folder: one that is no plain name (a folder
    // separator, a line break, a drive) is refused, with why, before anything is read or replaced.
    const QString project = ProjectNameOfPath(path);
    if (const QString why = compat::paths::plainNameRefusal(project); !why.isEmpty()) {
        result.status = RunFailed;
        result.error =
            ImportError{ErrCreateDatabase,
                        QStringLiteral("%1 - the project name is no name: %2").arg(project, why), path, 0};
        return result;
    }
    QByteArray data;
    if (!readAll(path, data, result)) return result;
    OrcadNetlist netlist;
    result.status = ParseOrcadNet(data, path, parts, netlist, result.error, progress);
    if (result.status != RunDone) return result;
    return buildOrcadNet(netlist, path, project, progress);
}

}  // namespace oxl::wireimport
