// What the SPICE editor shows over itself: its dialogs (modal at the editor's corner), tool windows, the
// information box over the drawing and the question asked at the pointer.
#include "spice/window/SPICMAIN.h"

#include <QEvent>
#include <cmath>

#include "platform/forms/registry.h"
#include "platform/ui/interaction.h"
#include "shared/services/info_box.h"
#include "shared/services/module_state.h"
#include "spice/dialogs/dialog_show.h"
#include "spice/tools/dialog_launcher.h"

namespace oxl::spice {

namespace {
// Draws the editor's view again when the box it watches is hidden or closed: what the box covered is not
// kept by the view.
class RedrawWhenHidden : public QObject {
public:
    RedrawWhenHidden(QObject* box, SPICMAIN& editor) : QObject(box), editor_(editor) {
        setObjectName(QStringLiteral("RedrawWhenHidden"));
    }
    bool eventFilter(QObject*, QEvent* e) override {
        if ((e->type() == QEvent::Hide || e->type() == QEvent::Close) && !editor_.Unloading)
            editor_.RequestRedraw();
        return false;
    }

private:
    SPICMAIN& editor_;
};
}  // namespace

void SPICMAIN::showInfoBox(const QString& text) {
    shared::InfoBox& box = shared::ShowInfoText(ctx_, text, ViewPicture);
    QWidget& w = box.widget();
    if (!w.findChild<RedrawWhenHidden*>(QStringLiteral("RedrawWhenHidden"), Qt::FindDirectChildrenOnly))
        w.installEventFilter(new RedrawWhenHidden(&w, *this));
}

void SPICMAIN::HideInfoBox() {
    shared::InfoBox* box = ctx_.forms().find<shared::InfoBox>();
    if (box && !box->isUnloaded() && box->widget().isVisible()) box->widget().hide();
}

bool SPICMAIN::ShowDialogAtMain(forms::FormBase& dialog) {
    if (dialog.isUnloaded()) return false;
    // The information box would cover the dialog's work: it goes while a dialog opens.
    HideInfoBox();
    m_.DialogOpening = true;
    // Modal through the interaction service, which scripted tests answer; counted in the published state.
    ShowDialogAtEditor(ctx_, dialog);
    RequestRedraw();  // what the dialog covered
    return true;
}

bool SPICMAIN::ShowDialogAtMain(const QString& formName) {
    const SpiceDialogMaker maker = Dialogs.find(formName);
    forms::FormBase* dialog = maker ? maker(*this) : nullptr;
    if (!dialog) {
        ShowStatusMessage(formName + QStringLiteral(": not yet available"));
        return false;
    }
    return ShowDialogAtMain(*dialog);
}

bool SPICMAIN::ShowToolWindow(const QString& formName) {
    const SpiceDialogMaker maker = Dialogs.find(formName);
    forms::FormBase* form = maker ? maker(*this) : nullptr;
    if (!form || form->isUnloaded()) {
        ShowStatusMessage(formName + QStringLiteral(": not yet available"));
        return false;
    }
    for (const char* menu : {"M_Edit", "M_File", "M_Preprocess", "M_Sim"})
        if (forms::Tool* t = atvOXLSpice->findTool(QString::fromLatin1(menu))) t->setEnabled(false);
    HideInfoBox();
    m_.DialogOpening = true;
    form->widget().move(0, 0);
    form->widget().setWindowFlag(Qt::WindowStaysOnTopHint, true);
    form->widget().show();
    return true;
}

// A question about what was just clicked, asked where it was clicked: a menu of the question, Yes and No;
// leaving the menu is No.
bool SPICMAIN::QuestionBox(const QString& prompt) {
    forms::Band* confirm = atvOXLSpice->band(QStringLiteral("M_Conf"));
    forms::Tool* query = atvOXLSpice->findTool(QStringLiteral("M_Query"));
    if (!confirm || !query) return ctx_.ui().msgBox(prompt, 4 + 32, m_.FunctionSetCaption) == ui::Answer::Yes;
    ConfirmAnswer = false;
    const QString kept = query->caption();
    query->setCaption(prompt);
    confirm->setCaption(prompt);
    const QPoint at(int(std::lround(view.LastPixelX)), int(std::lround(view.LastPixelY)));
    atvOXLSpice->popupBand(*confirm, ViewPicture->mapToGlobal(at));
    query->setCaption(kept);
    confirm->setCaption(QString());
    return ConfirmAnswer;
}

}  // namespace oxl::spice
