/*
 * Keeps the explorer's model of the open project and draws the tree view from it. SetDatabaseInfo
 * sorts the profile's template lines into the model, CreateHiers then replaces the template
 * circuit with one entry per kernel circuit, and BuildTree turns the entries into nodes. Node keys
 * are the link between model and view: they carry 1-based positions in the model, not kernel ids.
 * Only the first project in Tree is filled from the kernel and drawn. Changes to the model reach
 * the view only through BuildTree or UpdatePrjtreeName.
 */
#include "main/project/explorer_model.h"

#include <QApplication>
#include <QCursor>

#include "main/project/project_helpers.h"
#include "oxlkrn/kernel.h"
#include "platform/forms/controls/common_controls.h"

namespace oxl::main {

namespace {
// Caption "Circuit" with object name "Main" gives "Circuit[ Main ]".
QString bracketed(const ExplorerNode& n) {
    return n.Caption + QStringLiteral("[ ") + n.ObjectName + QStringLiteral(" ]");
}
}  // namespace

// "OX6_1_3" gives "OX6"; a key of three characters or fewer comes back whole.
QString NodeFamily(const QString& key) {
    return key.left(3);
}

// Order matters in the profile: the circuit, folder, page and layout lines belong to the project
// line last met, and those before the first project line are dropped.
void ExplorerModel::SetDatabaseInfo() {
    Tree.assign(1, ExplorerProject{});
    RootInfo = ExplorerNode{};
    TopInfo = ExplorerNode{};
    int projects = 0;
    for (const ExplorerNode& n : ProfileNodes) {
        const QString& k = n.Key;
        if (k == u"OX1") {
            RootInfo = n;
        } else if (k == u"OX2") {
            TopInfo = n;
        } else if (k == u"OX3") {
            // The model starts with one project, so the first project line fills element 0 and
            // only a second one makes the list grow.
            if (projects >= int(Tree.size())) Tree.resize(size_t(projects + 1));
            Tree[size_t(projects)].Info = n;
            ++projects;
        } else if (projects > 0 && (k == u"OX4" || k == u"OX5" || k == u"OX6" || k == u"OX7")) {
            // A profile holds one template of each kind; later lines of a kind replace the first.
            ExplorerProject& p = Tree[size_t(projects - 1)];
            if (p.Circuits.empty()) p.Circuits.resize(1);
            ExplorerCircuit& c = p.Circuits.front();
            if (k == u"OX4") {
                c.Info = n;
            } else if (k == u"OX5") {
                c.Schematic.Info = n;
            } else if (k == u"OX6") {
                c.Schematic.Pages.assign(1, n);
            } else {
                c.Layout = n;
            }
        }
    }
}

// Looks up by 1-based line position and does not compare the line's key with `key`, so callers
// count on the profile listing its templates in order. Past the end, a bare node with just the key
// is returned, which still allows valid node keys to be built.
ExplorerNode ExplorerModel::templateAt(int position, const char* key) const {
    if (position >= 1 && position <= int(ProfileNodes.size())) return ProfileNodes[size_t(position - 1)];
    ExplorerNode n;
    n.Key = QString::fromLatin1(key);
    return n;
}

void ExplorerModel::CreateHiers() {
    if (Tree.empty()) Tree.resize(1);
    std::vector<ExplorerCircuit>& circuits = Tree.front().Circuits;
    circuits.clear();
    const ExplorerNode circuitT = templateAt(4, "OX4"), folderT = templateAt(5, "OX5"),
                       pageT = templateAt(6, "OX6"), layoutT = templateAt(7, "OX7");
    // The walk below switches the kernel's current circuit, so both settings are saved here and
    // put back at the end.
    const int32_t hierBefore = DB_CurHier(), pageBefore = DB_CurPage();
    const int32_t hierMap = DB_HierarchyMap();
    int32_t pos = OM_GetFirst(hierMap);
    for (;;) {
        const int32_t id = OM_SearchMask(hierMap, pos, 0, 0);
        if (id == 0) break;
        if (id < 1) continue;  // the simulator's flat circuit is no circuit of the design
        DB_SetCurHier(id);
        // Numbered by place in the model: kernel ids 3 and 7 as the only circuits become "OX4_1"
        // and "OX4_2". The folder and layout of a circuit carry the same number.
        const QString n = QString::number(circuits.size() + 1);
        ExplorerCircuit c;
        c.Info = circuitT;
        c.Info.ObjectName = ObjectName(OM_Object(hierMap, id));
        c.Info.Key = circuitT.Key + u'_' + n;
        c.Schematic.Info = folderT;
        c.Schematic.Info.Key = folderT.Key + u'_' + n;
        c.Layout = layoutT;
        c.Layout.Key = layoutT.Key + u'_' + n;
        // Fetched anew for each circuit, after it has been made current, because the page map is
        // that of the current circuit.
        const int32_t pageMap = DB_PageMap();
        int32_t ppos = OM_GetFirst(pageMap);
        for (;;) {
            const int32_t page = OM_SearchMask(pageMap, ppos, 0, 0);
            if (page == 0) break;
            ExplorerNode e = pageT;
            e.ObjectName = ObjectName(DB_Page(page));
            // The second page of the third circuit gets "OX6_3_2".
            e.Key = pageT.Key + u'_' + n + u'_' + QString::number(c.Schematic.Pages.size() + 1);
            c.Schematic.Pages.push_back(e);
        }
        circuits.push_back(c);
    }
    // The circuit goes back first, since the page is set within the current circuit.
    DB_SetCurHier(hierBefore);
    DB_SetCurPage(pageBefore);
}

void ExplorerModel::RecreatePagestruct(int circuit, int page) {
    if (Tree.empty() || circuit < 1 || circuit > int(Tree.front().Circuits.size())) return;
    std::vector<ExplorerNode>& pages = Tree.front().Circuits[size_t(circuit - 1)].Schematic.Pages;
    if (page < 1 || page > int(pages.size())) return;
    // Deleting page 2 of "OX6_1_1", "OX6_1_2", "OX6_1_3" moves the third entry into the second
    // place and rewrites its key to "OX6_1_2"; the leftover last entry is then dropped. The
    // unpacked parts are read from index 1, hence the test for at least 4 elements. For the last
    // page the loop does not run.
    for (size_t i = size_t(page - 1); i + 1 < pages.size(); ++i) {
        const QStringList parts = UnpackUnderscore(pages[i + 1].Key);
        pages[i] = pages[i + 1];
        if (parts.size() >= 4)
            pages[i].Key = parts[1].trimmed() + u'_' + parts[2].trimmed() + u'_' +
                           QString::number(parts[3].trimmed().toInt() - 1);
    }
    pages.pop_back();
}

QString ExplorerModel::circuitName(int circuit) const {
    if (Tree.empty() || circuit < 1 || circuit > int(Tree.front().Circuits.size())) return {};
    return Tree.front().Circuits[size_t(circuit - 1)].Info.ObjectName;
}

QString ExplorerModel::pageName(int circuit, int page) const {
    if (Tree.empty() || circuit < 1 || circuit > int(Tree.front().Circuits.size())) return {};
    const auto& pages = Tree.front().Circuits[size_t(circuit - 1)].Schematic.Pages;
    if (page < 1 || page > int(pages.size())) return {};
    return pages[size_t(page - 1)].ObjectName;
}

// Counts model entries, not kernel circuits: between SetDatabaseInfo and CreateHiers a template
// circuit counts as 1.
int ExplorerModel::circuitCount() const {
    return Tree.empty() ? 0 : int(Tree.front().Circuits.size());
}

// The title is trusted only while its 8-bit form equals the name the kernel holds. With the title
// "Board" and a kernel name of "Board2", "Board2" is shown.
QString ExplorerModel::projectName() const {
    const QString held = ObjectName(DB_DataBase()).trimmed();
    const QString title = ProjectTitle.trimmed();
    return !title.isEmpty() && Ansi(title) == Ansi(held) ? title : held;
}

// Selection and open nodes are remembered by key, as the nodes themselves go with Clear. Because
// keys hold positions, after a circuit is removed "OX4_2" restores the state onto whichever
// circuit is now second.
void ExplorerModel::BuildTree(forms::TreeView& tree, const QString& pageName) {
    QString remembered;
    if (forms::TreeView::Node* s = tree.SelectedItem()) remembered = s->Key();
    // What the user had open stays open: a new circuit does not hide the pages of the others.
    QStringList expanded;
    for (int i = 1; i <= tree.NodeCount(); ++i)
        if (forms::TreeView::Node* n = tree.NodeAt(i); n && n->Expanded()) expanded << n->Key();
    // Paired with the restore near the end; a return added in between would leave the wait cursor
    // on.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    tree.Clear();
    if (Tree.empty()) Tree.resize(1);
    ExplorerProject& project = Tree.front();
    project.Info.ObjectName = projectName();
    // A key already shown (a profile with two templates of one key) is left out rather than failing
    // the whole build.
    auto add = [&](const QString& parent, const ExplorerNode& n,
                   const QString& text) -> forms::TreeView::Node* {
        // Leaving a node out returns null, and nodes whose parent key is not in the tree are left
        // out too. An empty parent key passes as top level, which is how the root gets in.
        if (n.Key.isEmpty() || tree.Nodes(n.Key)) return nullptr;
        if (!parent.isEmpty() && !tree.Nodes(parent)) return nullptr;
        const int image = n.Image >= 1 && n.Image <= 11 ? n.Image : 0;
        return &tree.Add(parent, forms::TreeView::Child, n.Key, text, image);
    };
    forms::TreeView::Node* last = add(QString(), RootInfo, RootInfo.Caption);
    if (auto* n = add(RootInfo.Key, TopInfo, TopInfo.Caption)) last = n;
    if (auto* n = add(RootInfo.Key, project.Info, bracketed(project.Info))) last = n;
    for (const ExplorerCircuit& c : project.Circuits) {
        if (auto* n = add(project.Info.Key, c.Info, bracketed(c.Info))) last = n;
        if (auto* n = add(c.Info.Key, c.Schematic.Info, c.Schematic.Info.Caption)) last = n;
        if (auto* n = add(c.Info.Key, c.Layout, c.Layout.Caption)) last = n;
        for (const ExplorerNode& p : c.Schematic.Pages) {
            forms::TreeView::Node* n = add(c.Schematic.Info.Key, p, bracketed(p));
            if (!n) continue;
            last = n;
            if (!pageName.isEmpty() && pageName.trimmed() == p.ObjectName.trimmed()) n->EnsureVisible();
        }
    }
    for (const QString& key : expanded)
        if (forms::TreeView::Node* n = tree.Nodes(key)) n->setExpanded(true);
    if (last) last->EnsureVisible();
    QApplication::restoreOverrideCursor();
    if (!remembered.isEmpty())
        if (forms::TreeView::Node* n = tree.Nodes(remembered)) tree.setSelectedItem(n);
}

// The model is renewed even without a tree. Only the node's text changes, so selection and open
// nodes stay as they are, unlike with BuildTree.
void ExplorerModel::UpdatePrjtreeName(forms::TreeView* tree) {
    if (Tree.empty()) Tree.resize(1);
    ExplorerNode& info = Tree.front().Info;
    info.ObjectName = projectName();
    if (!tree) return;
    for (int i = 1; i <= tree->NodeCount(); ++i) {
        forms::TreeView::Node* n = tree->NodeAt(i);
        if (n && n->Key() == u"OX3") {
            n->setText(bracketed(info));
            return;
        }
    }
}

}  // namespace oxl::main
