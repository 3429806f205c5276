/*
 * Gives the module host a default answer for each call it makes to the main window, so that a
 * subclass overrides what it can really do. Calls that set the pointer, caption or status text do
 * nothing, and queries return neutral values such as 0, false or an empty string. Commands on the
 * project report through notAvailable. The interaction service is held by reference and must
 * outlive the object.
 */
#include "main/host/host_actions.h"

#include "platform/ui/interaction.h"

namespace oxl::main {

// The reason is stored as UTF-8, and reason() reads it back as UTF-8, so letters outside ASCII
// survive the trip through std::runtime_error.
ActionFailed::ActionFailed(const QString& reason) : std::runtime_error(reason.toStdString()) {}

HostActions::HostActions(ui::Interaction& ui) : ui_(ui) {}
HostActions::~HostActions() = default;

// Uses the fixed title; the one set by setMessageTitle applies to AskYesNo alone.
void HostActions::notAvailable(const QString& what) {
    ui_.msgBox(what + QStringLiteral(": not yet available"), ui::mb::OKOnly | ui::mb::Exclamation,
               QStringLiteral("Oxlen 2000"));
}

void HostActions::setMainEnabled(bool) {}
QString HostActions::mainCaption() {
    return QStringLiteral("Oxlen 2000");
}
int HostActions::mainWindowState() {
    return 0;
}
int HostActions::dialogCount() {
    return 0;
}
void HostActions::setBusyPointer(bool) {}
void HostActions::yield() {}
void HostActions::PleaseWait(const QString&) {}
void HostActions::ShowStatusText(const QString&) {}
void HostActions::UpdateMainCaption() {}
void HostActions::LinkCommandClients() {}
void HostActions::FormUpdate() {}
void HostActions::ApplyLanguage(const QString&) {}
// The title stays until the next call. An empty one brings back the default, which is how the
// import launchers reset it.
void HostActions::setMessageTitle(const QString& title) {
    title_ = title;
}
int32_t HostActions::GetUniqueID() {
    return 0;
}
void HostActions::SetBackupTimer(bool) {}

QString HostActions::ProjectName() {
    return QStringLiteral("Untitled");
}
void HostActions::SetProjectName(const QString&) {}
void HostActions::SetProjectCaption() {}
void HostActions::OpenProjectByName(const QString&) {
    notAvailable(QStringLiteral("Open project"));
}
// With false, the font editor launcher skips its question about saving.
bool HostActions::IsProjectChanged() {
    return false;
}
void HostActions::SaveProjectNow(int32_t& status, int32_t) {
    // A status other than 0 tells the caller that nothing was saved.
    status = 1;
    notAvailable(QStringLiteral("Save project"));
}
void HostActions::ClearProject(int32_t, int32_t) {
    notAvailable(QStringLiteral("Clear project"));
}
void HostActions::ResetHierStackFile() {}
void HostActions::CalcHierDetails() {}
// Both names are left untouched on false. Act_EditPage turns this into a non-zero result, so the
// schematic editor is not started after it.
bool HostActions::CalcPageDetails(QString&, QString&) {
    return false;
}
void HostActions::SetCurheirAndpage(int32_t& status, const QString&, const QString&) {
    status = 1;
}
void HostActions::FrameSymbolAndPlace(int32_t) {}
QString HostActions::JobDir() {
    return {};
}
QString HostActions::SysDir() {
    return {};
}
QString HostActions::SettingsFilePath() {
    return {};
}
// Only the answer Yes gives true; whatever else the box returns counts as no.
bool HostActions::AskYesNo(const QString& question) {
    return ui_.msgBox(question, ui::mb::YesNo | ui::mb::Question | ui::mb::SystemModal,
                      title_.isEmpty() ? QStringLiteral("Oxlen 2000") : title_) == ui::Answer::Yes;
}

// This and the following actions show their message and return normally. They do not throw
// ActionFailed, so the dispatcher treats the task as finished and shows no second message.
void HostActions::Act_DefOptions() {
    notAvailable(QStringLiteral("System options"));
}
void HostActions::Act_ProjOptions() {
    notAvailable(QStringLiteral("Project options"));
}
void HostActions::Act_NewProj() {
    notAvailable(QStringLiteral("New project"));
}
void HostActions::Act_OpenProj() {
    notAvailable(QStringLiteral("Open project"));
}
void HostActions::Act_SaveProj() {
    notAvailable(QStringLiteral("Save project"));
}
void HostActions::Act_SaveProjAs() {
    notAvailable(QStringLiteral("Save project as"));
}
void HostActions::Act_ASCIISaveProj() {
    notAvailable(QStringLiteral("Save ASCII project"));
}
void HostActions::Act_ASCIILoadProj() {
    notAvailable(QStringLiteral("Load ASCII project"));
}
void HostActions::Act_Projproperties() {
    notAvailable(QStringLiteral("Project properties"));
}
void HostActions::Act_AddCircuit() {
    notAvailable(QStringLiteral("Add circuit"));
}
void HostActions::Act_AddPage() {
    notAvailable(QStringLiteral("Add page"));
}
void HostActions::Act_ClearPage() {
    notAvailable(QStringLiteral("Clear page"));
}
void HostActions::Act_Delpage() {
    notAvailable(QStringLiteral("Delete page"));
}
void HostActions::Act_ViewPage() {
    notAvailable(QStringLiteral("View page"));
}
void HostActions::Act_Viewlayout() {
    notAvailable(QStringLiteral("View layout"));
}
void HostActions::Act_ExpTarvex111() {
    notAvailable(QStringLiteral("Tarvex3 wire list export"));
}
void HostActions::Act_ExpscicardNetlist() {
    notAvailable(QStringLiteral("Scicards netlist export"));
}
void HostActions::Act_ExpOrcadPCBWirelist() {
    notAvailable(QStringLiteral("OrCAD PCB II netlist export"));
}
void HostActions::CompactProjectLibrary() {
    notAvailable(QStringLiteral("Compact project library"));
}
void HostActions::Act_APTEdit() {
    notAvailable(QStringLiteral("Aperture tables"));
}

}  // namespace oxl::main
