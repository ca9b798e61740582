#include "ide/core/ApplicationWindows.h"
#include <QGuiApplication>
#include <xcb/xcb.h>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace vel {

namespace {

struct FreeReply {
    void operator()(void *P) const { std::free(P); }
};
template <typename T> using Reply = std::unique_ptr<T, FreeReply>;

xcb_atom_t Atom(xcb_connection_t *C, const char *Name)
{
    const Reply<xcb_intern_atom_reply_t> r(
        xcb_intern_atom_reply(C, xcb_intern_atom(C, 1, uint16_t(std::strlen(Name)), Name), nullptr));
    return r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
}

Reply<xcb_get_property_reply_t> Property(xcb_connection_t *C, xcb_window_t W, xcb_atom_t Name, xcb_atom_t Type)
{
    return Reply<xcb_get_property_reply_t>(
        xcb_get_property_reply(C, xcb_get_property(C, 0, W, Name, Type, 0, 1 << 16), nullptr));
}

std::vector<xcb_window_t> Windows(xcb_connection_t *C, xcb_window_t Root, xcb_atom_t List)
{
    const auto r = Property(C, Root, List, XCB_ATOM_WINDOW);
    if (!r || r->format != 32)
        return {};
    const auto *w = static_cast<const xcb_window_t *>(xcb_get_property_value(r.get()));
    return {w, w + xcb_get_property_value_length(r.get()) / 4};
}

} // namespace

bool ActivateApplicationWindow(qint64 Pid, const QString &Title)
{
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t *c = x11 ? x11->connection() : nullptr;
    if (!c)
        return false;
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    if (!screen)
        return false;
    const xcb_window_t root = screen->root;
    const xcb_atom_t stacking = Atom(c, "_NET_CLIENT_LIST_STACKING"), pidAtom = Atom(c, "_NET_WM_PID"),
                     nameAtom = Atom(c, "_NET_WM_NAME"), utf8 = Atom(c, "UTF8_STRING"),
                     active = Atom(c, "_NET_ACTIVE_WINDOW");
    // The stacking list runs bottom to top: the first match from its end is the window of the
    // application a person saw last (a dialog above its form, say).
    const std::vector<xcb_window_t> clients = Windows(c, root, stacking);
    xcb_window_t found = XCB_WINDOW_NONE;
    for (auto w = clients.rbegin(); w != clients.rend() && found == XCB_WINDOW_NONE; ++w) {
        if (Pid > 0) {
            const auto p = Property(c, *w, pidAtom, XCB_ATOM_CARDINAL);
            if (p && p->format == 32 && xcb_get_property_value_length(p.get()) >= 4 &&
                *static_cast<const uint32_t *>(xcb_get_property_value(p.get())) == uint32_t(Pid))
                found = *w;
        } else if (!Title.isEmpty()) {
            const auto n = Property(c, *w, nameAtom, utf8);
            if (n && QString::fromUtf8(static_cast<const char *>(xcb_get_property_value(n.get())),
                                       xcb_get_property_value_length(n.get())) == Title)
                found = *w;
        }
    }
    if (found == XCB_WINDOW_NONE)
        return false;
    // Source 2 is a request on a person's behalf (a pager's, a task bar's): the window manager
    // raises and focuses at once, where an application's own request (source 1) is weighed
    // against focus stealing and may only make the window ask for attention.
    xcb_client_message_event_t m{};
    m.response_type = XCB_CLIENT_MESSAGE;
    m.format = 32;
    m.window = found;
    m.type = active;
    m.data.data32[0] = 2;
    m.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char *>(&m));
    xcb_flush(c);
    return true;
}

} // namespace vel
