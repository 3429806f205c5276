#pragma once
// The project explorer's model and tree: node templates from the explorer profile, one entry per circuit,
// schematic folder, layout and page of the open project, the node keys ("OX4_2", "OX6_1_3") every part of
// the main program reads, and the drawing of the tree view from the model.
#include <QString>
#include <cstdint>
#include <vector>

#include "oxlen_main_export.h"

namespace oxl::forms {
class TreeView;
}

namespace oxl::main {

struct OXLEN_MAIN_EXPORT ExplorerNode {
    QString Keyword, Key, Caption;
    int16_t Value1 = 0, Value2 = 0;
    QString Text1, ObjectName;
    int16_t Image = 0;  // 1 to 11 in the explorer image list
    bool Flag1 = false, Flag2 = false;
};

struct ExplorerPageFolder {
    ExplorerNode Info;
    std::vector<ExplorerNode> Pages;
};

struct ExplorerCircuit {
    ExplorerNode Info;
    ExplorerPageFolder Schematic;
    ExplorerNode Layout;
};

struct ExplorerProject {
    ExplorerNode Info;
    std::vector<ExplorerCircuit> Circuits;
};

class OXLEN_MAIN_EXPORT ExplorerModel {
public:
    // The profile's "EXP" lines in file order (the templates "OX1" to "OX7").
    std::vector<ExplorerNode> ProfileNodes;
    ExplorerNode RootInfo, TopInfo;
    std::vector<ExplorerProject> Tree{ExplorerProject{}};
    // The project's title (its file's own name): shown where the kernel holds the name only in its 8-bit
    // letters ("схема" as "?????").
    QString ProjectTitle;

    // Copies the profile's templates into the model, which is made anew.
    void SetDatabaseInfo();
    // One entry per circuit (ids 1 and above, in map order) and page of the open project; the kernel's
    // current circuit and page are the same afterwards.
    void CreateHiers();
    // The deleted page p (1-based) of circuit c leaves the model; later pages move up and are renumbered.
    void RecreatePagestruct(int circuit, int page);

    // Names by node numbers (1-based); "" when the model has no such entry.
    QString circuitName(int circuit) const;
    QString pageName(int circuit, int page) const;
    int circuitCount() const;

    // Clears the tree view and builds it from the model; pageName (when not empty) names a page node to
    // make visible. The node selected before is selected again when its key still exists.
    void BuildTree(forms::TreeView& tree, const QString& pageName);
    // Renews the project node's text from the open database's name.
    void UpdatePrjtreeName(forms::TreeView* tree);

private:
    ExplorerNode templateAt(int position, const char* key) const;
    QString projectName() const;
};

// The template key of a node key: its first three characters.
OXLEN_MAIN_EXPORT QString NodeFamily(const QString& key);

}  // namespace oxl::main
