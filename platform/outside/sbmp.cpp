/*
 * Converts SPICE library text into sub-circuit files, lists the models of a model file, and puts a
 * dialog on top of each job. Text goes from readText through parseSpiceLibrary into blocks, some
 * of which carry a refusal; writeSubcircuits turns the others into files by way of sbcText and
 * then rewrites the index once for those that reached the disk. The dialogs load, show and pass
 * on, and leave parsing and writing to the free functions. The C-style calls near the end share
 * one static state with the system folder and guarded pointers to the open dialogs.
 */
#include "platform/outside/sbmp.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "platform/compat/codec.h"
#include "platform/compat/paths.h"
#include "platform/compat/safefile.h"
#include "platform/os/platform.h"
#include "platform/shr/settings.h"
#include "platform/ui/interaction.h"

namespace oxl::sbmp {
namespace {

// What the library keeps between its calls: the system folder and its two modeless dialogs.
struct AdapterState {
    QString systemFolder;
    // Both dialogs delete themselves on close. A QPointer turns null at that moment, which is how
    // the load calls know that they must build a new one.
    QPointer<SubcircuitAdapterDialog> subcircuits;
    QPointer<ModelAdapterDialog> models;
};

AdapterState& state() {
    static AdapterState s;  // oxl-globals: allowed (the library's own state, as its C-style calls need)
    return s;
}

const QString IndexName = QStringLiteral("SUBCIR.IDX");
// Model libraries are text; no real one comes near this.
constexpr qint64 kMaxLibraryBytes = qint64(256) << 20;

// Lines with "+" continuation lines joined to the line before (first character after leading blanks).
QStringList joinedLines(const QString& text) {
    QStringList out;
    for (QString line : text.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")))) {
        const QString trimmed = line.trimmed();
        // ".SUBCKT AMP 1 2" followed by "+ 3" becomes ".SUBCKT AMP 1 2 3". A "+" line with nothing
        // before it has no line to join and stays as a line of its own.
        if (trimmed.startsWith(u'+') && !out.isEmpty())
            out.last() += u' ' + trimmed.mid(1).trimmed();
        else
            out << line;
    }
    return out;
}

// The word must end at a blank or at the end of the line, so ".ends AMP" matches ".ENDS" while
// ".ENDSX" does not. The size test comes first because t[word.size()] would otherwise read past
// the end.
bool startsWithWord(const QString& line, QStringView word) {
    const QString t = line.trimmed();
    return t.startsWith(word, Qt::CaseInsensitive) && (t.size() == word.size() || t[word.size()].isSpace());
}

// A failed read and an empty file both give an empty text, so the dialogs look at the error string
// to tell them apart.
QString readText(const QString& path, QString* error) {
    // A FIFO or a device picked or stored as a library would block or never end.
    QByteArray bytes;
    if (!compat::ReadFileBounded(path, kMaxLibraryBytes, bytes, error)) return {};
    return compat::fromAnsi(bytes);
}

// One fixed temporary name per target: a killed writer leaves the old file whole and one file that the
// next write replaces.
bool writeAtomically(const QString& path, const QString& text, QString* error) {
    return compat::WriteFileSafely(path, compat::toAnsi(text), error);
}

// The fields of an index line split at "|", a field in double quotes holding "|".
QStringList barFields(const QString& line) {
    QStringList fields;
    qsizetype p = 0;
    const qsizetype n = line.size();
    while (true) {
        // A quote counts only at the start of a field: X|"A|B"|library gives X, A|B and library.
        // The quotes themselves are dropped.
        if (p < n - 1 && line[p] == u'"') {
            const qsizetype close = line.indexOf(u'"', p + 1);
            if (close > 0) {
                fields << line.mid(p + 1, close - p - 1);
                // Steps over the closing quote and the bar after it.
                p = close + 2;
                if (p > n) return fields;
                if (p == n) return fields;
                continue;
            }
            fields << line.mid(p);  // no closing quote: the rest
            return fields;
        }
        const qsizetype bar = line.indexOf(u'|', p);
        if (bar < 0) {
            fields << line.mid(p);
            return fields;
        }
        fields << line.mid(p, bar - p);
        p = bar + 1;
        // A bar at the very end still opens a field, so "A|" gives "A" and an empty one.
        if (p >= n) {
            fields << QString();
            return fields;
        }
    }
}

// Names the writer builds file names from: a control character would make a name that reads as another
// one (or none) in listings and in the index's lines.
bool hasControlCharacter(const QString& name) {
    for (QChar c : name)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F) return true;
    return false;
}

// A link planted in the sub-circuit folder would make the writer replace a file elsewhere.
bool isLink(const QString& path) {
    return QFileInfo(path).isSymLink();
}

// Inner quotes are removed before the field is quoted, because barFields ends a quoted field at
// the next quote it meets.
QString indexField(const QString& text) {
    return text.contains(u'|') ? u'"' + QString(text).remove(u'"') + u'"' : text;
}

}  // namespace

// One pass over the joined lines, with "open" pointing at the block being filled, or null between
// blocks. Problems do not stop the pass: they are noted in the block's refusal, so that the dialog
// can list the block with its reason and the writer can skip it.
std::vector<SubcktBlock> parseSpiceLibrary(const QString& text) {
    std::vector<SubcktBlock> blocks;
    SubcktBlock* open = nullptr;
    const QStringList lines = joinedLines(text);
    for (const QString& line : lines) {
        if (startsWithWord(line, u".SUBCKT")) {
            blocks.emplace_back();
            // Growing the vector may move its blocks, so the pointer is taken afresh after each
            // emplace_back and no older one is used again.
            open = &blocks.back();
            open->header = line.trimmed();
            const QStringList words =
                open->header.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
            open->name = words.value(1);
            // Word 0 is .SUBCKT and word 1 the name; nodes run from word 2 up to the first
            // parameter. ".SUBCKT AMP IN OUT GAIN=10" gives the nodes IN and OUT and a refusal for
            // GAIN=10.
            for (int i = 2; i < words.size(); ++i) {
                if (words[i].contains(u'=') || words[i].startsWith(u"PARAMS:", Qt::CaseInsensitive)) {
                    open->refusal =
                        QStringLiteral("parameters (PARAMS:) are not supported by sub-circuit files");
                    break;
                }
                open->nodes << words[i];
            }
            // The name is checked after the parameters, so a bad name replaces a parameter
            // refusal. It has to serve as a file name, as an index field between bars and in
            // comma-separated text, hence the characters ruled out here.
            if (open->name.isEmpty())
                open->refusal = QStringLiteral("the .SUBCKT line has no name");
            else if (!compat::paths::isSafeComponent(open->name) || open->name.contains(u'|') ||
                     open->name.contains(u',') || hasControlCharacter(open->name))
                open->refusal = QStringLiteral("the name cannot be a file name");
            continue;
        }
        // Lines outside a block, such as a library's opening comments or loose .MODEL statements,
        // are dropped.
        if (!open) continue;
        if (startsWithWord(line, u".ENDS")) {
            open = nullptr;
            continue;
        }
        const QString t = line.trimmed();
        // A bare "*" leaves the description empty, so the next comment line gets its turn. The
        // line that supplies the description also stays in the body.
        if (open->description.isEmpty() && t.startsWith(u'*')) open->description = t.mid(1).trimmed();
        open->body << line;
    }
    // The text ended inside a block. An earlier refusal is kept, since it names the first reason
    // found.
    if (open && open->refusal.isEmpty()) open->refusal = QStringLiteral("the block has no .ENDS");
    return blocks;
}

// A block "amp" with nodes in and out and the description "Dual, fast" gives "*Dual; fast, 2",
// "*Node 1,IN", "*Node 2,OUT", then the body as it stands and ".ENDS AMP". Nodes are numbered from
// 1.
QString sbcText(const SubcktBlock& block) {
    const QString crlf = QStringLiteral("\r\n");
    const QString name = block.name.toUpper();
    QString description = block.description;
    description.replace(u',', u';');
    QString out = block.header.toUpper() + crlf;
    out += u'*' + description + QStringLiteral(", ") + QString::number(block.nodes.size()) + crlf;
    for (int k = 0; k < block.nodes.size(); ++k)
        out += QStringLiteral("*Node %1,%2").arg(k + 1).arg(block.nodes[k].toUpper()) + crlf;
    for (const QString& line : block.body) out += line + crlf;
    out += QStringLiteral(".ENDS ") + name + crlf;
    return out;
}

QString indexRecord(const QString& name, const QString& description, const QString& family, int nodeCount) {
    // The blank before a count that is not negative takes the place of the minus sign: 3 gives "
    // 3" and -1 gives "-1".
    const QString count = nodeCount < 0 ? QString::number(nodeCount) : u' ' + QString::number(nodeCount);
    return QStringLiteral("X|") + indexField(name) + QStringLiteral("|library|") + indexField(description) +
           u'|' + indexField(family) + u'|' + count;
}

// Works in a fixed order: check the family, make the folder, write the files, then the index. An
// error before the file loop means that nothing was written; an index error comes after it, so
// "written" may then be filled as well. One block's failure goes to "refused" and does not hold up
// the rest.
WriteResult writeSubcircuits(const QString& sbkFolder, const QString& family,
                             const std::vector<SubcktBlock>& blocks) {
    WriteResult result;
    const QString fam = family.trimmed();
    // An empty family is allowed and means the sub-circuit folder itself.
    if (!fam.isEmpty() &&
        (!compat::paths::isSafeComponent(fam) || fam.contains(u'|') || hasControlCharacter(fam))) {
        result.error = QStringLiteral("The family \"%1\" cannot be a folder name").arg(fam);
        return result;
    }
    QString folder = sbkFolder;
    if (!fam.isEmpty()) {
        // The search ignores case, so "opamps" lands in an existing "OPAMPS" instead of making a
        // second folder beside it where file names are case-sensitive.
        const QString existing = compat::paths::findNoCase(sbkFolder, fam);
        folder = existing.isEmpty() ? sbkFolder + u'/' + fam : existing;
        if (isLink(folder)) {
            result.error = QStringLiteral("The family folder %1 is a symbolic link").arg(folder);
            return result;
        }
    }
    if (!QDir().mkpath(folder)) {
        result.error = QStringLiteral("Cannot make the folder %1").arg(folder);
        return result;
    }
    struct Record {
        QString name, description;
        int nodes;
    };
    // Filled only after a file has been written, so a refused or failed block gets no index
    // record.
    std::vector<Record> records;
    for (const SubcktBlock& b : blocks) {
        if (!b.refusal.isEmpty()) {
            result.refused << b.name + QStringLiteral(": ") + b.refusal;
            continue;
        }
        const QString name = b.name.toUpper();
        // An existing file keeps its own spelling: with "Amp.sbc" in the folder, block AMP
        // replaces that file and adds no "AMP.SBC".
        const QString existing = compat::paths::findNoCase(folder, name + QStringLiteral(".SBC"));
        const QString path = existing.isEmpty() ? folder + u'/' + name + QStringLiteral(".SBC") : existing;
        QString error;
        if (isLink(path)) {
            result.refused << b.name + QStringLiteral(": ") + path + QStringLiteral(" is a symbolic link");
            continue;
        }
        if (!writeAtomically(path, sbcText(b), &error)) {
            result.refused << b.name + QStringLiteral(": ") + error;
            continue;
        }
        result.written << path;
        QString description = b.description;
        // The same comma replacement as in sbcText, so that the index and the file carry the same
        // description.
        records.push_back({name, description.replace(u',', u';'), static_cast<int>(b.nodes.size())});
    }
    // With no file written there is nothing to record, and the index is not touched.
    if (records.empty()) return result;

    // The index: other records stay as they are; a record of the same name and family is replaced.
    const QString variant = fam.toUpper();
    const QString existingIndex = compat::paths::findNoCase(sbkFolder, IndexName);
    const QString indexPath = existingIndex.isEmpty() ? sbkFolder + u'/' + IndexName : existingIndex;
    if (isLink(indexPath)) {
        result.error = QStringLiteral("Cannot write %1: it is a symbolic link").arg(indexPath);
        return result;
    }
    QString kept;
    if (!existingIndex.isEmpty()) {
        QString error;
        const QString old = readText(existingIndex, &error);
        for (const QString& line : old.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")))) {
            // Records are parted by blank lines. Skipping those here and adding one after each
            // record below keeps the spacing the same however often the index is rewritten.
            if (line.isEmpty()) continue;
            const QStringList f = barFields(line);
            // A record has six fields: X, name, library, description, family and count, so the
            // name is field 1 and the family field 4. A shorter line cannot be compared and is
            // kept as it stands.
            if (f.size() >= 6) {
                // Both name and family must match: writing AMP to family A leaves a record of AMP
                // in family B alone.
                const bool replaced = std::any_of(records.begin(), records.end(), [&](const Record& r) {
                    return f[1].trimmed().compare(r.name, Qt::CaseInsensitive) == 0 &&
                           f[4].trimmed().compare(variant, Qt::CaseInsensitive) == 0;
                });
                if (replaced) continue;
            }
            kept += line + QStringLiteral("\r\n\r\n");
        }
    }
    // New records go to the end, so a replaced one loses its former place in the file.
    for (const Record& r : records)
        kept += indexRecord(r.name, r.description, variant, r.nodes) + QStringLiteral("\r\n\r\n");
    QString error;
    if (!writeAtomically(indexPath, kept, &error))
        result.error = QStringLiteral("Cannot write %1: %2").arg(indexPath, error);
    return result;
}

// The bracket after the kind becomes a blank, so ".MODEL D1 D(IS=1n)" gives "D1 D". Joining the
// lines first lets the kind stand on a continuation line.
QStringList listModels(const QString& text) {
    QStringList out;
    for (const QString& line : joinedLines(text)) {
        if (!startsWithWord(line, u".MODEL")) continue;
        // 6 is the length of ".MODEL".
        QString rest = line.trimmed().mid(6).trimmed();
        rest.replace(u'(', u' ');
        const QStringList words = rest.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
        out << words.value(0) + u' ' + words.value(1);
    }
    return out;
}

// ---------------------------------------------------------------------------------------------------------

SubcircuitAdapterDialog::SubcircuitAdapterDialog(QString sbkFolder, QWidget* parent)
    : QWidget(parent), sbk_(std::move(sbkFolder)) {
    setObjectName(QStringLiteral("SubcircuitAdapter"));
    setWindowTitle(QStringLiteral("Subcircuit Adapter"));
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    auto* open = new QPushButton(QStringLiteral("SPICE library..."), this);
    open->setObjectName(QStringLiteral("open"));
    file_ = new QLabel(this);
    top->addWidget(open);
    top->addWidget(file_, 1);
    layout->addLayout(top);
    tree_ = new QTreeWidget(this);
    tree_->setObjectName(QStringLiteral("blocks"));
    tree_->setColumnCount(4);
    tree_->setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Nodes"), QStringLiteral("Description"),
                            QStringLiteral("Note")});
    layout->addWidget(tree_, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(new QLabel(QStringLiteral("Family:"), this));
    family_ = new QComboBox(this);
    family_->setObjectName(QStringLiteral("family"));
    // Editable so that a new family can be typed; writeSubcircuits then makes its folder.
    family_->setEditable(true);
    // The empty first entry stands for no family, which puts the files straight into the
    // sub-circuit folder.
    family_->addItem(QString());
    // The folders are read once, here. A family made by a later write appears in the list when the
    // dialog is built again.
    for (const QString& f : compat::paths::listFolders(sbk_)) family_->addItem(f);
    bottom->addWidget(family_, 1);
    auto* write = new QPushButton(QStringLiteral("Write"), this);
    write->setObjectName(QStringLiteral("write"));
    bottom->addWidget(write);
    layout->addLayout(bottom);
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("status"));
    status_->setWordWrap(true);
    layout->addWidget(status_);
    resize(640, 420);
    // The buttons drop the results of these calls; the user learns the outcome from the status
    // line.
    connect(open, &QPushButton::clicked, this, [this] { openLibrary(); });
    connect(write, &QPushButton::clicked, this, [this] { writeChecked(); });
}

// False without a platform, when the user cancels the file dialog, or when the chosen file cannot
// be read.
bool SubcircuitAdapterDialog::openLibrary() {
    if (!os::Platform::hasCurrent()) return false;
    ui::FileDialogRequest request;
    request.title = QStringLiteral("SPICE library");
    request.filter =
        QStringLiteral("SPICE libraries (*.lib;*.sub;*.cir)|*.lib;*.sub;*.cir|All files (*.*)|*.*");
    request.flags = ui::cdl::FileMustExist;
    const auto path = os::Platform::current().interaction().fileDialog(request);
    return path && loadLibrary(*path);
}

bool SubcircuitAdapterDialog::loadLibrary(const QString& path) {
    QString error;
    const QString text = readText(compat::paths::resolvePathNoCase(path), &error);
    // The rows and the parsed blocks are cleared together, before the error test. After a failed
    // read both are empty, and writeChecked cannot write blocks of the file loaded before.
    tree_->clear();
    parsed_.clear();
    file_->setText(path);
    if (!error.isEmpty()) {
        status_->setText(QStringLiteral("Cannot read %1: %2").arg(path, error));
        return false;
    }
    parsed_ = parseSpiceLibrary(text);
    // One row per block in the same order, refused ones included: writeChecked finds the block of
    // row i at parsed_[i], so sorting or filtering the tree would break the pairing.
    for (const SubcktBlock& b : parsed_) {
        auto* item = new QTreeWidgetItem(tree_, {b.name, b.nodes.join(u' '), b.description, b.refusal});
        if (b.refusal.isEmpty()) {
            // The flag makes every column of the row editable, but only the description is read
            // back.
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable | Qt::ItemIsEditable);
            item->setCheckState(0, Qt::Unchecked);
        } else {
            // A refused block is shown greyed with its reason and gets no check state, so
            // writeChecked passes it over.
            item->setFlags(item->flags() & ~Qt::ItemIsEnabled);
        }
    }
    status_->setText(QStringLiteral("%1 sub-circuit(s) found").arg(parsed_.size()));
    return true;
}

WriteResult SubcircuitAdapterDialog::writeChecked() {
    std::vector<SubcktBlock> chosen;
    for (int i = 0; i < tree_->topLevelItemCount() && i < static_cast<int>(parsed_.size()); ++i) {
        QTreeWidgetItem* item = tree_->topLevelItem(i);
        if (item->checkState(0) != Qt::Checked) continue;
        // A copy, so that the edited description goes to the writer and leaves the parsed block as
        // the library had it.
        SubcktBlock b = parsed_[static_cast<size_t>(i)];
        b.description = item->text(2);
        chosen.push_back(std::move(b));
    }
    // Also called when nothing is checked: the family is still examined and its folder made, and
    // an error from that shows up below.
    WriteResult r = writeSubcircuits(sbk_, family_->currentText(), chosen);
    QStringList lines;
    // An empty library also leaves "chosen" empty, so this case has to be tested first to give the
    // more exact message.
    if (parsed_.empty())
        lines << QStringLiteral("Nothing to write: no SPICE library is loaded.");
    else if (chosen.empty())
        lines << QStringLiteral("Nothing to write: no sub-circuit is checked.");
    else
        lines << QStringLiteral("%1 file(s) written").arg(r.written.size());
    lines << r.refused;
    if (!r.error.isEmpty()) lines << r.error;
    status_->setText(lines.join(u'\n'));
    return r;
}

ModelAdapterDialog::ModelAdapterDialog(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ModelAdapter"));
    setWindowTitle(QStringLiteral("Model Parameter Adapter (stand-in)"));
    auto* layout = new QVBoxLayout(this);
    // The user learns what this window is: the real adapter is an outside library's dialog.
    auto* heading = new QLabel(QStringLiteral("<b>Model Parameter Adapter</b> is an outside library's dialog "
                                              "that is not installed here; this stand-in lists the models "
                                              "of a SPICE model file."),
                               this);
    heading->setObjectName(QStringLiteral("heading"));
    heading->setWordWrap(true);
    layout->addWidget(heading);
    auto* open = new QPushButton(QStringLiteral("Model file..."), this);
    layout->addWidget(open);
    list_ = new QPlainTextEdit(this);
    list_->setObjectName(QStringLiteral("models"));
    list_->setReadOnly(true);
    layout->addWidget(list_, 1);
    resize(480, 360);
    connect(open, &QPushButton::clicked, this, [this] { openModelFile(); });
}

// Ends like the sub-circuit dialog's openLibrary: false for no platform, a cancelled dialog or a
// failed load.
bool ModelAdapterDialog::openModelFile() {
    if (!os::Platform::hasCurrent()) return false;
    ui::FileDialogRequest request;
    request.title = QStringLiteral("SPICE model file");
    request.filter = QStringLiteral("SPICE models (*.mod;*.lib)|*.mod;*.lib|All files (*.*)|*.*");
    request.flags = ui::cdl::FileMustExist;
    const auto path = os::Platform::current().interaction().fileDialog(request);
    return path && loadModelFile(*path);
}

bool ModelAdapterDialog::loadModelFile(const QString& path) {
    QString error;
    const QString text = readText(compat::paths::resolvePathNoCase(path), &error);
    if (!error.isEmpty()) {
        // The failure text goes into the same box as the list; models() knows it by its first
        // words, so the two wordings must change together.
        list_->setPlainText(QStringLiteral("Cannot read %1: %2").arg(path, error));
        return false;
    }
    list_->setPlainText(listModels(text).join(u'\n'));
    return true;
}

// The text box is the only store of the list. Empty text needs its own test, because splitting it
// would give one empty entry instead of none.
QStringList ModelAdapterDialog::models() const {
    const QString text = list_->toPlainText();
    return text.isEmpty() || text.startsWith(QStringLiteral("Cannot read")) ? QStringList()
                                                                            : text.split(u'\n');
}

// ---------------------------------------------------------------------------------------------------------

QString subcircuitFolder() {
    // Without a running platform the default data folder stands in for the platform's own.
    const QString fallback =
        (os::Platform::hasCurrent() ? os::Platform::current().dataFolder() : os::defaultDataFolder()) +
        QStringLiteral("/OXS_SBK");
    shr::SettingsService settings;
    const QString stored =
        settings.ReadSetting(QStringLiteral("Oxlen2K"), QStringLiteral("OXSsbk"), QString());
    // A setting of blanks only counts as not set.
    return stored.trimmed().isEmpty() ? fallback : compat::paths::resolvePathNoCase(stored.trimmed());
}

int SBMP_ServerPath(std::string_view systemFolder) {
    // A string_view need not end in a zero byte, so its length is passed along.
    state().systemFolder = QFile::decodeName(QByteArray(systemFolder.data(), qsizetype(systemFolder.size())));
    return 0;
}

// A second call while the dialog is open only brings it to the front. The folder is read when the
// dialog is built, so a changed setting takes effect after it has been closed and loaded again.
int SBMP_LoadSBCA() {
    AdapterState& s = state();
    if (!s.subcircuits) {
        s.subcircuits = new SubcircuitAdapterDialog(subcircuitFolder());
        s.subcircuits->setAttribute(Qt::WA_DeleteOnClose);
    }
    s.subcircuits->show();
    s.subcircuits->raise();
    return 0;
}

// Works as SBMP_LoadSBCA does, with a dialog that needs no folder.
int SBMP_LoadMPLE() {
    AdapterState& s = state();
    if (!s.models) {
        s.models = new ModelAdapterDialog;
        s.models->setAttribute(Qt::WA_DeleteOnClose);
    }
    s.models->show();
    s.models->raise();
    return 0;
}

// Deleting a null pointer does nothing, so the call may come with one dialog open or none. The
// QPointers clear themselves, and a later load builds new dialogs.
int SBMP_DeleteDlgs() {
    AdapterState& s = state();
    delete s.subcircuits.data();
    delete s.models.data();
    return 0;
}

// Null before the first load and after the dialog has been closed, so callers must test it and not
// keep it.
SubcircuitAdapterDialog* subcircuitDialog() {
    return state().subcircuits.data();
}

ModelAdapterDialog* modelDialog() {
    return state().models.data();
}

// Empty until SBMP_ServerPath has been called.
QString serverPath() {
    return state().systemFolder;
}

}  // namespace oxl::sbmp
