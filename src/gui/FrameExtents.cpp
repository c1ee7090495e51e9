#include "FrameExtents.h"

#include <QGuiApplication>
#include <QWidget>
#include <xcb/xcb.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

xcb_atom_t Atom(xcb_connection_t* connection, const char* name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 1, static_cast<std::uint16_t>(std::strlen(name)), name),
        nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return atom;
}

xcb_connection_t* X11Connection() {
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

} // namespace

bool DeclaredOutOfNormalState(const QWidget& window) {
    xcb_connection_t* connection = X11Connection();
    if (!connection)
        return false;
    const xcb_atom_t state = Atom(connection, "_NET_WM_STATE");
    if (state == XCB_ATOM_NONE)
        return false;
    const xcb_atom_t outOfNormal[] = {
        Atom(connection, "_NET_WM_STATE_MAXIMIZED_VERT"), Atom(connection, "_NET_WM_STATE_MAXIMIZED_HORZ"),
        Atom(connection, "_NET_WM_STATE_FULLSCREEN"), Atom(connection, "_NET_WM_STATE_HIDDEN")};
    xcb_get_property_reply_t* reply =
        xcb_get_property_reply(connection,
                               xcb_get_property(connection, 0, static_cast<xcb_window_t>(window.winId()),
                                                state, XCB_ATOM_ATOM, 0, 64),
                               nullptr);
    bool out = false;
    if (reply && reply->format == 32) {
        const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
        const int count = xcb_get_property_value_length(reply) / 4;
        for (int i = 0; i < count && !out; ++i)
            for (const xcb_atom_t atom : outOfNormal)
                out = out || (atom != XCB_ATOM_NONE && atoms[i] == atom);
    }
    std::free(reply);
    return out;
}

std::optional<QMargins> DeclaredFrameExtents(const QWidget& window) {
    xcb_connection_t* connection = X11Connection();
    if (!connection)
        return std::nullopt;
    const xcb_atom_t extents = Atom(connection, "_NET_FRAME_EXTENTS");
    if (extents == XCB_ATOM_NONE)
        return std::nullopt;
    xcb_get_property_reply_t* reply =
        xcb_get_property_reply(connection,
                               xcb_get_property(connection, 0, static_cast<xcb_window_t>(window.winId()),
                                                extents, XCB_ATOM_CARDINAL, 0, 4),
                               nullptr);
    std::optional<QMargins> margins;
    // Left, right, top, bottom, as 32-bit cardinals, in the screen's own pixels. The window's geometry
    // is in device-independent pixels: at a scale of 2 an extent of 23 pixels is 11.5 of them, counted
    // as 12, so that the frame placed by these margins never reaches past the bounds it was given.
    if (reply && reply->format == 32 && xcb_get_property_value_length(reply) == 16) {
        const auto* values = static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
        const double ratio = window.devicePixelRatioF();
        const auto scaled = [ratio](std::uint32_t extent) {
            return static_cast<int>(std::ceil(static_cast<double>(extent) / ratio));
        };
        margins = QMargins(scaled(values[0]), scaled(values[2]), scaled(values[1]), scaled(values[3]));
    }
    std::free(reply);
    return margins;
}
