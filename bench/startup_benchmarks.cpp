// What start-up costs: creating Form1, Load on the list and showing the window up to its first
// paint, on the offscreen platform, against a bare window with the same widgets and no logic;
// and at 100,000 records against 1, for a start-up that does not grow with the list.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPixmapCache>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRect>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_lists.h"
#include "paired_report.h"
#include "window/main_window.h"

namespace giftkeeper::bench {
namespace {

// A program starts with the style's caches empty; every start here does too, so that a window
// is not paid back for looks that an earlier window in this process already drew.
void StartCold() {
    QPixmapCache::clear();
}

void ShowAndPaint(QWidget& window) {
    window.show();
    QCoreApplication::processEvents();
    window.repaint();
}

void StartUp(benchmark::State& state, std::int32_t records) {
    const std::string folder = "start-" + std::to_string(records);
    std::filesystem::create_directory(folder);
    if (chdir(folder.c_str()) != 0) {
        Fail(folder);
    }
    PutList(records, "PHONE.DAT");
    for (auto _ : state) {
        StartCold();
        Form1 window;
        window.Load();
        ShowAndPaint(window);
    }
    if (chdir("..") != 0) {
        Fail("..");
    }
}

void StartUpLarge(benchmark::State& state) {
    StartUp(state, 100000);
}
void StartUpSmall(benchmark::State& state) {
    StartUp(state, 1);
}

// A control of Form1 as a bare window would have it: its kind, place and text.
struct Control {
    QString kind;
    QRect place;
    QString text;
};

std::vector<Control> ControlsOfForm1() {
    Form1 form;
    std::vector<Control> controls;
    for (QWidget* child : form.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        Control control{QString::fromLatin1(child->metaObject()->className()), child->geometry(),
                        QString()};
        if (auto* label = qobject_cast<QLabel*>(child)) {
            control.text = label->text();
        } else if (auto* button = qobject_cast<QAbstractButton*>(child)) {
            control.text = button->text();
        }
        controls.push_back(control);
    }
    return controls;
}

// Form1's widgets, of the same kinds, at the same places, with the same texts, and nothing
// else: no fonts or colours of its own, no pictures, no icon, no timer, no list.
void BareWindow(benchmark::State& state) {
    static const std::vector<Control> controls = ControlsOfForm1();
    for (auto _ : state) {
        StartCold();
        QWidget window;
        window.resize(602, 485);
        for (const Control& control : controls) {
            QWidget* widget;
            if (control.kind == QLatin1String("QPushButton")) {
                widget = new QPushButton(control.text, &window);
            } else if (control.kind == QLatin1String("QLineEdit")) {
                widget = new QLineEdit(&window);
            } else if (control.kind == QLatin1String("QLabel")) {
                widget = new QLabel(control.text, &window);
            } else {
                // The comments box shows both its scroll bars, widgets of their own.
                auto* comments = new QPlainTextEdit(&window);
                comments->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
                comments->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
                widget = comments;
            }
            widget->setGeometry(control.place);
        }
        ShowAndPaint(window);
    }
}

}  // namespace
}  // namespace giftkeeper::bench

using namespace giftkeeper::bench;

// Painting waits on the toolkit's own worker threads, whose wake-ups vary: more repetitions
// give steadier medians.
BENCHMARK(StartUpLarge)->Unit(benchmark::kMillisecond)->Repetitions(15)->MinTime(0.5);
BENCHMARK(StartUpSmall)->Unit(benchmark::kMillisecond)->Repetitions(15)->MinTime(0.5);
BENCHMARK(BareWindow)->Unit(benchmark::kMillisecond)->Repetitions(15)->MinTime(0.5);

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    std::string folder = "giftkeeper-bench-XXXXXX";
    if (!mkdtemp(folder.data()) || chdir(folder.c_str()) != 0) {
        Fail("benchmark folder");
    }
    const int status = RunPairs(
        argc, argv,
        {{"Start-up on 100,000 records, to the first paint", "StartUpLarge", "BareWindow", 1.3},
         {"Start-up on 100,000 records against 1", "StartUpLarge", "StartUpSmall", 1.1}});
    if (chdir("..") == 0) {
        std::filesystem::remove_all(folder);
    }
    return status;
}
