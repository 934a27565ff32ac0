// Drawing a full grey image into an X11 window over an xcb connection.
#pragma once

#include <xcb/xcb.h>

#include <cstddef>
#include <cstdint>

namespace vantor {

// Draws the 256 x 288 grey image (full layout, top row first) 1:1 at (0, 0) of the window, in the
// pixel format of the window's visual. Pixels go out in bands of rows that each fit one request
// of at most requestLimitBytes (0: the connection's maximum). True once the server has accepted
// every band; false for a missing or input-only window, a visual that is not TrueColor of 16, 24
// or 32 bits per pixel, or any error of the server.
bool DrawGreyImage(xcb_connection_t *conn, xcb_window_t window, const uint8_t *image,
                   size_t requestLimitBytes = 0);

} // namespace vantor
