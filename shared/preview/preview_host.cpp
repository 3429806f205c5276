/*
 * Holds the out-of-line definition of the host interface's virtual destructor.
 */
#include "shared/preview/preview_host.h"

namespace oxl::shared {

PreviewHost::~PreviewHost() = default;

}  // namespace oxl::shared
