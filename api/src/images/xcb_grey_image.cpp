/*
 * Draws a grey image in two stages: it first learns the pixel layout of the target window from the
 * server, then converts the whole image to that layout and sends it in bands of rows. The layout
 * struct is the only thing passed between the stages, and a window whose layout cannot be filled
 * stops the work before any pixels are converted. Requests are queued first and their results
 * collected afterwards, so one call blocks until the server has answered for each of them.
 */
#include "images/xcb_grey_image.h"

#include "images/bmp_format.h"
#include "images/grey_pixels.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

namespace vantor {
namespace {

// Bytes of a PutImage request before its pixel data (24, plus 4 when it needs the long length
// form of big requests).
constexpr size_t kPutImageHeaderBytes = 28;

// xcb allocates replies with malloc, so they have to go back through free, not delete. A null
// reply is simply held as null.
template <typename Reply> using ReplyPtr = std::unique_ptr<Reply, decltype(&std::free)>;

template <typename Reply> ReplyPtr<Reply> Owned(Reply *reply) {
    return ReplyPtr<Reply>(reply, &std::free);
}

// The pixel layout of a window's visual; false when the window is gone, input-only, or its
// visual is not one whose pixels GreyRows can fill (TrueColor of 16, 24 or 32 bits).
bool LayoutOfWindow(xcb_connection_t *conn, xcb_window_t window, PixelLayout *layout) {
    // Both requests go out before either reply is awaited, which costs one round trip instead of
    // two.
    auto attributesCookie = xcb_get_window_attributes(conn, window);
    auto geometryCookie = xcb_get_geometry(conn, window);
    auto attributes = Owned(xcb_get_window_attributes_reply(conn, attributesCookie, nullptr));
    auto geometry = Owned(xcb_get_geometry_reply(conn, geometryCookie, nullptr));
    // A null reply means the server refused the request or the connection failed. Input-only
    // windows have no pixels to draw into.
    if (!attributes || !geometry || attributes->_class == XCB_WINDOW_CLASS_INPUT_ONLY)
        return false;

    const xcb_setup_t *setup = xcb_get_setup(conn);
    const xcb_visualtype_t *visual = nullptr;
    for (auto screens = xcb_setup_roots_iterator(setup); screens.rem && !visual;
         xcb_screen_next(&screens)) {
        for (auto depths = xcb_screen_allowed_depths_iterator(screens.data); depths.rem && !visual;
             xcb_depth_next(&depths)) {
            // The visual is searched for only under the window's own depth, because masks and
            // depth must describe the same pixels.
            if (depths.data->depth != geometry->depth)
                continue;
            for (auto visuals = xcb_depth_visuals_iterator(depths.data); visuals.rem;
                 xcb_visualtype_next(&visuals)) {
                if (visuals.data->visual_id == attributes->visual) {
                    visual = visuals.data;
                    break;
                }
            }
        }
    }
    if (visual == nullptr || visual->_class != XCB_VISUAL_CLASS_TRUE_COLOR)
        return false;

    // Depth alone does not give the size of a pixel in memory: a server may store depth 24 in 32
    // bits. The pixmap format for the depth supplies that size and the row padding.
    const xcb_format_t *format = nullptr;
    for (auto formats = xcb_setup_pixmap_formats_iterator(setup); formats.rem;
         xcb_format_next(&formats)) {
        if (formats.data->depth == geometry->depth) {
            format = formats.data;
            break;
        }
    }
    if (format == nullptr)
        return false;

    layout->redMask = visual->red_mask;
    layout->greenMask = visual->green_mask;
    layout->blueMask = visual->blue_mask;
    layout->depth = geometry->depth;
    layout->bitsPerPixel = format->bits_per_pixel;
    layout->scanlinePad = format->scanline_pad;
    layout->msbFirst = setup->image_byte_order == XCB_IMAGE_ORDER_MSB_FIRST;
    return CanFillGreyRows(*layout);
}

// Sends the image in bands of rows that each fit one request and waits for the server to confirm
// every band.
bool PutGreyImage(xcb_connection_t *conn, xcb_window_t window, const PixelLayout &layout,
                  const uint8_t *image, size_t maxRequestBytes) {
    size_t stride = GreyRowStride(layout, kImageWidth);
    // Past this check at least one row fits a request, so rowsPerBand is 1 or more and the band
    // loop below advances.
    if (maxRequestBytes <= kPutImageHeaderBytes + stride)
        return false;
    // With a stride of 1024 bytes and a limit of 262140, (262140 - 28) / 1024 gives 255 rows, so
    // the 288 rows go out as bands of 255 and 33.
    int rowsPerBand = static_cast<int>(
        std::min<size_t>(kImageHeight, (maxRequestBytes - kPutImageHeaderBytes) / stride));

    std::unique_ptr<uint8_t[]> pixels(new (std::nothrow) uint8_t[stride * kImageHeight]);
    if (!pixels)
        return false;
    GreyRows(layout, image, kImageWidth, kImageHeight, pixels.get());

    xcb_gcontext_t gc = xcb_generate_id(conn);
    std::vector<xcb_void_cookie_t> cookies;
    // A graphics context fits only drawables of the root and depth it was created for, so it is
    // made from the window itself. The checked request forms keep errors for xcb_request_check
    // instead of the event queue.
    cookies.push_back(xcb_create_gc_checked(conn, gc, window, 0, nullptr));
    for (int top = 0; top < kImageHeight; top += rowsPerBand) {
        int rows = std::min(rowsPerBand, kImageHeight - top);
        cookies.push_back(xcb_put_image_checked(
            conn, XCB_IMAGE_FORMAT_Z_PIXMAP, window, gc, kImageWidth, static_cast<uint16_t>(rows),
            0, static_cast<int16_t>(top), 0, static_cast<uint8_t>(layout.depth),
            static_cast<uint32_t>(rows * stride), pixels.get() + top * stride));
    }
    cookies.push_back(xcb_free_gc_checked(conn, gc));

    bool ok = true;
    // The loop goes on after an error, so that each cookie is settled and each error freed.
    for (xcb_void_cookie_t cookie : cookies) {
        if (xcb_generic_error_t *error = xcb_request_check(conn, cookie)) {
            std::free(error);
            ok = false;
        }
    }
    // xcb_request_check also returns null when the connection has broken, so a null result alone
    // does not prove success.
    return ok && !xcb_connection_has_error(conn);
}

} // namespace

bool DrawGreyImage(xcb_connection_t *conn, xcb_window_t window, const uint8_t *image,
                   size_t requestLimitBytes) {
    // xcb reports the limit in units of 4 bytes.
    size_t maxRequestBytes = size_t{xcb_get_maximum_request_length(conn)} * 4;
    if (requestLimitBytes != 0)
        maxRequestBytes = std::min(maxRequestBytes, requestLimitBytes);
    PixelLayout layout;
    return LayoutOfWindow(conn, window, &layout) &&
           PutGreyImage(conn, window, layout, image, maxRequestBytes);
}

} // namespace vantor
