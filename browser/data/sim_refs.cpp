/*
 * Loads the three reference lists of BrowserState from disk and puts one of them, filtered, into a
 * list view. Each list is started with one blank entry at index 0, so the real entries run from 1
 * and the loops over them start there. LoadSubcircuitReferences must run before
 * ResetSimulationFilters, which offers families only once SubcircuitsPresent is set. Profile and
 * index lines are split into the shared arrays of s.ctx.fields, so a line's fields are copied out
 * before the next line is split.
 */
#include "browser/data/sim_refs.h"

#include <QComboBox>
#include <algorithm>

#include "browser/data/browser_state.h"
#include "browser/data/errors.h"
#include "browser/data/lists.h"
#include "platform/compat/codec.h"
#include "platform/compat/numbers.h"
#include "platform/compat/paths.h"
#include "platform/compat/strings.h"
#include "platform/compat/textfile.h"
#include "platform/engines/mixsim/sfl.h"
#include "platform/forms/controls/common_controls.h"
#include "platform/forms/runtime.h"
#include "platform/ui/interaction.h"
#include "shared/helpers/files.h"

namespace oxl::browser {
namespace {

// A folder of the settings as a local path; false (after "Path: ... not available") when it cannot be used.
bool usableFolder(BrowserState& s, const QString& stored, QString& local) {
    local = compat::paths::resolvePathNoCase(compat::Trim(stored));
    QString reason;
    // An empty setting is refused by its own test, whatever path it resolves to; reason is then
    // still empty in the message.
    if (!compat::Trim(stored).isEmpty() && compat::paths::isUsableFolder(local, &reason)) return true;
    s.ctx.ui().msgBox(s.ctx.message(QStringLiteral("Path: "), QStringLiteral("991019")) +
                          compat::UCase(stored) +
                          s.ctx.message(QStringLiteral(" not available"), QStringLiteral("99961")),
                      ui::mb::Exclamation | ui::mb::SystemModal, reason);
    return false;
}

// Gives a line's fields as a list counted from 0, while FieldTexts counts from 1. The list is a
// copy, so the next split does not change it.
QStringList fields(BrowserState& s, const QString& line) {
    SplitCommand(s, line);
    const shared::FieldArrays& f = s.ctx.fields;
    return f.FieldTexts.mid(1, f.count());
}

// The non-empty lines of a subcircuit file, one at a time.
class HeaderLines {
public:
    explicit HeaderLines(compat::TextFile& file) : file_(file) {}
    // false at the end of the file (a read failure counts as the end)
    bool next(QString& line) {
        while (!file_.atEnd()) {
            if (!file_.readLine(line)) return false;
            if (!line.isEmpty()) return true;
        }
        return false;
    }

private:
    compat::TextFile& file_;
};

// Opens the record's ".SBC" file: in its family folder first, then in the subcircuit folder itself and in
// each immediate subfolder, the family following the folder where it was found.
bool openSubcircuitFile(const QString& root, SubcircuitInfo& info, compat::TextFile& file) {
    const QString name = compat::Trim(info.Name) + QStringLiteral(".SBC");
    // An empty family means the subcircuit folder itself. Folder and file are looked up without
    // regard to case, since names on disk need not be upper case.
    auto tryIn = [&](const QString& family) {
        const QString folder = family.isEmpty() ? root : compat::paths::findNoCase(root, family);
        if (folder.isEmpty()) return false;
        const QString path = compat::paths::findNoCase(folder, name);
        return !path.isEmpty() && file.open(path, compat::TextFile::Mode::Input);
    };
    const QString family = compat::Trim(info.Family);
    if (!family.isEmpty() && tryIn(family)) return true;
    // From here the record's own family no longer counts: found in the subcircuit folder itself,
    // the record keeps an empty family; found in a subfolder, it gets that folder's name. After a
    // failed search it holds the last subfolder tried, if there was one.
    info.Family.clear();
    if (tryIn(QString())) return true;
    for (const QString& sub : compat::paths::listFolders(root)) {
        info.Family = compat::UCase(sub);
        if (tryIn(sub)) return true;
    }
    return false;
}

// Checks a subcircuit file line by line and fills info from it. status is 1 until the last check
// passes, so each early return is a failure; Family, Source and Description may have changed by
// then, NodeCount not. For the name AMP, ".SUBCKT AMP 1 2 3" splits into 5 words, so 3 nodes; then
// "*Amplifier,3", the lines "*Node 1,..." to "*Node 3,..." and one more non-empty line must
// follow.
void parseSubcircuit(const QString& root, int32_t& status, SubcircuitInfo& info) {
    status = 1;
    info.Source = QStringLiteral("library");
    compat::TextFile file;
    if (!openSubcircuitFile(root, info, file)) return;
    HeaderLines lines(file);
    QString line;
    // ".SUBCKT NAME n1 ... nk": runs of blanks count as one; a blank at either end gives an empty node.
    if (!lines.next(line)) return;
    QString sub = compat::UCase(line).replace(QChar(0xB5), u'U');
    while (sub.contains(QStringLiteral("  "))) sub.replace(QStringLiteral("  "), QStringLiteral(" "));
    const QStringList words = sub.split(u' ');
    if (words.size() < 2 || compat::Trim(words[0]) != u".SUBCKT" ||
        compat::Trim(words[1]) != compat::UCase(compat::Trim(info.Name)))
        return;
    const int nodes = static_cast<int>(words.size()) - 2;
    for (int k = 2; k < words.size(); ++k)
        if (words[k].isEmpty()) return;
    // "*<description>,<k>"
    if (!lines.next(line)) return;
    // Exactly two fields are needed: a comma inside the description makes the file fail.
    QStringList f = line.split(u',');
    if (f.size() != 2) return;
    if (f[0].size() > 1) info.Description = compat::Trim(f[0].mid(1));
    // The empty count has its own test, so that it cannot pass as the 0 of a subcircuit without
    // nodes.
    if (compat::Nearest(compat::StrToNumber(f[1])) != nodes || compat::Trim(f[1]).isEmpty()) return;
    // "*Node <k>,<name>": the suite's own files may add the direction and the digital flag.
    for (int k = 1; k <= nodes; ++k) {
        if (!lines.next(line)) return;
        f = line.split(u',');
        if (f.size() < 2 || compat::Trim(f[0]) != QStringLiteral("*Node ") + QString::number(k)) return;
    }
    if (!lines.next(line)) return;  // the first element line
    info.NodeCount = nodes;
    status = 0;
}

void rebuildSubcircuits(BrowserState& s, const QString& root) {
    s.Subcircuits.assign(1, SubcircuitInfo{});
    QStringList folders{QString()};
    for (const QString& sub : compat::paths::listFolders(root)) folders << sub;
    for (const QString& folder : folders) {
        const QString dir = folder.isEmpty() ? root : compat::paths::join(root, folder);
        for (const QString& file : compat::paths::listFiles(dir, QStringLiteral("*.SBC"))) {
            SubcircuitInfo info;
            info.Kind = QStringLiteral("X");
            info.Name = compat::Trim(compat::UCase(compat::paths::fileName(file)).section(u'.', 0, 0));
            info.Family = compat::UCase(folder);
            int32_t status = 1;
            // The file is found again by name and family. The family folder is tried first, so
            // equal names in two folders each give their own entry. A file that fails a check is
            // left out.
            parseSubcircuit(root, status, info);
            if (status == 0) s.Subcircuits.push_back(info);
        }
    }
}

}  // namespace

void ParseElementProfiles(BrowserState& s, int32_t& status, const QString& path) {
    status = 0;
    s.ElementCodes.assign(1, ElementCodeInfo{});
    s.ElementCodes.reserve(301);
    const QString local = compat::paths::resolvePathNoCase(path);
    s.CurrentFile = path;
    int open = 1, number = 0;
    shared::OpenFileForInput(s.ctx, open, number, local);
    if (open != 0) {
        status = 1;
        return;
    }
    compat::TextFile* file = shared::OpenTextFile(s.ctx, number);
    QString line;
    auto fail = [&](const QString& text) {
        ShowBrowserError(s, 120, text);
        status = 1;
    };
    while (file && status == 0 && !file->atEnd()) {
        if (!file->readLine(line)) {
            shared::ShowReadError(s.ctx, local, file->errorDescription());
            status = 1;
            break;
        }
        // A line without "*" is skipped. A header's parameter lines are consumed by the inner loop
        // below, so a "*" in one of them starts no new entry.
        if (!line.contains(u'*')) continue;
        const QStringList h = fields(s, line);
        if (h.size() < 6) {
            fail(line);
            break;
        }
        ElementCodeInfo e;
        e.Code = h[0].mid(1);
        e.Description = h[1];
        e.Model = h[2];
        e.Variant = h[3];
        e.ParamLines = compat::Nearest(compat::StrToNumber(h[4]));
        e.ExtraLines = compat::Nearest(compat::StrToNumber(h[5]));
        if (s.ElementCodes.size() == s.ElementCodes.capacity())
            s.ElementCodes.reserve(s.ElementCodes.size() + 10);
        // Added before its parameter lines are checked, so the entry stays when one of them is
        // short.
        s.ElementCodes.push_back(e);
        // With ParamLines 2 and ExtraLines 1 this reads three lines: the first two need at least
        // two fields, the third is passed over unchecked. A negative ExtraLines counts as 0.
        for (int p = 0; p < e.ParamLines + std::max(0, e.ExtraLines) && status == 0; ++p) {
            if (file->atEnd()) break;
            if (!file->readLine(line)) {
                shared::ShowReadError(s.ctx, local, file->errorDescription());
                status = 1;
            } else if (p < e.ParamLines && fields(s, line).size() < 2) {
                fail(line);
            }
        }
    }
    shared::CloseFileHandle(s.ctx, 0, number, local);
    s.ElementCodes.shrink_to_fit();
}

void LoadSubcircuitReferences(BrowserState& s) {
    QString root;
    if (!usableFolder(s, s.OXSsbk, root)) return;
    // Set as soon as the folder is usable, even if no subcircuit is found later. With an unusable
    // folder, this flag and Subcircuits keep their values.
    s.SubcircuitsPresent = true;
    const QString index = compat::paths::join(root, QStringLiteral("SUBCIR.IDX"));
    s.CurrentFile = index;
    int open = 1, number = 0;
    // The index is looked up without regard to case. When none is found, the plain path is still
    // tried, so a missing index takes the same failure path into the rebuild.
    const QString found = compat::paths::findNoCase(root, QStringLiteral("SUBCIR.IDX"));
    shared::OpenFileForInput(s.ctx, open, number, found.isEmpty() ? index : found);
    if (open != 0) return rebuildSubcircuits(s, root);
    s.Subcircuits.assign(1, SubcircuitInfo{});
    compat::TextFile* file = shared::OpenTextFile(s.ctx, number);
    bool failed = false;
    QString line;
    while (file && !file->atEnd()) {
        if (!file->readLine(line)) {
            shared::ShowReadError(s.ctx, index, file->errorDescription());
            failed = true;
            break;
        }
        if (line.isEmpty()) continue;
        SplitBarList(s, line);
        const shared::FieldArrays& f = s.ctx.fields;
        // A short line is passed over and is not an error. Fields count from 1, so six of them
        // reach FieldTexts[6].
        if (f.count() < 6) continue;
        SubcircuitInfo info;
        info.Kind = f.FieldTexts[1];
        info.Name = f.FieldTexts[2];
        info.Source = f.FieldTexts[3];
        info.Description = f.FieldTexts[4];
        info.Family = f.FieldTexts[5];
        info.NodeCount = compat::Nearest(compat::StrToNumber(f.FieldTexts[6]));
        s.Subcircuits.push_back(info);
    }
    shared::CloseFileHandle(s.ctx, 0, number, index);
    // The rebuild starts the list afresh, so entries read before the fault do not appear twice. It
    // waits until the index is closed.
    if (failed) rebuildSubcircuits(s, root);
}

void BuildMixedModeRefs(BrowserState& s, const QString& folder) {
    // Emptied before the folder is checked, so an unusable folder leaves no functions of an
    // earlier one.
    s.SimFunctions.assign(1, SimFunctionInfo{});
    QString local;
    if (!usableFolder(s, folder, local)) return;
    // The "*.SFL" data files, through the engine layer's one parser: a damaged section only leaves out its
    // function. The list comes sorted by number, equal numbers in scan order.
    const std::vector<mm::SimFunctionInfo> found = mm::scanSimFunctionLibraries(local.toStdString());
    auto text = [](const std::string& t) { return compat::fromAnsi(QByteArray::fromStdString(t)); };
    for (size_t i = 1; i < found.size(); ++i) {
        // 0 is neither analog nor digital, so no filter box could show it.
        if (found[i].Number == 0) continue;
        SimFunctionInfo e;
        e.Number = found[i].Number;
        e.Text = text(found[i].Text);
        e.ItemCount = found[i].ItemCount;
        e.Items = text(found[i].Items);
        e.FileName = text(found[i].LibraryFile);
        s.SimFunctions.push_back(e);
    }
}

// The sign comes first, then blanks and digits cut to the last 7 characters: 42 gives "+", five
// blanks and "42"; 12345678 gives "+2345678". The equal width lines up the digits. 0 gets "+".
QString SimFunctionText(int32_t number) {
    // In double, so that the lowest number has an absolute value too.
    const double magnitude = number < 0 ? -static_cast<double>(number) : static_cast<double>(number);
    const QString digits = QStringLiteral("       ") + compat::Str(magnitude);
    return QString(number < 0 ? u'-' : u'+') + digits.right(7);
}

void ResetSimulationFilters(BrowserState& s, QComboBox* families, SimulationFilters& f) {
    if (families) {
        families->clear();
        if (s.SubcircuitsPresent) {
            families->addItem(QStringLiteral("ALL"));
            const QString root = compat::paths::resolvePathNoCase(compat::Trim(s.OXSsbk));
            for (const QString& sub : compat::paths::listFolders(root)) families->addItem(compat::UCase(sub));
            families->setCurrentIndex(0);
        }
    }
    f = SimulationFilters{};
    // Read after the box is filled, so it is "ALL" or, in a box left empty, blank. Without a box
    // the same value is chosen from SubcircuitsPresent.
    f.Family =
        families ? families->currentText() : (s.SubcircuitsPresent ? QStringLiteral("ALL") : QString());
}

void FillReferenceList(BrowserState& s, forms::ListView& list, int tab, const SimulationFilters& f,
                       bool selectFirst) {
    // Leaves before the pointer is changed, so an unknown tab cannot leave the hourglass showing.
    if (tab < 0 || tab > 2) return;
    forms::ScreenPointer::set(forms::ScreenPointer::Hourglass);
    list.Clear();
    list.clearColumns();
    static const char* const columns[3][4][2] = {
        {{"Simulation Function", "5013"},
         {"Description", "99542"},
         {"FileName", "15223"},
         {nullptr, nullptr}},
        {{"Element Code", "3569"}, {"Model", "99897"}, {"Variant", "991383"}, {"Description", "99542"}},
        {{"Family", "991446"}, {"SubCircuit", "991263"}, {"Description", "99542"}, {nullptr, nullptr}}};
    for (const auto& c : columns[tab])
        if (c[0]) list.addColumn(s.ctx.message(QString::fromLatin1(c[0]), QString::fromLatin1(c[1])), 2000);
    // Sorting stays off while rows are added and their sub-items set; it is turned on once, when
    // the list is complete.
    list.setSorted(false);
    int key = 0;
    auto add = [&](const QStringList& texts) {
        forms::ListView::Item& row = list.Add(QStringLiteral("REF|%1").arg(++key), texts[0]);
        for (int i = 1; i < texts.size(); ++i) row.setSubItems(i, texts[i]);
    };
    if (tab == 0) {
        for (size_t i = 1; i < s.SimFunctions.size(); ++i) {
            const SimFunctionInfo& e = s.SimFunctions[i];
            if (!((e.Number < 0 && f.Analog != 0) || (e.Number > 0 && f.Digital != 0))) continue;
            add({SimFunctionText(e.Number), compat::Trim(e.Text), compat::Trim(e.FileName)});
        }
    } else if (tab == 1) {
        for (size_t i = 1; i < s.ElementCodes.size(); ++i) {
            const ElementCodeInfo& e = s.ElementCodes[i];
            const bool codeModel = compat::UCase(compat::Trim(e.Code)) == u"A";
            if (!((!codeModel && f.StandardCkt != 0) || (codeModel && f.CodeModel != 0))) continue;
            add({compat::Trim(e.Code), compat::Trim(e.Model), compat::Trim(e.Variant),
                 compat::Trim(e.Description)});
        }
    } else {
        for (size_t i = 1; i < s.Subcircuits.size(); ++i) {
            const SubcircuitInfo& e = s.Subcircuits[i];
            // Only the entry's family is put in upper case here, so f.Family must be so already.
            // An empty f.Family selects the entries without a family.
            if (f.Family != u"ALL" && compat::UCase(e.Family) != f.Family) continue;
            add({compat::Trim(e.Family), compat::Trim(e.Name), compat::Trim(e.Description)});
        }
    }
    list.SortKey = 0;
    list.SortAscending = true;
    list.setSorted(true);
    // Comes after the sort, so that the row selected is the one at the top; ItemAt counts from 1.
    if (selectFirst && list.ItemCount() > 0) {
        list.clearSelection();
        list.ItemAt(1)->setSelected(true);
        list.setCurrentItem(list.ItemAt(1));
    }
    forms::ScreenPointer::set(forms::ScreenPointer::Default);
}

}  // namespace oxl::browser
