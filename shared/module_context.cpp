/*
 * Holds one deliverable's state and passes requests on: interaction goes to the platform, and
 * texts go to a settings service built on first request. Publishing records the busy value first
 * and then runs the hook, if one is installed.
 */
#include "shared/module_context.h"

#include "platform/forms/localise.h"
#include "platform/forms/registry.h"
#include "platform/os/platform.h"
#include "platform/shr/settings.h"

namespace oxl::shared {

ModuleContext::ModuleContext(QString moduleKey, QString libraryName, os::Platform& platform)
    : moduleKey_(std::move(moduleKey)),
      libraryName_(std::move(libraryName)),
      platform_(platform),
      forms_(std::make_unique<forms::FormRegistry>()) {}

ModuleContext::~ModuleContext() {
    forms_.reset();  // windows may still reach the context while they go
}

ui::Interaction& ModuleContext::ui() {
    return platform_.interaction();
}

shr::SettingsService& ModuleContext::settings() {
    if (!settings_) settings_ = std::make_unique<shr::SettingsService>();
    return *settings_;
}

QString ModuleContext::message(const QString& english, const QString& number) {
    return settings().Message(english, number);
}

QFont ModuleContext::uiFont() const {
    QFont font(selectedFont.face);
    // A size of zero or below keeps QFont's default, since setPointSize accepts only positive
    // values.
    if (selectedFont.size > 0) font.setPointSize(selectedFont.size);
    font.setBold(false);
    return font;
}

void ModuleContext::publishState(int publish, int busy) {
    // Publish 0 records idle whatever busy says, yet the hook receives busy unchanged: (0, 5)
    // stores 0 and passes 5.
    publishedBusy_ = publish == 0 ? 0 : busy;
    if (onPublishState) onPublishState(*this, publish, busy);
}

QString Msg(ModuleContext& ctx, const char* english, const char* number) {
    return ctx.message(QString::fromUtf8(english), QString::fromLatin1(number));
}

void LocaliseFormFonts(ModuleContext& ctx, QWidget& window) {
    forms::localiseWindow(window, ctx);
}

}  // namespace oxl::shared
