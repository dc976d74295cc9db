// What start-up costs: creating Form1, Load on the list and showing the window up to its first
// paint, on the offscreen platform, against a bare window with the same widgets and no logic;
// and at 100,000 records against 1, for a start-up that does not grow with the list.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <filesystem>
#include <string>

#include "bench_lists.h"
#include "paired_report.h"
#include "window/main_window.h"

namespace giftkeeper::bench {
namespace {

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

// The same kinds and numbers of widgets as Form1, with their texts, and nothing else.
void BareWindow(benchmark::State& state) {
    for (auto _ : state) {
        QWidget window;
        window.resize(602, 485);
        for (int label = 0; label < 22; ++label) {
            new QLabel(QStringLiteral("Label"), &window);
        }
        for (int box = 0; box < 13; ++box) {
            new QLineEdit(&window);
        }
        new QPlainTextEdit(&window);
        for (int button = 0; button < 7; ++button) {
            new QPushButton(QStringLiteral("Button"), &window);
        }
        new QTimer(&window);
        ShowAndPaint(window);
    }
}

}  // namespace
}  // namespace giftkeeper::bench

using namespace giftkeeper::bench;

BENCHMARK(StartUpLarge)->Unit(benchmark::kMillisecond);
BENCHMARK(StartUpSmall)->Unit(benchmark::kMillisecond);
BENCHMARK(BareWindow)->Unit(benchmark::kMillisecond);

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
