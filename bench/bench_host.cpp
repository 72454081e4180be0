// Start-up costs of the host: the hand-over race and painting the logo mark for the splash.
//   QT_QPA_PLATFORM=offscreen build/bench/bench_host

#include "host/HandOver.h"
#include "host/LogoPart.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <thread>

using namespace tavel::host;

namespace {

struct NullOps : WindowOps {
    void showAndFocusMain() override {}
    void closeSplash() override {}
};

// The command and the fallback arriving together; one of them wins.
void BM_HandOverRace(benchmark::State &state) {
    NullOps ops;
    for (auto _ : state) {
        HandOver handOver(ops, std::chrono::milliseconds(0));
        std::thread command([&] { handOver.run(); });
        handOver.run();
        command.join();
    }
}
BENCHMARK(BM_HandOverRace);

// Painting every layer of the mark at the splash size, as the first frame does.
void BM_LogoFirstPaint(benchmark::State &state) {
    const int size = static_cast<int>(state.range(0));
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    LogoPart part;
    part.setSize(QSizeF(size, size));
    for (auto _ : state) {
        for (int p = LogoPart::OuterRing; p <= LogoPart::CentreLight; ++p) {
            part.setPart(static_cast<LogoPart::Part>(p));
            image.fill(Qt::transparent);
            QPainter painter(&image);
            part.paint(&painter);
        }
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_LogoFirstPaint)->Arg(72)->Arg(170);

} // namespace

int main(int argc, char **argv) {
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
