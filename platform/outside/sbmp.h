#pragma once
// The adapter library "O2KSBMPE": the sub-circuit adapter, which turns the .SUBCKT blocks of a SPICE library
// file into ".SBC" files of a family in the sub-circuit folder and records them in "SUBCIR.IDX", and the
// model parameter adapter, which for now lists the .MODEL statements of a model file.
#include <QString>
#include <QStringList>
#include <QWidget>
#include <string_view>
#include <vector>

#include "oxl_outside_export.h"

class QComboBox;
class QLabel;
class QTreeWidget;
class QPlainTextEdit;

namespace oxl::sbmp {

OXL_OUTSIDE_EXPORT int SBMP_ServerPath(std::string_view systemFolder);  // stores the folder; 0
OXL_OUTSIDE_EXPORT int SBMP_LoadSBCA();    // sub-circuit adapter dialog (modeless)
OXL_OUTSIDE_EXPORT int SBMP_LoadMPLE();    // model parameter adapter dialog
OXL_OUTSIDE_EXPORT int SBMP_DeleteDlgs();  // closes both dialogs

struct SubcktBlock {
    QString name;  // as written in the library
    QStringList nodes;
    QString description;  // the first comment line of the block
    QString header;       // the .SUBCKT line with its continuation lines joined
    QStringList body;     // the lines between .SUBCKT and .ENDS, unchanged
    QString refusal;      // why the block cannot become a sub-circuit file ("" when it can)
};
// The .SUBCKT blocks of a SPICE library text ("+" continuation lines joined to the line before).
OXL_OUTSIDE_EXPORT std::vector<SubcktBlock> parseSpiceLibrary(const QString& text);
// The ".SBC" text of a block: the .SUBCKT line upper-cased, "*<description>, <n>", n "*Node <k>,<name>"
// lines, the body, ".ENDS <NAME>"; CR LF line ends. Commas of the description become ";" so that the
// header keeps its two fields.
OXL_OUTSIDE_EXPORT QString sbcText(const SubcktBlock& block);

struct WriteResult {
    QStringList written;  // file paths
    QStringList refused;  // "<name>: <reason>"
    QString error;        // the index could not be written
};
// Writes each block as "<NAME>.SBC" into <sbkFolder>/<family> (the folder is made when missing) and puts
// one record per written file into "SUBCIR.IDX", replacing a record of the same name and family.
OXL_OUTSIDE_EXPORT WriteResult writeSubcircuits(const QString& sbkFolder, const QString& family,
                                                const std::vector<SubcktBlock>& blocks);
// One index line "X|<NAME>|library|<description>|<FAMILY>| <k>"; a field holding "|" is quoted.
OXL_OUTSIDE_EXPORT QString indexRecord(const QString& name, const QString& description, const QString& family,
                                       int nodeCount);
// The "*.MODEL" statements of a SPICE model text: "<name> <kind>".
OXL_OUTSIDE_EXPORT QStringList listModels(const QString& text);

// The sub-circuit adapter dialog.
class OXL_OUTSIDE_EXPORT SubcircuitAdapterDialog : public QWidget {
    Q_OBJECT
public:
    explicit SubcircuitAdapterDialog(QString sbkFolder, QWidget* parent = nullptr);
    bool openLibrary();                     // asks for the file through the interaction service
    bool loadLibrary(const QString& path);  // lists its blocks
    WriteResult writeChecked();             // the checked blocks, with their edited descriptions
    QTreeWidget& blocks() { return *tree_; }
    QComboBox& family() { return *family_; }
    QLabel& status() { return *status_; }
    const QString& sbkFolder() const { return sbk_; }

private:
    QString sbk_;
    std::vector<SubcktBlock> parsed_;
    QTreeWidget* tree_ = nullptr;
    QComboBox* family_ = nullptr;
    QLabel* status_ = nullptr;
    QLabel* file_ = nullptr;
};

// The model parameter adapter dialog (listing only until model libraries can be written).
class OXL_OUTSIDE_EXPORT ModelAdapterDialog : public QWidget {
    Q_OBJECT
public:
    explicit ModelAdapterDialog(QWidget* parent = nullptr);
    bool openModelFile();
    bool loadModelFile(const QString& path);
    QStringList models() const;

private:
    QPlainTextEdit* list_ = nullptr;
};

// The dialogs and folder the library keeps between calls (tests look).
OXL_OUTSIDE_EXPORT SubcircuitAdapterDialog* subcircuitDialog();
OXL_OUTSIDE_EXPORT ModelAdapterDialog* modelDialog();
OXL_OUTSIDE_EXPORT QString serverPath();
// The sub-circuit folder: "OXSsbk" of the settings file, else OXS_SBK of the data folder.
OXL_OUTSIDE_EXPORT QString subcircuitFolder();

}  // namespace oxl::sbmp
