/*
 * Carries diagrams between the viewer module and the project, and simulation results to the
 * viewer. A save is spread over several signals: the stored diagrams are deleted, then for a
 * diagram its description arrives, its curves follow by index, and PassDataCompleted joins and
 * appends them. description_ and curves_ hold the collected parts between these calls, so the
 * order matters. Reading back happens in a single call that feeds the viewer diagram by diagram.
 */
#include "main/host/waveform_exchange.h"

#include "main/host/host_actions.h"
#include "main/host/module_host.h"
#include "main/project/OPTNSMB.h"
#include "oxlkrn/kernel.h"
#include "platform/compat/codec.h"
#include "platform/os/platform.h"
#include "platform/shr/waveform_store.h"
#include "platform/ui/interaction.h"

namespace oxl::main {

WaveformExchange::WaveformExchange(ModuleHost& host) : host_(host) {}
WaveformExchange::~WaveformExchange() = default;

// Looked up anew on each use, so no pointer to a closed viewer is kept. The result is null when no
// viewer runs or the module is of another class, and the handlers then do nothing with it.
com::WaveformViewerModule* WaveformExchange::viewer() const {
    return qobject_cast<com::WaveformViewerModule*>(host_.moduleOf(QStringLiteral("O2KDIAGR")).get());
}

void WaveformExchange::connectViewer(com::WaveformViewerModule& v) {
    using V = com::WaveformViewerModule;
    connect(&v, &V::DeleteDbaseDiagrams, this, &WaveformExchange::DeleteDbaseDiagrams);
    connect(&v, &V::PassDBSaveMcrDesc, this, &WaveformExchange::PassDBSaveMcrDesc);
    connect(&v, &V::PassDBSaveMcrdata, this, &WaveformExchange::PassDBSaveMcrdata);
    connect(&v, &V::PassDataCompleted, this, &WaveformExchange::PassDataCompleted);
    connect(&v, &V::GetDbaseMcrData, this, &WaveformExchange::GetDbaseMcrData);
    connect(&v, &V::PassMetaFileRecords, this, &WaveformExchange::PassMetaFileRecords);
}

void WaveformExchange::AttachSimulationResults() {
    // A second call keeps the first object. Another one would replace it and have to be attached
    // and connected again.
    if (mw_objMcrData_) return;
    mw_objMcrData_ = std::make_unique<shr::WaveformData>();
    mw_objMcrData_->attachEvents(mw_objMcrData_.get());
    connect(mw_objMcrData_.get(), &shr::WaveformData::simulationCompleted, this,
            &WaveformExchange::SimulationCompleted);
}

void WaveformExchange::DeleteDbaseDiagrams() {
    shr::deleteStoredDiagrams();
}

void WaveformExchange::PassDBSaveMcrDesc() {
    if (auto* v = viewer()) description_ = v->GetDiagramDescription();
}

void WaveformExchange::PassDBSaveMcrdata(int32_t CrvNo) {
    auto* v = viewer();
    // A negative index would become a huge number in the cast to size_t below, so it is turned
    // away first.
    if (!v || CrvNo < 0) return;
    // Curves may arrive in any order: if index 2 comes first, the vector grows to three entries
    // and 0 and 1 stay empty until their turn.
    if (curves_.size() <= static_cast<size_t>(CrvNo)) curves_.resize(static_cast<size_t>(CrvNo) + 1);
    curves_[static_cast<size_t>(CrvNo)] = v->GetCurve();
}

void WaveformExchange::PassDataCompleted() {
    shr::StoredDiagram d;
    d.name = compat::toAnsi(description_.name).toStdString();
    d.analysisType = description_.analysisType;
    d.dataKind = description_.dataKind;
    // The header counts the curves that are written: a description that promises more curves than
    // arrived stores the ones that did.
    const size_t count = std::min(curves_.size(), static_cast<size_t>(std::max(description_.curveCount, 0)));
    d.curves.assign(curves_.begin(), curves_.begin() + static_cast<std::ptrdiff_t>(count));
    QString error;
    if (!shr::appendStoredDiagram(d, &error))
        host_.ShowFailure(QStringLiteral("The diagram could not be stored in the project: ") + error);
}

void WaveformExchange::GetDbaseMcrData() {
    auto* v = viewer();
    if (!v) return;
    std::vector<shr::StoredDiagram> diagrams;
    QString error;
    switch (shr::readStoredDiagrams(diagrams, &error)) {
        case shr::StoredDiagramsState::Missing:
            v->NoStoredDiagrams();
            return;
        case shr::StoredDiagramsState::Damaged:
            // Nothing of a damaged file goes to the viewer; the project keeps the file as it is.
            host_.ShowFailure(
                QStringLiteral("The stored diagrams of the project are damaged and were not read: ") + error);
            v->NoStoredDiagrams();
            return;
        case shr::StoredDiagramsState::Read:
            break;
    }
    for (size_t i = 0; i < diagrams.size(); ++i) {
        const shr::StoredDiagram& d = diagrams[i];
        v->SetDiagramName(
            compat::fromAnsi(QByteArrayView(d.name.data(), static_cast<qsizetype>(d.name.size()))));
        v->SetAnalysisType(d.analysisType);
        v->SetDataKind(d.dataKind);
        v->SetCurves(d.curves);
        // StoreDiagram closes a set and must follow the four setters. Its argument is the
        // diagram's position in the file, counted from 0.
        v->StoreDiagram(static_cast<int32_t>(i));
    }
}

void WaveformExchange::SimulationCompleted() {
    if (!mw_objMcrData_) return;
    shr::WaveformData& r = *mw_objMcrData_;
    if (auto* v = viewer()) {
        v->SetCurves(r.curves());
        v->SetDiagramName(compat::fromAnsi(QByteArray::fromStdString(r.dataSetName())));
        v->SetAnalysisType(r.analysisType());
        v->SetDataKind(r.dataKind());
        v->ShowDiagram();
    }
    // The viewer holds its own copy now and a set is never shown twice: a long run's curves are not kept
    // here until the next run.
    r.setCurves({});
}

void WaveformExchange::PassMetaFileRecords() {
    auto* v = viewer();
    if (!v) return;
    const com::WaveformViewerModule::MetaFileRecord meta = v->GetMetaFile();
    // lastIndex is the index of the last byte, not a length: 4 asks for at least 5 bytes. A
    // shorter picture is dropped without a message.
    if (meta.lastIndex < 0 || meta.bytes.size() < qsizetype(meta.lastIndex) + 1) return;
    const QByteArray bytes = meta.bytes.left(qsizetype(meta.lastIndex) + 1);
    const QByteArray name = compat::toAnsi(meta.name);
    // A status of 0 means that the symbol was found. The variable starts at 1, and both the symbol
    // and the part name are checked before anything is created.
    int32_t status = 1, symbol = 0;
    OPTNSMB::FindSymbolHandleByName(status, symbol, meta.name);
    if (OM_FindName(DB_DeviceMap(), name.constData()) != 0 || status == 0) {
        host_.platform().interaction().msgBox(
            host_.Msg("Part/Symbol: ", "99561") + meta.name + host_.Msg(" already exists", "99196"),
            ui::mb::OKOnly | ui::mb::Exclamation, QStringLiteral("Oxlen 2000"));
        return;
    }
    if (DG_PutMetaFileRecords(meta.first, meta.lastIndex, reinterpret_cast<const uint8_t*>(bytes.constData()),
                              name.constData()) == 0)
        return;
    OPTNSMB::FindSymbolHandleByName(status, symbol, meta.name);
    if (status != 0) return;
    KSymbolRecord srec;
    KEntryRecord entry;
    if (S_ReadSymbol(symbol, srec) == 0 || S_ReadEntry(symbol, 1, entry) == 0) return;
    // The part is created under this composed name and gets the plain picture name from O_Rename
    // as the last step.
    QByteArray partName = QByteArrayLiteral("None  ") + QByteArray(9, char(0x80)) + name;
    host_.actions().FrameSymbolAndPlace(symbol);
    const int32_t part = D_CreateDevice(0, "", "U", partName.constData());
    if (part == 0) return;
    const int32_t group = D_AddGroup(part, "1", name.trimmed().constData());
    // The pin takes the entry's text up to the first blank, so "A1 x" gives "A1". Without any text
    // the pin name is empty.
    QByteArray pin = entry.attrText ? QByteArray(entry.attrText) : QByteArray();
    const qsizetype space = pin.indexOf(' ');
    if (space >= 0) pin.truncate(space);
    D_AddPin(D_GroupPinArray(part, group), 1, pin.constData());
    KDeviceRecord drec;
    if (D_ReadDevice(part, drec) == 0) return;
    O_Mask(D_Device(part), drec.status, 0);
    O_Rename(D_Device(part), name.constData());
}

}  // namespace oxl::main
