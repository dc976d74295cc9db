// SPDX-License-Identifier: GPL-3.0-or-later
// The window on a screen too small for its fixed place: a 1280 x 900 screen at a scale factor
// of 2, 640 x 450 logical pixels, which the window's 602 x 485 does not fit. It moves in, with
// its top-left corner, the caption and the first boxes, on the screen.
#include <QGuiApplication>
#include <QScreen>
#include <QTest>

#include "window_test_support.h"

namespace giftkeeper {

class PlacementTest : public QtScratchFolderFixture {
    Q_OBJECT

  private slots:
    void theWindowMovesOntoASmallScreen() {
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        if (area.size() != QSize(640, 450)) {
            QSKIP("needs the small offscreen screen at a scale factor of 2");
        }
        const auto form = StartForm();
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        const QRect frame = form->frameGeometry();
        QCOMPARE(form->size(), QSize(602, 485));
        // Narrow enough: all of it across, frame and all; too tall: its top at the screen's.
        QCOMPARE(frame.top(), area.top());
        QCOMPARE(frame.right(), area.right());
        QVERIFY(frame.left() > area.left());
    }
};

}  // namespace giftkeeper

QTEST_MAIN(giftkeeper::PlacementTest)
#include "placement_test.moc"
