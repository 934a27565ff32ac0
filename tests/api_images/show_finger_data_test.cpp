// PSShowFingerData against a real X server (a private Xvfb): the pixels read back from the
// window, the visuals of 16, 24 and 32 bits, and the cases in which nothing can be drawn.
#include "image_fixtures.h"
#include "xvfb_server.h"

#include "images/xcb_grey_image.h"

#include <VantorAPIEx.h>

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace image_tests {
namespace {

// Its three bytes differ, while a grey pixel has three equal ones, so an undrawn pixel cannot pass
// for a drawn one.
constexpr uint32_t kBackground = 0x123456;

// xcb hands out replies allocated with malloc, so they have to go back through free, not delete.
struct FreeDeleter {
    void operator()(void *p) const { std::free(p); }
};
template <typename T> using Reply = std::unique_ptr<T, FreeDeleter>;

// The test's own link to the server, used to create windows and read them back. xcb_connect
// returns an object even on failure, so ok() has to be asked before the connection is used.
struct Connection {
    explicit Connection(const std::string &display) : conn(xcb_connect(display.c_str(), nullptr)) {}
    ~Connection() { xcb_disconnect(conn); }
    bool ok() const { return !xcb_connection_has_error(conn); }
    xcb_screen_t *screen() const { return xcb_setup_roots_iterator(xcb_get_setup(conn)).data; }
    // Forces a round trip: the server answers requests of a connection in order, so once this
    // reply is here, the requests sent before it have been handled.
    void sync() const { free(xcb_get_input_focus_reply(conn, xcb_get_input_focus(conn), nullptr)); }
    xcb_connection_t *conn;
};

// The visual of a depth on the first screen, or nullptr.
xcb_visualtype_t *VisualOfDepth(const Connection &c, int depth) {
    // A screen may list a depth without visuals, hence the check of visuals_len before the first
    // visual is taken.
    for (auto d = xcb_screen_allowed_depths_iterator(c.screen()); d.rem; xcb_depth_next(&d))
        if (d.data->depth == depth && d.data->visuals_len > 0)
            return xcb_depth_visuals_iterator(d.data).data;
    return nullptr;
}

// Creates and maps a window at (20, 30) of the root window with the given visual and depth.
xcb_window_t MappedWindow(const Connection &c, int width, int height, int depth,
                          xcb_visualid_t visual, uint32_t background) {
    // A window whose visual differs from its parent's needs a colormap of that visual and an
    // explicit border pixel; with the inherited defaults the server would refuse it with a match
    // error.
    xcb_colormap_t colormap = xcb_generate_id(c.conn);
    xcb_create_colormap(c.conn, XCB_COLORMAP_ALLOC_NONE, colormap, c.screen()->root, visual);
    xcb_window_t window = xcb_generate_id(c.conn);
    // The values have to stand in the order of their mask bits, lowest first: back pixel, border
    // pixel, colormap.
    const uint32_t values[] = {background, 0, colormap};
    xcb_create_window(c.conn, static_cast<uint8_t>(depth), window, c.screen()->root, 20, 30,
                      static_cast<uint16_t>(width), static_cast<uint16_t>(height), 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_BORDER_PIXEL | XCB_CW_COLORMAP, values);
    xcb_map_window(c.conn, window);
    // Other connections may use the window only once the server has created it, so wait for that
    // before giving out the id.
    c.sync();
    return window;
}

// Bits per pixel of the server's images of a depth; 0 when it has none.
int BitsPerPixel(const Connection &c, int depth) {
    // Depth and storage size are different things: a pixel of depth 24 commonly takes 32 bits.
    for (auto f = xcb_setup_pixmap_formats_iterator(xcb_get_setup(c.conn)); f.rem;
         xcb_format_next(&f))
        if (f.data->depth == depth)
            return f.data->bits_per_pixel;
    return 0;
}

// The window's pixels as the server holds them, for 16- and 32-bit pixels in least significant
// byte first order (the fixture checks the byte order).
std::vector<uint32_t> ReadBack(const Connection &c, xcb_window_t window, int width, int height) {
    auto reply = Reply<xcb_get_image_reply_t>(xcb_get_image_reply(
        c.conn,
        xcb_get_image(c.conn, XCB_IMAGE_FORMAT_Z_PIXMAP, window, 0, 0, static_cast<uint16_t>(width),
                      static_cast<uint16_t>(height), ~0u),
        nullptr));
    std::vector<uint32_t> pixels;
    // A failed request gives a null reply, which counts as 0 bytes per pixel and so ends in an
    // empty vector, as do sizes other than 2 and 4.
    int bytesPerPixel = reply ? BitsPerPixel(c, reply->depth) / 8 : 0;
    if (bytesPerPixel != 2 && bytesPerPixel != 4)
        return pixels;
    const uint8_t *data = xcb_get_image_data(reply.get());
    // Rows may be padded, so the stride comes from the data length instead of the width. A window
    // of 100 x 80 with 4-byte pixels has 32000 bytes, which makes 400 a row.
    size_t stride = xcb_get_image_data_length(reply.get()) / height;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const uint8_t *p = data + y * stride + x * bytesPerPixel;
            uint32_t v = 0;
            // Puts the lowest byte first: 56 34 12 00 becomes 0x00123456.
            for (int i = 0; i < bytesPerPixel; ++i)
                v |= uint32_t{p[i]} << (8 * i);
            pixels.push_back(v);
        }
    return pixels;
}

// Counts the pixels that differ from the image (inside 256 x 288) or from the background.
size_t Mismatches(const std::vector<uint32_t> &pixels, int width, int height, const Bytes &image,
                  uint32_t (*expected)(uint8_t), uint32_t background, std::string *first) {
    // The caller has to pass at least width * height pixels, because the size is not checked here.
    size_t wrong = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // In a window of 300 x 320, columns from 256 and rows from 288 on must still show the
            // background.
            uint32_t want =
                x < kWidth && y < kHeight ? expected(image[y * kWidth + x]) : background;
            uint32_t got = pixels[y * width + x];
            // The count goes up for each wrong pixel, but the old value is 0 just once, so the
            // text describes the first one in row order.
            if (got != want && wrong++ == 0)
                *first = "(" + std::to_string(x) + ", " + std::to_string(y) + "): got " +
                         std::to_string(got) + ", want " + std::to_string(want);
        }
    return wrong;
}

uint32_t Grey24(uint8_t g) {
    return uint32_t{g} << 16 | uint32_t{g} << 8 | g;
}
// The image carries no alpha, so a drawn pixel is expected fully opaque: grey 0x80 is 0xFF808080.
uint32_t Grey32(uint8_t g) {
    return 0xFF000000u | Grey24(g);
}
// Red and blue keep the top 5 bits, green the top 6: 0x80 gives 16, 32 and 16, which is 0x8410.
uint32_t Grey565(uint8_t g) {
    return uint32_t(g >> 3) << 11 | uint32_t(g >> 2) << 5 | (g >> 3);
}

// The tests share one 24-bit server, started once for the suite, while each test opens a
// connection of its own.
class ShowFingerData : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        std::string why;
        // A static raw pointer holds the server, so ownership is released here and ends with the
        // delete in TearDownTestSuite. A failure is kept as text for SetUp to report.
        server_ = XvfbServer::Start(24, &why).release();
        startFailure_ = why;
    }
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
    }
    void SetUp() override {
        // Comes before the null check, since Start also returns nullptr when the program is
        // missing, and that should skip the test instead of failing it.
        if (XvfbServer::Program().empty())
            GTEST_SKIP() << "Xvfb is not installed";
        ASSERT_NE(server_, nullptr) << startFailure_;
        // Set again for every test, because one of them changes and unsets DISPLAY.
        setenv("DISPLAY", server_->display().c_str(), 1);
        x_ = std::make_unique<Connection>(server_->display());
        ASSERT_TRUE(x_->ok());
        // ReadBack assembles pixels from the lowest byte up and would give wrong values for the
        // other order.
        ASSERT_EQ(xcb_get_setup(x_->conn)->image_byte_order, XCB_IMAGE_ORDER_LSB_FIRST);
    }

    // Draws a random image into a window of the given visual and checks every pixel read back.
    void DrawAndCompare(int width, int height, int depth, xcb_visualid_t visual,
                        uint32_t (*expected)(uint8_t), uint32_t background) {
        Bytes image = RandomBytes(kFullBytes, static_cast<uint32_t>(width * 1000 + depth));
        xcb_window_t window = MappedWindow(*x_, width, height, depth, visual, background);
        // The window id travels as the value of the pointer; nothing is stored at that address.
        ASSERT_EQ(PSShowFingerData(reinterpret_cast<void *>(uintptr_t{window}), image.data()), 0);
        std::vector<uint32_t> pixels = ReadBack(*x_, window, width, height);
        // An unreadable window gives an empty vector, which Mismatches would index out of bounds,
        // so the test stops here.
        ASSERT_EQ(pixels.size(), size_t(width) * height);
        std::string first;
        EXPECT_EQ(Mismatches(pixels, width, height, image, expected, background, &first), 0u)
            << "first difference at " << first;
    }

    static XvfbServer *server_;
    static std::string startFailure_;
    std::unique_ptr<Connection> x_;
};

XvfbServer *ShowFingerData::server_ = nullptr;
std::string ShowFingerData::startFailure_;

TEST_F(ShowFingerData, DrawsTheImageOneToOneAtTheTopLeftOfA24BitWindow) {
    // Larger than the image: the margin keeps its background.
    DrawAndCompare(300, 320, x_->screen()->root_depth, x_->screen()->root_visual, Grey24,
                   kBackground);
}

TEST_F(ShowFingerData, ASmallerWindowShowsItsPartOfTheImage) {
    // The window lies wholly inside the image, so no background is expected: the pixels must be
    // the first 100 of the first 80 rows.
    DrawAndCompare(100, 80, x_->screen()->root_depth, x_->screen()->root_visual, Grey24,
                   kBackground);
}

TEST_F(ShowFingerData, DrawsIntoA32BitWindowWithOpaqueAlpha) {
    xcb_visualtype_t *visual = VisualOfDepth(*x_, 32);
    if (visual == nullptr)
        GTEST_SKIP() << "this Xvfb offers no 32-bit visual";
    // The background gets full alpha too, as the margin is compared over all 32 bits.
    DrawAndCompare(260, 290, 32, visual->visual_id, Grey32, 0xFF000000u | kBackground);
}

TEST_F(ShowFingerData, ImageSentInManySmallBandsArrivesWhole) {
    Bytes image = RandomBytes(kFullBytes, 31);
    xcb_window_t window = MappedWindow(*x_, kWidth, kHeight, x_->screen()->root_depth,
                                       x_->screen()->root_visual, kBackground);
    // Rows of 1024 bytes: 10,000 bytes a request carry 9 rows (32 full bands), 7,200 bytes 7 rows
    // (41 bands and a last one of a single row).
    for (size_t limit : {size_t{10000}, size_t{7200}}) {
        ASSERT_TRUE(vantor::DrawGreyImage(x_->conn, window, image.data(), limit)) << limit;
        std::string first;
        EXPECT_EQ(Mismatches(ReadBack(*x_, window, kWidth, kHeight), kWidth, kHeight, image, Grey24,
                             kBackground, &first),
                  0u)
            << "limit " << limit << ", first difference at " << first;
        // The second pass draws another image into the same window; with the same one, pixels left
        // from the first pass would hide a band that never arrived.
        image = RandomBytes(kFullBytes, 32);
    }
    // A limit below one row cannot carry the image.
    EXPECT_FALSE(vantor::DrawGreyImage(x_->conn, window, image.data(), 1024));
}

TEST_F(ShowFingerData, WindowsThatCannotShowTheImageAreRefused) {
    Bytes image(kFullBytes, 0x80);
    xcb_window_t gone =
        MappedWindow(*x_, 50, 50, x_->screen()->root_depth, x_->screen()->root_visual, kBackground);
    // The id is well formed and was valid a moment ago, but no longer names anything on the
    // server.
    xcb_destroy_window(x_->conn, gone);
    xcb_pixmap_t pixmap = xcb_generate_id(x_->conn);
    xcb_create_pixmap(x_->conn, x_->screen()->root_depth, pixmap, x_->screen()->root, 256, 288);
    xcb_window_t inputOnly = xcb_generate_id(x_->conn);
    // An input-only window must have depth 0 and no border, and has no pixels to draw on.
    xcb_create_window(x_->conn, 0, inputOnly, x_->screen()->root, 0, 0, 256, 288, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_map_window(x_->conn, inputOnly);
    xcb_window_t good = MappedWindow(*x_, 256, 288, x_->screen()->root_depth,
                                     x_->screen()->root_visual, kBackground);
    // The drawing call is given no connection, so these requests must have been handled before it
    // looks the ids up.
    x_->sync();

    struct Case {
        const char *what;
        uintptr_t window;
        const uint8_t *image;
    };
    // The wide id has the good window in its low 32 bits. Cutting it down to an X id would draw
    // there and return 0, so the call must look at the whole value.
    const Case cases[] = {
        {"destroyed window", gone, image.data()},
        {"pixmap, not a window", pixmap, image.data()},
        {"input-only window", inputOnly, image.data()},
        {"window id 0", 0, image.data()},
        {"id wider than 32 bits", uintptr_t{good} | (uintptr_t{1} << 40), image.data()},
        {"null image", good, nullptr},
    };
    for (const Case &c : cases)
        EXPECT_EQ(PSShowFingerData(reinterpret_cast<void *>(c.window), c.image), 21) << c.what;
    // Nothing reached the good window.
    std::vector<uint32_t> pixels = ReadBack(*x_, good, 256, 288);
    EXPECT_EQ(pixels, std::vector<uint32_t>(size_t(256) * 288, kBackground));
}

// Holds an X display number that no server serves: its lock file names this process, so no X
// server takes the number while the object lives.
class UnservedDisplay {
  public:
    // Tries 700 to 799 and keeps the first number it can claim; display() stays empty when there
    // is none, which the user has to check.
    UnservedDisplay() {
        for (int number = 700; number < 800 && display_.empty(); ++number) {
            std::string lock = "/tmp/.X" + std::to_string(number) + "-lock";
            std::string socket = "/tmp/.X11-unix/X" + std::to_string(number);
            // O_EXCL makes the claim atomic: if the lock file exists, whoever owns it, open fails
            // and the next number is tried.
            int fd = open(lock.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0444);
            if (fd < 0)
                continue;
            char text[16];
            // X lock files hold the process id padded to ten characters and a newline, 11 bytes in
            // all, so 16 are enough.
            int length = std::snprintf(text, sizeof text, "%10d\n", static_cast<int>(getpid()));
            bool written = write(fd, text, length) == length;
            close(fd);
            // A socket left behind by an earlier server would make the number servable again.
            if (written && access(socket.c_str(), F_OK) != 0) {
                lock_ = lock;
                display_ = ":" + std::to_string(number);
            } else {
                // The number is not used, so its lock must not stay behind.
                unlink(lock.c_str());
            }
        }
    }
    ~UnservedDisplay() {
        // Removes the lock only if this object claimed one; an empty lock_ means that it holds no
        // number.
        if (!lock_.empty())
            unlink(lock_.c_str());
    }
    const std::string &display() const { return display_; }

  private:
    std::string lock_;
    std::string display_;
};

TEST_F(ShowFingerData, WithoutAReachableDisplayNothingIsDrawn) {
    Bytes image(kFullBytes, 0x80);
    xcb_window_t window = MappedWindow(*x_, 256, 288, x_->screen()->root_depth,
                                       x_->screen()->root_visual, kBackground);
    void *id = reinterpret_cast<void *>(uintptr_t{window});
    // Has to outlive the loop below: it keeps the number claimed, and the last case points into
    // its string.
    UnservedDisplay unserved;
    ASSERT_FALSE(unserved.display().empty()) << "no free display number in :700 to :799";

    struct Case {
        const char *what;
        const char *display; // nullptr: unset
    };
    const Case cases[] = {
        {"DISPLAY unset", nullptr},
        {"DISPLAY empty", ""},
        {"DISPLAY malformed", "no display here"},
        {"no server on the display", unserved.display().c_str()},
    };
    // Changing DISPLAY does not affect x_, which is already connected, so the window can still be
    // read afterwards.
    for (const Case &c : cases) {
        if (c.display)
            setenv("DISPLAY", c.display, 1);
        else
            unsetenv("DISPLAY");
        EXPECT_EQ(PSShowFingerData(id, image.data()), 21) << c.what;
    }
    EXPECT_EQ(ReadBack(*x_, window, 256, 288),
              std::vector<uint32_t>(size_t(256) * 288, kBackground));
}

// Stands outside the fixture because it needs a server whose root depth is 16, while the suite's
// server runs at 24.
TEST(ShowFingerData16Bit, DrawsIntoA565Window) {
    if (XvfbServer::Program().empty())
        GTEST_SKIP() << "Xvfb is not installed";
    std::string why;
    auto server = XvfbServer::Start(16, &why);
    ASSERT_NE(server, nullptr) << why;
    setenv("DISPLAY", server->display().c_str(), 1);
    // Declared after the server, so it is destroyed first and disconnects while the server still
    // runs.
    Connection x(server->display());
    ASSERT_TRUE(x.ok());
    ASSERT_EQ(x.screen()->root_depth, 16);
    xcb_visualtype_t *visual = VisualOfDepth(x, 16);
    ASSERT_NE(visual, nullptr);
    // Grey565 builds its expected values for exactly these masks.
    ASSERT_EQ(visual->red_mask, 0xF800u);
    ASSERT_EQ(visual->green_mask, 0x07E0u);
    ASSERT_EQ(visual->blue_mask, 0x001Fu);

    Bytes image = RandomBytes(kFullBytes, 41);
    // As a 565 pixel this is red 2, green 17, blue 20. Drawn greys have equal red and blue, so the
    // background cannot be mistaken for one.
    constexpr uint32_t kBackground565 = 0x1234;
    // Leaves a margin of 14 columns and 12 rows around the 256 x 288 image.
    xcb_window_t window = MappedWindow(x, 270, 300, 16, x.screen()->root_visual, kBackground565);
    ASSERT_EQ(PSShowFingerData(reinterpret_cast<void *>(uintptr_t{window}), image.data()), 0);
    std::vector<uint32_t> pixels = ReadBack(x, window, 270, 300);
    ASSERT_EQ(pixels.size(), size_t(270) * 300);
    std::string first;
    EXPECT_EQ(Mismatches(pixels, 270, 300, image, Grey565, kBackground565, &first), 0u)
        << "first difference at " << first;
}

} // namespace
} // namespace image_tests
