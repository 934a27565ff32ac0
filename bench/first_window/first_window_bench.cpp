// Start to first window: each program is started on the X server in DISPLAY and timed from its
// fork to the MapNotify of its first top-level window (watched on the root window, so nothing
// in the program is changed or polled), then ended. The programs take turns, run after run, so
// that both meet the same machine; the medians and their ratio are printed.
//   first_window_bench --runs N --label TEXT PROGRAM PEER
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kMapWaitSeconds = 30;

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Milliseconds from the start of `program` to the map of a window of it; -1 when none came.
double TimeToFirstWindow(xcb_connection_t *x, const char *program) {
    while (xcb_generic_event_t *stale = xcb_poll_for_event(x))
        std::free(stale);
    const auto start = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        execl(program, program, static_cast<char *>(nullptr));
        _exit(127);
    }
    double ms = -1;
    const auto deadline = start + std::chrono::seconds(kMapWaitSeconds);
    while (Clock::now() < deadline && ms < 0) {
        xcb_generic_event_t *event = xcb_poll_for_event(x);
        if (event == nullptr) {
            usleep(200);
            continue;
        }
        if ((event->response_type & 0x7F) == XCB_MAP_NOTIFY)
            ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        std::free(event);
    }
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    return ms;
}

} // namespace

int main(int argc, char **argv) {
    int runs = 15;
    std::string label = "";
    int at = 1;
    for (; at + 1 < argc && argv[at][0] == '-'; at += 2) {
        if (std::strcmp(argv[at], "--runs") == 0)
            runs = std::max(1, std::atoi(argv[at + 1]));
        else if (std::strcmp(argv[at], "--label") == 0)
            label = argv[at + 1];
    }
    if (argc - at != 2) {
        std::fprintf(stderr, "usage: first_window_bench [--runs N] [--label TEXT] PROGRAM PEER\n");
        return 2;
    }
    xcb_connection_t *x = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(x)) {
        std::fprintf(stderr, "first_window_bench: no X server in DISPLAY\n");
        return 1;
    }
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(x)).data;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(x, screen->root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(x);

    std::vector<double> program, peer;
    TimeToFirstWindow(x, argv[at]); // warm the caches of both once
    TimeToFirstWindow(x, argv[at + 1]);
    for (int i = 0; i < runs; ++i) {
        program.push_back(TimeToFirstWindow(x, argv[at]));
        peer.push_back(TimeToFirstWindow(x, argv[at + 1]));
    }
    if (std::count(program.begin(), program.end(), -1) + std::count(peer.begin(), peer.end(), -1)) {
        std::fprintf(stderr, "first_window_bench: a window never came\n");
        return 1;
    }
    const double a = Median(program), b = Median(peer);
    std::printf("| %s | %.1f | %.1f | %.2f |\n", label.c_str(), a, b, a / b);
    xcb_disconnect(x);
    return 0;
}
