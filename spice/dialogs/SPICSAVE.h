#pragma once
// SPICSAVE: the last step of saving the current circuit's netlist as a circuit (".CIR") or subcircuit
// (".SBC") file: shows the chosen file and takes the description comment; for a subcircuit the file's base
// name becomes the subcircuit's name. The dialog writes nothing; SaveNetlistAs does.
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "o2kspced_export.h"
#include "platform/forms/controls.h"
#include "platform/forms/form.h"
#include "shared/module_context.h"
#include "spice/data/module.h"

namespace oxl::spice {

// What the save command and the dialog share.
struct NetlistSave {
    int32_t SaveKind = 0;  // 0 circuit file, 1 subcircuit file
    QString SaveFilePath;  // as chosen, letter case kept
    QString SaveComment;
    QString SubcircuitFileName;
    bool DialogAccepted = false;
};

// The subcircuit name of a file path: the base name before the last ".SBC" (any case), cut after the last
// "\", "/" or ":", in upper case. "C:\WORK\AMP.SBC", "D:AMP.SBC" and "amp.sbc" all give "AMP".
O2KSPCED_EXPORT QString SubcircuitNameOfPath(const QString& path);
// True when the path's name ends in the extension of the kind (".CIR" 0, ".SBC" 1) in any letter case.
O2KSPCED_EXPORT bool HasSaveExtension(const QString& path, int32_t kind);

class O2KSPCED_EXPORT SPICSAVE : public forms::DialogForm {
    Q_OBJECT
public:
    SPICSAVE(shared::ModuleContext& ctx, NetlistSave& save);

    forms::Ctl<QGroupBox> F_CirPan, Frame3D1;
    forms::Ctl<QLineEdit> F_OutComment;
    forms::Ctl<QLabel> F_File;
    forms::Ctl<QPushButton> F_Accept, F_Cancel;

    void Form_Load() override;
    void Form_KeyUp(int& KeyCode, int& Shift) override;
    void F_Accept_Click();
    void F_Cancel_Click();

private:
    void createControls() override;
    void connectHandlers() override;
    QString msg(const char* english, const char* number) const;

    shared::ModuleContext& ctx_;
    NetlistSave& s_;
};

// The editor's "Save as Circuit" (kind 0) and "Save as SubCircuit" (kind 1): asks for the file, shows
// SPICSAVE and writes the current circuit's netlist; a subcircuit save offers to rebuild the subcircuit
// index. True when a file was written.
O2KSPCED_EXPORT bool SaveNetlistAs(shared::ModuleContext& ctx, SpiceModule& m, int32_t kind);

}  // namespace oxl::spice
