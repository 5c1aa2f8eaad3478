// The gui tests run under a real window manager: openbox is started before the application
// connects (so Qt sees its capabilities from the start) and stopped at the end.

#include <QApplication>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <xcb/xcb.h>

extern char** environ;

namespace {

// The window that `window`'s check property names, or none.
xcb_window_t CheckWindow(xcb_connection_t* c, xcb_window_t window, xcb_atom_t check)
{
    xcb_get_property_reply_t* reply =
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, check, XCB_ATOM_WINDOW, 0, 1), nullptr);
    const xcb_window_t named = reply && xcb_get_property_value_length(reply) == 4
                                   ? *static_cast<xcb_window_t*>(xcb_get_property_value(reply))
                                   : xcb_window_t(XCB_WINDOW_NONE);
    free(reply);
    return named;
}

// A window manager runs when the root's check window exists and names itself. A window manager
// that has ended leaves the root's property naming its destroyed window, and a virtual X server
// that is not reset between tests keeps it for the next test's start.
bool HasWindowManager(xcb_connection_t* c, xcb_window_t root, xcb_atom_t check)
{
    const xcb_window_t support = CheckWindow(c, root, check);
    return support != XCB_WINDOW_NONE && CheckWindow(c, support, check) == support;
}

// Waits, with a deadline, for the window manager to announce itself on the root window.
bool WaitForWindowManager(int timeoutMs)
{
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return false;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);
    xcb_intern_atom_reply_t* atom =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, 24, "_NET_SUPPORTING_WM_CHECK"), nullptr);
    const xcb_atom_t check = atom ? atom->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(atom);
    bool ready = HasWindowManager(c, root, check);
    for (int waited = 0; !ready && waited < timeoutMs; waited += 100) {
        pollfd fd{xcb_get_file_descriptor(c), POLLIN, 0};
        poll(&fd, 1, 100);
        while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
            free(event);
        }
        ready = HasWindowManager(c, root, check);
    }
    xcb_disconnect(c);
    return ready;
}

} // namespace

int main(int argc, char** argv)
{
    char program[] = "openbox";
    char* const args[] = {program, nullptr};
    pid_t wm = 0;
    if (posix_spawnp(&wm, program, nullptr, nullptr, args, environ) != 0 || !WaitForWindowManager(20000)) {
        std::fprintf(stderr, "openbox did not start\n");
        if (wm > 0) {
            kill(wm, SIGTERM);
            waitpid(wm, nullptr, 0);
        }
        return 1;
    }
    int status = 0;
    {
        QApplication app(argc, argv);
        ::testing::InitGoogleTest(&argc, argv);
        status = RUN_ALL_TESTS();
    }
    kill(wm, SIGTERM);
    waitpid(wm, nullptr, 0);
    return status;
}
