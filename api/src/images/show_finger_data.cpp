// PSShowFingerData: draws a full image 1:1 at the top-left corner of an X11 window.
#include "images/image_results.h"
#include "images/sigpipe_guard.h"
#include "images/xcb_grey_image.h"

#include <VantorAPIEx.h>

#include <cstdint>

int PSShowFingerData(void *window, const unsigned char *image) {
    using namespace vantor;
    // The argument carries an X11 window id, which is at most 32 bits and never 0.
    uintptr_t id = reinterpret_cast<uintptr_t>(window);
    if (image == nullptr || id == 0 || id > UINT32_MAX)
        return kImageNotDrawn;

    // A server that goes away while the pixels are on their way is a failure, not a dead program.
    SigpipeGuard sigpipeGuard;
    // $DISPLAY names the server; without one (or when it is unreachable) nothing can be drawn.
    xcb_connection_t *conn = xcb_connect(nullptr, nullptr);
    bool drawn = !xcb_connection_has_error(conn) &&
                 DrawGreyImage(conn, static_cast<xcb_window_t>(id), image);
    xcb_disconnect(conn);
    return drawn ? kImageOk : kImageNotDrawn;
}
