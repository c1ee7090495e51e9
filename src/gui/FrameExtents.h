// The extents of the frame a window manager draws around a window, as it declares them on X11
// (_NET_FRAME_EXTENTS). Qt's own frame geometry is worked out from the frame window, which a window
// manager may still be setting up (Qt then reports a frame of 1 × 1 and keeps it), so the window's
// bounds go by what the window manager says.
#pragma once

#include <QMargins>
#include <optional>

class QWidget;

// In the window's device-independent pixels, each rounded up. Nothing where the platform is not X11, or
// while the window manager has not said (or there is none).
[[nodiscard]] std::optional<QMargins> DeclaredFrameExtents(const QWidget& window);

// Whether the window manager holds the window maximised, full screen or minimised now (_NET_WM_STATE).
// Qt learns of a state some time after the size that comes with it, so a window that has just been
// maximised may look normal to Qt at the maximised size. False where the platform is not X11.
[[nodiscard]] bool DeclaredOutOfNormalState(const QWidget& window);
