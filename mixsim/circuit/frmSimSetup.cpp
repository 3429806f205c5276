#include "mixsim/circuit/frmSimSetup.h"

#include <QLabel>
#include <QRegularExpression>

#include "mixsim/hooks.h"
#include "oxlkrn/kernel.h"
#include "platform/compat/codec.h"
#include "platform/engines/mixsim/oxlsim.h"
#include "platform/forms/registry.h"
#include "platform/ui/interaction.h"
#include "shared/modal.h"
#include "shared/services/help.h"

namespace oxl::mixsim {

SimParamSample ParseSimParamSample(const QString& text) {
    SimParamSample s;
    const QString upToEnd =
        text.left(text.indexOf(QChar(u'\0')) < 0 ? text.size() : text.indexOf(QChar(u'\0')));
    const QStringList f = upToEnd.split(u'\t');
    if (f.size() != 3) return s;
    s.Name = f[0].trimmed();
    s.Values = {f[1].trimmed()};
    s.Description = f[2].trimmed();
    const qsizetype open = s.Description.indexOf(u'{');
    const qsizetype close = open < 0 ? -1 : s.Description.indexOf(u'}', open + 1);
    if (close > open) {
        const QString inner = s.Description.mid(open + 1, close - open - 1).trimmed();
        if (!inner.isEmpty())
            for (const QString& v : inner.split(u',')) s.Values << v.trimmed();
    }
    return s;
}

QString DescriptionUnit(const QString& description) {
    const qsizetype open = description.indexOf(u'[');
    const qsizetype close = open < 0 ? -1 : description.indexOf(u']', open + 1);
    return close > open ? description.mid(open + 1, close - open - 1).trimmed() : QString();
}

bool LooksLikeNumber(const QString& text) {
    static const QRegularExpression number(QStringLiteral("^[ \\t]*[+-]?([0-9]|[.,][0-9])"));
    return number.match(text).hasMatch();
}

frmSimSetup::frmSimSetup(shared::ModuleContext& ctx, SimWindowApi& api)
    : forms::DialogForm(ctx, QStringLiteral("frmSimSetup")), ctx_(ctx), api_(api) {}

void frmSimSetup::createControls() {
    using forms::makeControl;
    resize(forms::twipsToPixels(7800), forms::twipsToPixels(6300));
    setBorderStyle(3);
    setCaption(QStringLiteral("Component Parameter Setup"));
    setTag(QStringLiteral("17406"));
    KeyPreview = true;
    TabParamSetup = makeControl<QTabWidget>(*this, nullptr, "TabParamSetup", {120, 120, 7560, 6060});
    auto* page = new QWidget;
    TabParamSetup->addTab(page, QStringLiteral("Assign Parameters"));
    lblComp = makeControl<QLabel>(*this, page, "lblComp", {120, 180, 1500, 285},
                                  QStringLiteral("Component :"), "99461");
    lblCode = makeControl<QLabel>(*this, page, "lblCode", {120, 540, 1500, 285},
                                  QStringLiteral("Sim. Function :"), "17405");
    lblDesc = makeControl<QLabel>(*this, page, "lblDesc", {120, 900, 1500, 285},
                                  QStringLiteral("Description :"), "17393");
    opnComp = makeControl<forms::O2kPanel>(*this, page, "opnComp", {1680, 150, 5520, 315});
    opnSim = makeControl<forms::O2kPanel>(*this, page, "opnSim", {1680, 510, 5520, 315});
    opnDesc = makeControl<forms::O2kPanel>(*this, page, "opnDesc", {1680, 870, 5520, 315});
    ogrdPrimlist = makeControl<forms::O2kGrid>(*this, page, "ogrdPrimlist", {120, 1320, 7080, 3480});
    cmdSetup = makeControl<QPushButton>(*this, page, "cmdSetup", {120, 4980, 1260, 375},
                                        QStringLiteral("Setup"), "991205");
    cmdHelp = makeControl<QPushButton>(*this, page, "cmdHelp", {1500, 4980, 1260, 375},
                                       QStringLiteral("Help"), "99746");
    cmdAccept = makeControl<QPushButton>(*this, page, "cmdAccept", {4560, 4980, 1260, 375},
                                         QStringLiteral("Accept"), "99177 ");
    cmdCancel = makeControl<QPushButton>(*this, page, "cmdCancel", {5940, 4980, 1260, 375},
                                         QStringLiteral("Cancel"), "99388");
    for (QPushButton* b : {cmdSetup.data(), cmdHelp.data(), cmdAccept.data(), cmdCancel.data()})
        b->setAutoDefault(false);
    setCancelButton(cmdCancel);
}

void frmSimSetup::connectHandlers() {
    connect(cmdAccept, &QPushButton::clicked, this, [this] { cmdAccept_Click(); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
    connect(cmdSetup, &QPushButton::clicked, this, [this] { cmdSetup_Click(); });
    connect(cmdHelp, &QPushButton::clicked, this, [this] { cmdHelp_Click(); });
    forms::O2kGrid* g = ogrdPrimlist;
    connect(g, &forms::O2kGrid::ListItemPick, this,
            [this](int list, int col, int row) { ogrdPrimlist_ListItemPick(list, col, row); });
    connect(g, &forms::O2kGrid::ListCellLeave, this,
            [this](int list, int col, int row) { ogrdPrimlist_ListCellLeave(list, col, row); });
    connect(g, &forms::O2kGrid::EditEnd, this, [this](int col, int row) { ogrdPrimlist_EditEnd(col, row); });
}

void frmSimSetup::Form_Load() {
    ComponentId = api_.module().cpDCid;
    shared::LocaliseFormFonts(ctx_, *this);
    std::string description;
    api_.module().SimParamCount = mm::MM_GetSimParamCount(api_.module().ProbeRecord, description);
    TabParamSetup->setTabText(0, ctx_.message(QStringLiteral("Assign Parameters"), QStringLiteral("17395")));
    const int buttons = mm::MM_EnableHlpSetButton();
    cmdSetup->setVisible(buttons == 1 || buttons == 3);
    cmdHelp->setVisible(buttons == 2 || buttons == 3);
    ogrdPrimlist->hide();
    LoadParam(1);
    TabParamSetup->setCurrentIndex(0);
}

void frmSimSetup::Form_Unload(int& Cancel) {
    Q_UNUSED(Cancel);
    if (Accepted)
        mm::MM_ParamAccept(ComponentId);
    else
        mm::MM_ParamCancel();
    Accepted = false;
}

void frmSimSetup::Form_KeyUp(int& KeyCode, int& Shift) {
    if (KeyCode == 112 && Shift == 2) shared::ShowHelpTopic(ctx_);
}

void frmSimSetup::LoadParam(int32_t mode) {
    filling_ = true;
    SimParamSamples.assign(1, SimParamSample{});
    ListChoiceIndex.assign(1, 0);
    for (int32_t i = 0; i < api_.module().SimParamCount; ++i) {
        std::string buffer(2048, ' ');
        mm::MM_SimSample(i, buffer, mode);
        SimParamSamples.push_back(ParseSimParamSample(compat::fromAnsi(buffer)));
    }
    forms::O2kGrid& g = *ogrdPrimlist;
    g.setDropDownLists(0);
    g.ClearCells();
    g.setRows(2);
    g.setCols(3);
    g.setFixedRows(1);
    g.setTextMatrix(0, 0, ctx_.message(QStringLiteral("Parameters"), QStringLiteral("16165")));
    g.setTextMatrix(0, 1, ctx_.message(QStringLiteral("Values"), QStringLiteral("18115")));
    g.setTextMatrix(0, 2, ctx_.message(QStringLiteral("Description"), QStringLiteral("99542 ")));
    for (int c = 0; c < 3; ++c) g.setTextMatrix(1, c, QString());
    int shown = 0;
    for (size_t e = 1; e < SimParamSamples.size(); ++e)
        if (!SimParamSamples[e].Name.trimmed().isEmpty()) ++shown;
    if (shown > 1) g.setRows(shown + 1);
    g.setEditable(true);
    int row = 0, lists = 0;
    for (size_t e = 1; e < SimParamSamples.size(); ++e) {
        const SimParamSample& s = SimParamSamples[e];
        if (s.Name.trimmed().isEmpty()) continue;
        ++row;
        g.setTextMatrix(row, 0, s.Name);
        g.setTextMatrix(row, 1, s.Values[0]);
        g.setTextMatrix(row, 2, s.Description);
        if (s.Values.size() > 1) {
            g.setDropDownLists(++lists);
            ListChoiceIndex.push_back(0);
            g.SetListCell(1, row, lists, true);
            for (qsizetype j = 1; j < s.Values.size(); ++j) {
                g.AddListItem(lists, s.Values[j], int(j - 1));
                if (s.Values[0].trimmed() == s.Values[j].trimmed())
                    ListChoiceIndex[size_t(lists)] = int(j - 1);
            }
        } else {
            g.SetNumberCell(1, row, false);
            g.setCellKind(row, 1, forms::O2kGrid::CellKind::Edit);
        }
    }
    g.fitColumns();
    g.show();
    filling_ = false;
}

int frmSimSetup::sampleIndexOf(const QString& name) const {
    for (size_t e = 0; e < SimParamSamples.size(); ++e)
        if (SimParamSamples[e].Name == name) return int(e);
    return -1;
}

void frmSimSetup::SendParamValue(float value, const QString& name) {
    const int e = sampleIndexOf(name);
    if (e >= 1) mm::MM_SetParamValue(value, e - 1);
}

void frmSimSetup::ogrdPrimlist_ListItemPick(int list, int, int) {
    if (filling_ || list < 1 || size_t(list) >= ListChoiceIndex.size()) return;
    const int s = ogrdPrimlist->ListIndex(list);
    if (s == ListChoiceIndex[size_t(list)]) return;
    const int e = sampleIndexOf(ogrdPrimlist->TextMatrix(ogrdPrimlist->Row(), 0));
    if (e >= 1) mm::MM_DropDownListSel(e - 1, s);
    ogrdPrimlist->EndListPick();
}

void frmSimSetup::ogrdPrimlist_ListCellLeave(int, int, int) {
    if (filling_) return;
    ogrdPrimlist->hide();
    LoadParam(0);
    ogrdPrimlist->show();
}

QString frmSimSetup::formatValue(double value, const QString& unit) {
    char buffer[1024] = {};
    std::string u = compat::toAnsi(unit).toStdString();
    const int32_t n = E_FormatFloatValue(buffer, value, u, 0, -10, 1);
    QString text = compat::fromAnsi(QByteArray(buffer, std::clamp(n, 0, 1023)));
    const qsizetype micro = text.indexOf(QChar(0xB5));
    if (micro >= 0) text.replace(micro, 1, ctx_.message(QStringLiteral("\u00B5"), QStringLiteral("991454")));
    return text;
}

void frmSimSetup::ogrdPrimlist_EditEnd(int col, int row) {
    if (filling_ || col != 1 || row < 1) return;
    forms::O2kGrid& g = *ogrdPrimlist;
    const QString name = g.TextMatrix(row, 0);
    const QString text = g.TextMatrix(row, 1);
    // A value that is no number would reach the engine as 0: refused, the engine's value shown again.
    if (!LooksLikeNumber(text)) {
        ctx_.ui().beep();
        const int e = sampleIndexOf(name);
        filling_ = true;
        g.setTextMatrix(row, 1, e >= 0 ? SimParamSamples[size_t(e)].Values[0] : QString());
        filling_ = false;
        return;
    }
    const float v = float(E_GetFloatValue(compat::toAnsi(text).constData()));
    filling_ = true;
    g.setTextMatrix(row, 1, formatValue(v, DescriptionUnit(g.TextMatrix(row, 2))));
    filling_ = false;
    SendParamValue(v, name);
    // The engine's value is what a later refusal shows again.
    if (const int e = sampleIndexOf(name); e >= 1)
        SimParamSamples[size_t(e)].Values[0] = g.TextMatrix(row, 1);
}

void frmSimSetup::cmdSetup_Click() {
    mm::MM_SetupParam(this);
    ogrdPrimlist->hide();
    LoadParam(1);
    ogrdPrimlist->show();
}

void frmSimSetup::cmdHelp_Click() {
    std::string file(1024, ' '), key(1024, ' ');
    mm::MM_HelpFile(file, key);
    shared::ShowHelpTopic(ctx_);
}

void frmSimSetup::cmdAccept_Click() {
    Accepted = true;
    ctx_.forms().unload(*this);
}

void frmSimSetup::cmdCancel_Click() {
    Accepted = false;
    ctx_.forms().unload(*this);
}

void ShowParameterSetup(SimWindowApi& api) {
    SimModule& m = api.module();
    shared::ModuleContext& ctx = api.context();
    KComponentRecord rec;
    KSymbolRecord sym;
    const bool readable =
        m.cpDCid != 0 && C_ReadComponent(m.cpDCid, rec) != 0 && S_ReadSymbol(rec.symbolId, sym) != 0;
    m.PickedSymbolName = readable && sym.name ? compat::fromAnsi(sym.name).trimmed().left(15) : QString();
    m.PickedSimFunction = readable ? sym.simCode : 0;
    if (m.PickedSimFunction == 0) {
        ctx.ui().beep();
        api.setStatusText(ctx.message(QStringLiteral("No Simulation function attached to component "),
                                      QStringLiteral("17305")) +
                          m.PickedSymbolName);
        return;
    }
    std::string description;
    m.SimParamCount = mm::MM_GetSimParamCount(m.ProbeRecord, description);
    if (m.SimParamCount == -1 || m.SimParamCount == 0) {
        ctx.ui().beep();
        api.setStatusText(
            m.SimParamCount == -1
                ? QString::number(m.PickedSimFunction) +
                      ctx.message(QStringLiteral(" not found"), QStringLiteral("99963"))
                : m.PickedSymbolName +
                      ctx.message(QStringLiteral(" is not properly added. Preprocess the circuit"),
                                  QStringLiteral("17299")));
        return;
    }
    frmSimSetup& form = ctx.forms().load<frmSimSetup>(ctx, api);
    form.TabParamSetup->setTabText(
        0, ctx.message(QStringLiteral("Assign Parameters "), QStringLiteral("17298")));
    form.opnComp->setCaption(m.PickedSymbolName);
    form.opnSim->setCaption(QString::number(m.PickedSimFunction));
    form.opnDesc->setCaption(compat::fromAnsi(QByteArray::fromStdString(description)).trimmed());
    shared::ShowModal(ctx, form, {shared::ModalOptions::Place::OverMainWindow});
    E_SysTable(18)[0] = 1;
    E_SysTable(18)[1] = E_SysTable(18)[2] = E_SysTable(18)[3] = 0;
}

}  // namespace oxl::mixsim
