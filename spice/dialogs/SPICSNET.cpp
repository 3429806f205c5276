// The subcircuit I/O node list of the current circuit.
#include "spice/dialogs/SPICSNET.h"

#include <QKeyEvent>
#include <QSignalBlocker>
#include <cmath>

#include "oxlkrn/kernel.h"
#include "platform/compat/codec.h"
#include "platform/forms/geometry.h"
#include "platform/forms/registry.h"
#include "platform/ui/interaction.h"
#include "shared/helpers/lookups.h"
#include "shared/services/letters.h"
#include "shared/spicedata/netlist.h"
#include "spice/data/kernel_errors.h"
#include "spice/dialogs/dialog_show.h"
#include "spice/tools/subckt_nodes.h"

namespace oxl::spice {

namespace sd = spicedata;

namespace {

// Builds an ordered list of nets as a subcircuit's I/O nodes and edits it in memory. Form_Load
// lays out the grid, reads the circuit's nodes and fills the net list. A net chosen there, or
// pushed in through the hidden F_SelNet, passes through F_Netlist_Click into SelectedNet, which
// Add and Insert turn into a record. Grid row k shows Nodes[k - 1] under the header row 0, and
// NodeInEdit ties the description box to one of them, so list, grid and NodeInEdit have to change
// together. Accept and Cancel only set a flag and call finished; ApplySubcircuitNodes is what
// writes to the circuit.
constexpr int kDescCol = 2, kTypeCol = 3;
// Indexed by NodeType, 0 to 2: the English text and its message number. An index has to be brought
// into that range first, as ShowNodeRow does.
constexpr const char* kTypes[][2] = {{"N/A", "34365"}, {"Dig.Input", "34363"}, {"Dig.Output", "34364"}};

// Blank-padded and cut to exactly n characters.
QString fixed(const QString& text, int n) {
    return text.leftJustified(n, u' ', true);
}

// Enter commits a text box and is swallowed; any other key marks it edited.
class CommitKeys : public QObject {
public:
    // The box is the parent, so Qt deletes the filter together with it. A null edited means that
    // nobody tracks typing in this box.
    CommitKeys(QLineEdit* box, std::function<void()> commit, bool* edited)
        : QObject(box), commit_(std::move(commit)), edited_(edited) {
        box->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* e) override {
        // Returning false lets the event go on to the box; only Enter is held back.
        if (e->type() != QEvent::KeyPress) return false;
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            commit_();
            // Cleared after the commit whatever its outcome, so leaving the box afterwards does
            // not commit the same text again.
            if (edited_) *edited_ = false;
            return true;
        }
        if (edited_) *edited_ = true;
        return false;
    }

private:
    std::function<void()> commit_;
    bool* edited_;
};

}  // namespace

// Only the reference to e is kept and every edit goes straight into it, so the caller's object
// must outlive the dialog.
SPICSNET::SPICSNET(shared::ModuleContext& ctx, SpiceModule& m, SubcircuitNodesEdit& e)
    : DialogForm(ctx, QStringLiteral("SPICSNET")), ctx_(ctx), m_(m), e_(e) {}

QString SPICSNET::msg(const char* english, const char* number) const {
    return shared::Msg(ctx_, english, number);
}

void SPICSNET::createControls() {
    using forms::makeControl;
    // Sizes here are in twips, 1440 to the inch: at 96 dpi 15 twips make a pixel, so 8400 by 6300
    // would be 560 by 420 pixels.
    resize(forms::twipsToPixels(8400), forms::twipsToPixels(6300));
    setBorderStyle(3);
    setCaption(msg("Subcircuit I/O Nodes", "34283"));
    Label3 = makeControl<QLabel>(*this, nullptr, "Label3", {120, 150, 1800, 285},
                                 QStringLiteral("Subcircuit name:"), "34284");
    F_SubName = makeControl<QLineEdit>(*this, nullptr, "F_SubName", {1980, 120, 1500, 315});
    Label1 = makeControl<QLabel>(*this, nullptr, "Label1", {3700, 150, 1300, 285},
                                 QStringLiteral("Select Net: "), "991183");
    F_Netlist = makeControl<QComboBox>(*this, nullptr, "F_Netlist", {5040, 120, 3200, 315});
    Label2 = makeControl<QLabel>(*this, nullptr, "Label2", {120, 570, 1800, 285},
                                 QStringLiteral("Description:"), "3491");
    F_SubDesc = makeControl<QLineEdit>(*this, nullptr, "F_SubDesc", {1980, 540, 6260, 315});
    F_PNode = makeControl<forms::O2kGrid>(*this, nullptr, "F_PNode", {120, 960, 8120, 3600});
    F_NodeDescL = makeControl<QLabel>(*this, nullptr, "F_NodeDescL", {120, 4710, 1800, 285},
                                      QStringLiteral("Node description: "), "34181");
    F_NodeDesc = makeControl<QLineEdit>(*this, nullptr, "F_NodeDesc", {1980, 4680, 6260, 315});
    F_Add = makeControl<QPushButton>(*this, nullptr, "F_Add", {120, 5400, 1260, 375}, QStringLiteral("Add"),
                                     "99179");
    F_Insert = makeControl<QPushButton>(*this, nullptr, "F_Insert", {1500, 5400, 1260, 375},
                                        QStringLiteral("Insert"), "99777");
    F_Delete = makeControl<QPushButton>(*this, nullptr, "F_Delete", {2880, 5400, 1260, 375},
                                        QStringLiteral("Delete"), "99521");
    F_Accept = makeControl<QPushButton>(*this, nullptr, "F_Accept", {5580, 5400, 1260, 375},
                                        QStringLiteral("Accept"), "99177");
    F_Cancel = makeControl<QPushButton>(*this, nullptr, "F_Cancel", {6980, 5400, 1260, 375},
                                        QStringLiteral("Cancel"), "99388");
    // Never shown: it serves as a mailbox whose textChanged signal starts the selection of a net
    // picked outside the dialog.
    F_SelNet = makeControl<QLineEdit>(*this, nullptr, "F_SelNet", {0, 0, 100, 100});
    F_SelNet->setVisible(false);
    // Must be editable, because setEditText has no effect on a combo box without a line edit.
    F_Netlist->setEditable(true);
    // The list holds the circuit's nets only: a typed name is never taken into it.
    F_Netlist->setInsertPolicy(QComboBox::NoInsert);
    // In a Qt dialog an auto-default button can answer Enter, which here belongs to the text
    // boxes.
    for (QPushButton* b : {F_Add.data(), F_Insert.data(), F_Delete.data(), F_Accept.data(), F_Cancel.data()})
        b->setAutoDefault(false);
    KeyPreview = true;
}

void SPICSNET::connectHandlers() {
    // activated comes from the user's choice only, so filling the list from code does not run the
    // handler.
    connect(F_Netlist, QOverload<int>::of(&QComboBox::activated), this, [this] { F_Netlist_Click(); });
    connect(F_SelNet, &QLineEdit::textChanged, this, [this](const QString& t) {
        // The empty text is just the reset before a name. Without that reset, picking the same net
        // twice would leave the text unchanged and raise no signal.
        if (t.isEmpty()) return;
        // The text goes in first because F_Netlist_Click reads the name from the combo box.
        F_Netlist->setEditText(t);
        F_Netlist_Click();
    });
    connect(F_PNode, &forms::O2kGrid::MouseDown, this, [this](int Button, int, float, float) {
        // A press of another button must not edit or cycle a cell: it arms the flag, and the
        // CellClick that follows uses it up once.
        if (Button != 1) IgnoreNextClick = true;
    });
    connect(F_PNode, &forms::O2kGrid::CellClick, this, [this] {
        if (IgnoreNextClick) {
            IgnoreNextClick = false;
            return;
        }
        F_PNode_Click();
    });
    connect(F_Add, &QPushButton::clicked, this, [this] { F_Add_Click(); });
    connect(F_Insert, &QPushButton::clicked, this, [this] { F_Insert_Click(); });
    connect(F_Delete, &QPushButton::clicked, this, [this] { F_Delete_Click(); });
    connect(F_Accept, &QPushButton::clicked, this, [this] { F_Accept_Click(); });
    connect(F_Cancel, &QPushButton::clicked, this, [this] { F_Cancel_Click(); });
    // The two subcircuit texts commit on Enter and, when typed in, on leaving the box.
    new CommitKeys(
        F_SubName, [this] { CommitSubName(); }, &nameEdited_);
    new CommitKeys(
        F_SubDesc, [this] { CommitSubDesc(); }, &descEdited_);
    // With no edited flag and no editingFinished handler, this text reaches its node on Enter
    // only.
    new CommitKeys(
        F_NodeDesc, [this] { CommitNodeDesc(); }, nullptr);
    // The flag is set by key presses, not by setText, so passing through an untouched box commits
    // nothing.
    connect(F_SubName, &QLineEdit::editingFinished, this, [this] {
        if (nameEdited_) CommitSubName();
        nameEdited_ = false;
    });
    connect(F_SubDesc, &QLineEdit::editingFinished, this, [this] {
        if (descEdited_) CommitSubDesc();
        descEdited_ = false;
    });
}

// The fonts are set before the grid because SetUpNodeGrid takes a column width from textWidth, and
// the grid must have its columns before rows are loaded.
void SPICSNET::Form_Load() {
    shared::LocaliseFormFonts(ctx_, *this);
    SetUpNodeGrid();
    LoadSubcircuitNodes();
    m_.DialogOpening = false;
    IgnoreNextClick = false;
}

void SPICSNET::Form_KeyUp(int& KeyCode, int& Shift) {
    HelpKeyUp(ctx_, KeyCode, Shift);
}

void SPICSNET::SetUpNodeGrid() {
    forms::O2kGrid& g = *F_PNode;
    g.setCols(4);
    g.setFixedRows(1);
    g.setRows(2);
    const int rowHeight = std::max(1, g.RowHeight(1));
    // Two rows fewer than the height holds, but at least one: 3600 twips with rows of 240 give 15
    // - 2 = 13. The lower limit of 1 on rowHeight prevents a division by zero.
    VisibleRows = std::max(1, int(forms::pixelsToTwips(g.height())) / rowHeight - 2);
    for (int c = 0; c < 4; ++c) g.setColAlignment(c, c == 0 || c == kTypeCol ? 4 : 1);
    g.setColWidth(0, 700);
    g.setColWidth(1, 2000);
    // Room for 25 wide letters, one more than the 24 characters of a node description.
    g.setColWidth(kDescCol, int(std::lround(textWidth(QString(25, u'B')))));  // textWidth is in twips
    g.setColWidth(kTypeCol, 1300);
    g.setTextMatrix(0, 0, msg("Node", "99947"));
    g.setTextMatrix(0, 1, msg("Net", "99920"));
    g.setTextMatrix(0, kDescCol, msg("Description", "99542"));
    g.setTextMatrix(0, kTypeCol, msg("Type", "34366"));
    // One blank row stays under the header even when there are no nodes, so the grid's row count
    // alone does not tell whether the list is empty.
    for (int c = 0; c < 4; ++c) {
        g.setCellAlignment(0, c, 4);
        g.setTextMatrix(1, c, QString());
    }
}

void SPICSNET::LoadSubcircuitNodes() {
    int32_t status = 1;
    sd::ReadSubcircuitNodes(status, e_.Nodes);
    // Copied before the directions are cleaned up below, so it keeps what was read;
    // ApplySubcircuitNodes later hands both lists on together.
    e_.NodesAsRead = e_.Nodes;
    sd::ReadSubcircuitDesc(status, e_.Description);
    F_SubDesc->setText(e_.Description.Description.trimmed());
    F_SubName->setText(e_.Description.Name.trimmed());
    FillNetCombo();
    SelectedNet = 0;
    SelectedNetName.clear();
    // A direction only on a net that is digital now.
    for (sd::SubcircuitNode& n : e_.Nodes)
        if (n.NodeType < 1 || n.NodeType > 2 || !sd::IsDigitalNet(n.Net)) n.NodeType = 0;
    // Back to the header and one blank row; ShowNodeRow then grows the grid by one row per node.
    F_PNode->setRows(2);
    for (int c = 0; c < 4; ++c) F_PNode->setTextMatrix(1, c, QString());
    for (int k = 1; k <= int(e_.Nodes.size()); ++k) ShowNodeRow(k, true);
    NodeInEdit = 0;
}

void SPICSNET::FillNetCombo() {
    const QSignalBlocker quiet(F_Netlist.data());
    F_Netlist->clear();
    // Ground is left out of the list, and F_Netlist_Click also refuses it when its name is typed
    // or pushed in.
    const int32_t ground = sd::FindGroundNet();
    const int32_t map = DB_NetMap();
    int32_t pos = OM_GetFirst(map);
    // The search moves pos on by itself, so the continue below cannot repeat a net; 0 ends the
    // loop. Nets without a name are left out.
    while (const int32_t net = OM_SearchMask(map, pos, 0, 0)) {
        if (net == ground) continue;
        const char* n = O_GetName(N_Net(net));
        if (n) F_Netlist->addItem(compat::fromAnsi(n));
    }
    // Qt makes the first item added to an empty combo box current. Undone here, since no net is
    // selected yet.
    F_Netlist->setCurrentIndex(-1);
    F_Netlist->setEditText(QString());
}

void SPICSNET::setSelNet(const QString& name) {
    F_SelNet->setText(name);
}

void SPICSNET::F_Netlist_Click() {
    // Dropped before the lookup, so after any failure SelectedNet is 0 and Add and Insert do
    // nothing.
    SelectedNet = 0;
    SelectedNetName.clear();
    const QString name = F_Netlist->currentText().trimmed();
    int32_t status = 1, id = 0;
    // A blank name skips the lookup and leaves status at 1, so it is reported like an unknown one.
    if (!name.isEmpty()) shared::FindNetByName(status, id, name);
    if (status != 0 || id == 0) {
        ShowKernelError(ctx_, m_, 24, name);
    } else if (id == sd::FindGroundNet()) {
        ShowKernelError(ctx_, m_, 170, name);
    } else {
        SelectedNet = id;
        SelectedNetName = name;
    }
    const QSignalBlocker quiet(F_Netlist.data());
    // Shows the accepted name or, after an error, an empty box, so the text matches the selection.
    F_Netlist->setEditText(SelectedNetName);
}

// Expects a selected net; both callers check SelectedNet first. The description starts as 24
// blanks, the same width CommitNodeDesc stores.
sd::SubcircuitNode SPICSNET::NewNode() const {
    sd::SubcircuitNode n;
    n.Net = SelectedNet;
    n.NodeName = SelectedNetName.left(15);
    n.Description = QString(24, u' ');
    n.NodeType = 0;
    return n;
}

// Tells the user about the duplicate itself, so a caller only has to return on true.
bool SPICSNET::AlreadyListed(const QString& name) {
    for (const sd::SubcircuitNode& n : e_.Nodes)
        if (n.NodeName.trimmed() == name.trimmed()) {
            ctx_.ui().msgBox(msg("Net: ", "99931") + name, ui::mb::OKOnly | ui::mb::Exclamation,
                             msg("Already Selected", "99199"));
            return true;
        }
    return false;
}

void SPICSNET::ShowNodeRow(int row, bool grow) {
    forms::O2kGrid& g = *F_PNode;
    // Sets the row count outright, which would cut off rows below: row 3 makes it 4, header
    // included. Pass grow only for the last node.
    if (grow) g.setRows(row + 1);
    const sd::SubcircuitNode& n = e_.Nodes[size_t(row) - 1];
    // A type outside 1 to 2 is shown as N/A and the record is left alone; this also keeps the
    // kTypes index in range.
    const int type = n.NodeType >= 1 && n.NodeType <= 2 ? n.NodeType : 0;
    g.setTextMatrix(row, 0, u' ' + QString::number(row));
    g.setTextMatrix(row, 1, n.NodeName);
    g.setTextMatrix(row, kDescCol, n.Description);
    g.setTextMatrix(row, kTypeCol, msg(kTypes[type][0], kTypes[type][1]));
}

// Only the number column needs rewriting after a removal, as the other cells move up with their
// rows.
void SPICSNET::RenumberNodeRows() {
    for (int k = 1; k <= int(e_.Nodes.size()); ++k) F_PNode->setTextMatrix(k, 0, u' ' + QString::number(k));
}

// With TopRow 1 and VisibleRows 13, rows 1 to 13 count as in view and row 14 does not.
bool SPICSNET::RowInView(int row) const {
    const int top = F_PNode->TopRow();
    return row >= top && row < top + VisibleRows;
}

void SPICSNET::ScrollToRow(int row) {
    // Scrolls just far enough to make the row the last visible one: with 13 visible rows and top
    // row 1, row 14 gives a new top of 2.
    if (row - F_PNode->TopRow() >= VisibleRows) F_PNode->setTopRow(row - VisibleRows + 1);
    // The limit of 1 keeps the header row from becoming the top data row.
    if (row < F_PNode->TopRow()) F_PNode->setTopRow(std::max(1, row));
}

// The row must belong to an existing node, since it indexes Nodes directly. NodeInEdit then tells
// CommitNodeDesc where the text goes.
void SPICSNET::EditRowDescription(int row) {
    F_PNode->setRow(row);
    F_PNode->setCol(kDescCol);
    F_NodeDesc->setText(e_.Nodes[size_t(row) - 1].Description);
    F_NodeDesc->setFocus();
    NodeInEdit = row;
}

void SPICSNET::F_Add_Click() {
    if (SelectedNet == 0 || AlreadyListed(SelectedNetName)) return;
    e_.Nodes.push_back(NewNode());
    const int row = int(e_.Nodes.size());
    ShowNodeRow(row, true);
    ScrollToRow(row);
    EditRowDescription(row);
}

// Puts the net before the current row: with r = 2 and three nodes it becomes node 2, and the old
// nodes 2 and 3 become 3 and 4.
void SPICSNET::F_Insert_Click() {
    if (SelectedNet == 0) return;
    const int r = F_PNode->Row();
    if (r < 1) return ctx_.ui().beep();
    // The blank row of an empty list is no node to insert before, so the net is appended instead.
    if (e_.Nodes.empty()) return F_Add_Click();
    // A current row scrolled out of sight is refused, so a node does not land where the user
    // cannot see it.
    if (!RowInView(r)) return ctx_.ui().beep();
    if (AlreadyListed(SelectedNetName)) return;
    e_.Nodes.insert(e_.Nodes.begin() + (r - 1), NewNode());
    // The grid gets its extra row first, then every row from r down is rewritten. These calls pass
    // grow as false, because true would cut off the rows below each one.
    F_PNode->setRows(int(e_.Nodes.size()) + 1);
    for (int k = r; k <= int(e_.Nodes.size()); ++k) ShowNodeRow(k, false);
    ScrollToRow(r);
    EditRowDescription(r);
}

void SPICSNET::F_Delete_Click() {
    int r = F_PNode->Row();
    if (e_.Nodes.empty() || r < 1) return ctx_.ui().beep();
    // The first press on a row out of view only brings it into view and selects it; a second press
    // then deletes it.
    if (!RowInView(r)) {
        ctx_.ui().beep();
        ScrollToRow(r);
        return EditRowDescription(r);
    }
    e_.Nodes.erase(e_.Nodes.begin() + (r - 1));
    if (!e_.Nodes.empty()) {
        F_PNode->RemoveRow(r);
        // After the last node is deleted the selection moves up: with three nodes, deleting node 3
        // leaves r = 2.
        r = std::min(r, int(e_.Nodes.size()));
        RenumberNodeRows();
        ScrollToRow(r);
        EditRowDescription(r);
    } else {
        // The last remaining node's row is blanked rather than removed, which keeps the one empty
        // row under the header.
        F_PNode->setRows(2);
        for (int c = 0; c < 4; ++c) F_PNode->setTextMatrix(1, c, QString());
        F_NodeDesc->clear();
        F_PNode->setRow(1);
        NodeInEdit = 0;
    }
}

void SPICSNET::F_PNode_Click() {
    const int row = F_PNode->Row();
    // A click on the header ends the editing of a description.
    if (row < 1) {
        F_NodeDesc->clear();
        NodeInEdit = 0;
        return;
    }
    if (e_.Nodes.empty()) {
        F_PNode->setRow(1);
        return;
    }
    if (row > int(e_.Nodes.size())) return;
    NodeInEdit = row;
    if (F_PNode->Col() == kTypeCol) {
        sd::SubcircuitNode& n = e_.Nodes[size_t(row) - 1];
        // Each click in the type column moves on 0, 1, 2 and back to 0, as (2 + 1) % 3 is 0. A net
        // that is not digital gets 0.
        n.NodeType = sd::IsDigitalNet(n.Net) ? (n.NodeType + 1) % 3 : 0;
        ShowNodeRow(row, false);
    }
    EditRowDescription(row);
}

// The subcircuit's records keep their texts in 8-bit letters: a text with a letter they have no byte for
// is named and stays in its box uncommitted, never stored as "?".
bool SPICSNET::refused(const QString& text, const char* keeper, const char* number) {
    return shared::RefuseLettersNotKept(ctx_, text, QString(), msg(keeper, number), windowTitle());
}

void SPICSNET::CommitSubName() {
    if (refused(F_SubName->text(), "The subcircuit's name", "")) return;
    // Trimmed again because the cut can end on a blank: "opamp1 x" is cut to "opamp1 " and stored
    // as "OPAMP1".
    const QString name = F_SubName->text().trimmed().left(7).trimmed().toUpper();
    e_.Description.Name = name;
    F_SubName->setText(name);
}

void SPICSNET::CommitSubDesc() {
    if (refused(F_SubDesc->text(), "The subcircuit's description", "")) return;
    // Trimmed before padding, so committing the padded text again gives the same 25 characters. An
    // empty box stores 25 blanks.
    const QString desc = fixed(F_SubDesc->text().trimmed(), 25);
    e_.Description.Description = desc;
    F_SubDesc->setText(desc);
}

void SPICSNET::CommitNodeDesc() {
    // Without a valid node in edit the typed text has no owner and is discarded.
    if (e_.Nodes.empty() || NodeInEdit < 1 || NodeInEdit > int(e_.Nodes.size())) {
        F_NodeDesc->clear();
        return;
    }
    if (refused(F_NodeDesc->text(), "A node description", "")) return;
    const QString desc = fixed(F_NodeDesc->text().trimmed(), 24);
    e_.Nodes[size_t(NodeInEdit) - 1].Description = desc;
    F_PNode->setTextMatrix(NodeInEdit, kDescCol, desc);
    F_NodeDesc->setText(desc);
}

void SPICSNET::F_Accept_Click() {
    e_.Accepted = true;
    // The flag is set before the call and nothing follows it, because the editor unloads the
    // dialog in response.
    if (finished) finished(true);
}

void SPICSNET::F_Cancel_Click() {
    e_.Accepted = false;
    if (finished) finished(false);
}

bool ApplySubcircuitNodes(shared::ModuleContext& ctx, SpiceModule& m, const SubcircuitNodesEdit& e) {
    // A working copy: the list is passed on as modifiable, while e is const and stays as the user
    // accepted it.
    std::vector<sd::SubcircuitNode> list = e.Nodes;
    int32_t error = 0;
    if (ApplySubcircuitNodeList(e.NodesAsRead, list, e.Description, error) == 0) return true;
    // A refused id change put every id back; the list is not the circuit's order then either.
    ShowKernelError(ctx, m, 160, QString());
    return false;
}

}  // namespace oxl::spice
