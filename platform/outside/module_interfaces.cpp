/*
 * Defines the constructors and destructors of two viewer modules; the constructors only hand the
 * parent to ModuleClass.
 */
#include "platform/outside/module_interfaces.h"

namespace oxl::com {

PageViewerModule::PageViewerModule(QObject* parent) : ModuleClass(parent) {}
PageViewerModule::~PageViewerModule() = default;

WaveformViewerModule::WaveformViewerModule(QObject* parent) : ModuleClass(parent) {}
WaveformViewerModule::~WaveformViewerModule() = default;

}  // namespace oxl::com
