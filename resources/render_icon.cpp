// SPDX-License-Identifier: GPL-3.0-or-later
// Renders the fir tree, drawn as an XPM, as the PNG icon of a given size that desktops look up
// in their icon theme. Larger sizes repeat each drawn pixel, so the picture stays sharp.
//
//     render_icon <picture.xpm> <size> <icon.png>
#include <QImage>
#include <QString>

#include <cstdio>

int main(int argc, char* argv[]) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: render_icon <picture.xpm> <size> <icon.png>\n");
        return 2;
    }
    const QImage picture(QString::fromLocal8Bit(argv[1]));
    const int size = QString::fromLatin1(argv[2]).toInt();
    if (picture.isNull() || size <= 0 || size % picture.width() != 0 ||
        picture.width() != picture.height()) {
        std::fprintf(stderr, "render_icon: cannot render %s at %s pixels\n", argv[1], argv[2]);
        return 1;
    }
    const QImage icon = picture.convertToFormat(QImage::Format_ARGB32)
                            .scaled(size, size, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    if (!icon.save(QString::fromLocal8Bit(argv[3]), "PNG")) {
        std::fprintf(stderr, "render_icon: cannot write %s\n", argv[3]);
        return 1;
    }
    return 0;
}
