// SPDX-License-Identifier: GPL-3.0-or-later
// A fixed-size window that Wayland may maximize all the same. On Wayland, the toolkit's own title
// bar offers maximize whatever the window's flags, and the compositor grants it: its next frame
// must then have the maximized size, or the compositor drops the connection and the program with
// it. The toolkit sizes that frame by the window's limits, so they are lifted as soon as maximize
// is asked, before the compositor's answer comes in. Back to normal, the fixed size returns.
#pragma once

#include <QObject>
#include <QSize>

class QWidget;

namespace giftkeeper {

class WaylandMaximize : public QObject {
    Q_OBJECT

  public:
    // Follows `window`, whose fixed size is `fixedSize`, for as long as the window lives.
    WaylandMaximize(QWidget& window, QSize fixedSize);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void FollowMaximize();
    void LiftFixedSizeToMaximize(Qt::WindowState asked);
    void KeepFixedSizeUnlessMaximized();

    QWidget& window_;
    QSize fixedSize_;
};

}  // namespace giftkeeper
