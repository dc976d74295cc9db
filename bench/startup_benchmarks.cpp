// SPDX-License-Identifier: GPL-3.0-or-later
// What start-up costs: creating Form1, Load on the list and showing the window up to its first
// paint, on the offscreen platform, against a bare window with the same widgets and no logic;
// and at 100,000 records against 1, for a start-up that does not grow with the list.
//
// A start takes a few milliseconds, which a machine busy with other work stretches by more than
// the goals allow, so the goals judge the instructions of one start, counted with callgrind, and
// the times are shown beside them. The binary counts by running itself under callgrind, once for
// each kind of start, with --count_instructions=<benchmark>.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPixmapCache>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRect>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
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

std::string ListFolder(std::int32_t records) {
    return "start-" + std::to_string(records);
}

void Enter(const std::string& folder) {
    if (chdir(folder.c_str()) != 0) {
        Fail(folder);
    }
}

void StartForm1() {
    StartCold();
    Form1 window;
    window.Load();
    ShowAndPaint(window);
}

void StartUp(benchmark::State& state, std::int32_t records) {
    const std::string folder = ListFolder(records);
    std::filesystem::create_directory(folder);
    Enter(folder);
    PutList(records, "PHONE.DAT");
    for (auto _ : state) {
        StartForm1();
    }
    Enter("..");
}

void StartUpLarge(benchmark::State& state) {
    StartUp(state, 100000);
}
void StartUpSmall(benchmark::State& state) {
    StartUp(state, 1);
}

// A control of Form1 as a bare window would have it: its kind, place and text.
struct Control {
    QString Kind;
    QRect Place;
    QString Text;
};

std::vector<Control> ControlsOfForm1() {
    Form1 form;
    std::vector<Control> controls;
    for (QWidget* child : form.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        Control control{QString::fromLatin1(child->metaObject()->className()), child->geometry(),
                        QString()};
        if (auto* label = qobject_cast<QLabel*>(child)) {
            control.Text = label->text();
        } else if (auto* button = qobject_cast<QAbstractButton*>(child)) {
            control.Text = button->text();
        }
        controls.push_back(control);
    }
    return controls;
}

// Form1's widgets, of the same kinds, at the same places, with the same texts, and nothing
// else: no fonts or colours of its own, no pictures, no icon, no timer, no list.
const std::vector<Control>& Form1Controls() {
    static const std::vector<Control> controls = ControlsOfForm1();
    return controls;
}

void StartBareWindow() {
    const std::vector<Control>& controls = Form1Controls();
    StartCold();
    QWidget window;
    window.resize(602, 485);
    for (const Control& control : controls) {
        QWidget* widget;
        if (control.Kind == QLatin1String("QPushButton")) {
            widget = new QPushButton(control.Text, &window);
        } else if (control.Kind == QLatin1String("QLineEdit")) {
            widget = new QLineEdit(&window);
        } else if (control.Kind == QLatin1String("QLabel")) {
            widget = new QLabel(control.Text, &window);
        } else {
            // The comments box shows both its scroll bars, widgets of their own.
            auto* comments = new QPlainTextEdit(&window);
            comments->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
            comments->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
            widget = comments;
        }
        widget->setGeometry(control.Place);
    }
    ShowAndPaint(window);
}

void BareWindow(benchmark::State& state) {
    Form1Controls();  // looked up once, before the clock runs
    for (auto _ : state) {
        StartBareWindow();
    }
}

// ---- Counting instructions -------------------------------------------------------------------
constexpr char CountOption[] = "--count_instructions=";
constexpr int CountedStartsPerRun = 4;

// Callgrind counts only while this runs (--toggle-collect), so it must stay a function of its
// own.
[[gnu::noinline]] void CountedStarts(void (*start)()) {
    for (int run = 0; run < CountedStartsPerRun; ++run) {
        start();
    }
}

// The child's side: the starts of one benchmark, in the folder that the timed run used, after
// one start that is not counted, as the timed runs too are past their first start.
int CountStarts(const std::string& benchmark) {
    void (*start)() = StartForm1;
    if (benchmark == "StartUpLarge") {
        Enter(ListFolder(100000));
    } else if (benchmark == "StartUpSmall") {
        Enter(ListFolder(1));
    } else if (benchmark == "BareWindow") {
        start = StartBareWindow;
    } else {
        std::fprintf(stderr, "no such start: %s\n", benchmark.c_str());
        return 2;
    }
    start();
    CountedStarts(start);
    return 0;
}

// The parent's side: runs this binary under callgrind for one benchmark and reads the count from
// callgrind's totals line.
std::optional<double> InstructionsPerStart(const std::string& benchmark) {
    const std::string self = std::filesystem::read_symlink("/proc/self/exe");
    const std::string counts = "callgrind-" + benchmark + ".out";
    const std::string log = "callgrind-" + benchmark + ".log";
    std::vector<std::string> command = {"valgrind",
                                        "--tool=callgrind",
                                        "--collect-atstart=no",
                                        "--toggle-collect=*CountedStarts*",
                                        "--callgrind-out-file=" + counts,
                                        self,
                                        CountOption + benchmark};
    std::vector<char*> arguments;
    for (std::string& argument : command) {
        arguments.push_back(argument.data());
    }
    arguments.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    pid_t child = 0;
    const int spawned =
        posix_spawnp(&child, "valgrind", &actions, nullptr, arguments.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        std::fprintf(stderr, "valgrind: %s (scripts/install-deps installs it)\n",
                     std::strerror(spawned));
        return std::nullopt;
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::ifstream output(log);
        std::fprintf(stderr, "counting the instructions of %s failed:\n%s\n", benchmark.c_str(),
                     std::string(std::istreambuf_iterator<char>(output), {}).c_str());
        return std::nullopt;
    }
    std::ifstream file(counts);
    for (std::string line; std::getline(file, line);) {
        if (line.starts_with("totals:")) {
            return std::stod(line.substr(std::strlen("totals:"))) / CountedStartsPerRun;
        }
    }
    std::fprintf(stderr, "%s: no totals\n", counts.c_str());
    return std::nullopt;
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
    if (argc == 2 && std::strncmp(argv[1], CountOption, std::strlen(CountOption)) == 0) {
        return CountStarts(argv[1] + std::strlen(CountOption));
    }
    std::string folder = "giftkeeper-bench-XXXXXX";
    if (!mkdtemp(folder.data()) || chdir(folder.c_str()) != 0) {
        Fail("benchmark folder");
    }
    const int status = RunPairs(argc, argv,
                                {{.Title = "Start-up on 100,000 records, to the first paint",
                                  .Figure = "StartUpLarge",
                                  .Baseline = "BareWindow",
                                  .Goal = 1.3,
                                  .Instructions = true},
                                 {.Title = "Start-up on 100,000 records against 1",
                                  .Figure = "StartUpLarge",
                                  .Baseline = "StartUpSmall",
                                  .Goal = 1.1,
                                  .Instructions = true}},
                                InstructionsPerStart);
    if (chdir("..") == 0) {
        std::filesystem::remove_all(folder);
    }
    return status;
}
