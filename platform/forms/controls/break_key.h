#pragma once
// The break key of long redraws. The windows ask between drawing steps whether F10 is down now or was
// pressed since the last question, and stop drawing when it is. The state lives in one event filter
// object owned by the application (like the keyboard it stands for), not in a variable of this library.
#include "oxl_forms_export.h"

namespace oxl::os {

class OXL_FORMS_EXPORT BreakKey {
public:
    // Down now or pressed since the last query; clears the latch. Inside a DrawSession, pending input
    // is let through to the filter first (at most every 50 ms).
    static bool IsF10Down();
    // Installs the application filter that latches F10 (done by every picture box; harmless twice).
    static void install();

    // Opened by PictureBox around every Paint it raises. While one is open the filter swallows F10
    // (latching it) and holds back every other user input event, close request and timer event; when
    // the outermost session ends they are posted again in their order.
    class OXL_FORMS_EXPORT DrawSession {
    public:
        DrawSession();
        ~DrawSession();
        DrawSession(const DrawSession&) = delete;
        DrawSession& operator=(const DrawSession&) = delete;
    };
};

}  // namespace oxl::os
