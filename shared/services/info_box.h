#pragma once
// The information box: a resizable window beside the module's windows that shows a longer report in a
// scrollable text box, above the other windows, until the user closes it; the next report replaces the
// text. Its name is the deliverable's (SCHINFOB, THMINFOB, WIMPINFO, OXLINFOB).
#include <QFrame>
#include <QPlainTextEdit>
#include <QPushButton>

#include "oxlshared_export.h"
#include "platform/forms/form.h"
#include "shared/module_context.h"

namespace oxl::shared {

class OXLSHARED_EXPORT InfoBox : public forms::WindowForm {
    Q_OBJECT
public:
    InfoBox(ModuleContext& ctx, const QString& formName);

    forms::Ctl<QPlainTextEdit> F_TxtBuffer;
    forms::Ctl<QFrame> F_FClose;
    forms::Ctl<QPushButton> F_Return;
    bool placed = false;  // shown once: later reports leave the box where it is

    void F_Return_Click();
    void Form_Load() override;
    void Form_Resize() override;
    void Form_KeyDown(int& KeyCode, int& Shift) override;
    void Form_KeyUp(int& KeyCode, int& Shift) override;

private:
    void createControls() override;
    void connectHandlers() override;
    bool localisesOnResize() const;
    ModuleContext& ctx_;
};

// The information box's name in a deliverable: SCHINFOB for the SPICE editor and the simulator,
// THMINFOB for the thermal analyser, WIMPINFO for the wire-list import, OXLINFOB for the main program.
OXLSHARED_EXPORT QString InfoBoxName(const QString& moduleKey);
// Shows the deliverable's box without waiting, top-most, with the text (loading it first when needed).
// The box's first show puts it at the top left corner of `placeAt` when one is given; after that, open or
// closed, it keeps the place the user left it at and only gets the new text.
OXLSHARED_EXPORT InfoBox& ShowInfoText(ModuleContext& ctx, const QString& text,
                                       const QWidget* placeAt = nullptr);

}  // namespace oxl::shared
