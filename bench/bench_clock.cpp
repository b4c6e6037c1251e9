// What the clock does in process, measured: placing the hands, one tick,
// one repaint, cutting the outline, and encoding a tray record.
#include "classes/SysTrayCls.h"
#include "forms/frmMain.h"
#include "modules/modAPI.h"
#include "platform/raster.h"
#include "platform/testing.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

using namespace platform;

namespace {

MainForm& Clock()
{
    return *frmMain;
}

void BM_DOHands(benchmark::State& state)
{
    MainForm& form = Clock();
    for (auto _ : state)
        form.DOHands();
}
BENCHMARK(BM_DOHands);

// A tick as the timer runs it: the hands, then the band again.
void BM_Tick(benchmark::State& state)
{
    MainForm& form = Clock();
    for (auto _ : state)
        form.Timer1.OnTimer();
}
BENCHMARK(BM_Tick);

// A tick as the run time delivers it to the shown window: the hands, the
// band, and the repaint of what moved, into the window's backing store.
void BM_TickPainted(benchmark::State& state)
{
    MainForm& form = Clock();
    form.Show();
    testing::ProcessEvents();
    int second = 0;
    for (auto _ : state) {
        testing::FixClock(Date{2026, 12, 22, 10, 8, second});
        second = (second + 1) % 60;
        testing::Tick(form.Timer1);
    }
    testing::FixClock(std::nullopt);
}
BENCHMARK(BM_TickPainted);

// The same tick as it comes a second after the last, when other programs
// have had the caches: everything the tick touches is read from memory
// again. Only the tick is timed, not the emptying of the caches.
void BM_TickPaintedCold(benchmark::State& state)
{
    MainForm& form = Clock();
    form.Show();
    testing::ProcessEvents();
    std::vector<std::uint8_t> elsewhere(64 << 20);
    std::uint8_t sum = 0;
    int second = 0;
    for (auto _ : state) {
        for (std::size_t i = 0; i < elsewhere.size(); i += 64)
            sum += ++elsewhere[i];
        testing::FixClock(Date{2026, 12, 22, 10, 8, second});
        second = (second + 1) % 60;
        const auto start = std::chrono::steady_clock::now();
        testing::Tick(form.Timer1);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    benchmark::DoNotOptimize(sum);
    testing::FixClock(std::nullopt);
}
BENCHMARK(BM_TickPaintedCold)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The repaint a tick causes: the part of the face the hands sweep.
void BM_RepaintHands(benchmark::State& state)
{
    MainForm& form = Clock();
    for (auto _ : state)
        testing::Paint(form, 25, 25, 90, 90);
}
BENCHMARK(BM_RepaintHands);

// The first time a hand is drawn in a new place: its coverage, drawn from
// its outline. In the clock's first minute every tick does this once.
void BM_RasteriseSecondHand(benchmark::State& state)
{
    const double scale = static_cast<double>(state.range(0));
    int second = 0;
    for (auto _ : state) {
        const double phi = (6 * second - 90) * 3.14 / 180;
        const Figure hand{Figure::Line,
                          (70 - std::cos(phi) * 10 + 0.5) * scale,
                          (70 - std::sin(phi) * 10 + 0.5) * scale,
                          (70 + 40 * std::cos(phi) + 0.5) * scale,
                          (70 + 40 * std::sin(phi) + 0.5) * scale,
                          scale,
                          scale > 1 ? Figure::Round : Figure::Square};
        benchmark::DoNotOptimize(Rasterise(hand));
        second = (second + 1) % 60;
    }
}
BENCHMARK(BM_RasteriseSecondHand)->Arg(1)->Arg(2);

void BM_RepaintWhole(benchmark::State& state)
{
    MainForm& form = Clock();
    for (auto _ : state)
        testing::Paint(form);
}
BENCHMARK(BM_RepaintWhole);

// The outline as the clock builds it: one GetPixel call per pixel.
void BM_MakeShapeRegion_PerPixel(benchmark::State& state)
{
    MainForm& form = Clock();
    for (auto _ : state) {
        const HRGN region = MakeShapeRegion(form);
        DeleteObject(region);
    }
}
BENCHMARK(BM_MakeShapeRegion_PerPixel)->Unit(benchmark::kMicrosecond);

// The same region from the pixels read in one go.
void BM_MakeShapeRegion_Bulk(benchmark::State& state)
{
    MainForm& form = Clock();
    for (auto _ : state) {
        int width = 0, height = 0;
        const auto pixels = testing::ReadAllPixels(form.hDC(), width, height);
        const COLORREF key = pixels.empty() ? CLR_INVALID : pixels[0];
        HRGN result = 0;
        for (int y = 0; y < height; ++y) {
            const COLORREF* row = &pixels[static_cast<std::size_t>(y) * width];
            int start = -1;
            for (int x = 0; x <= width; ++x) {
                const bool differs = x < width && row[x] != key;
                if (differs && start < 0) {
                    start = x;
                } else if (!differs && start >= 0) {
                    const HRGN r = CreateRectRgn(start, y, x, y + 1);
                    if (!result) {
                        result = r;
                    } else {
                        CombineRgn(result, result, r, RGN_OR);
                        DeleteObject(r);
                    }
                    start = -1;
                }
            }
        }
        DeleteObject(result);
    }
}
BENCHMARK(BM_MakeShapeRegion_Bulk)->Unit(benchmark::kMicrosecond);

void BM_TrayRecord(benchmark::State& state)
{
    NOTIFYICONDATA data;
    data.cbSize = 88;
    data.hWnd = 0x10010;
    data.uID = 1;
    data.uFlags = 7;
    data.uCallbackMessage = 512;
    data.hIcon = 0x20010;
    for (auto _ : state) {
        data.szTip = TipField("Form1");
        auto wire = data.toWire();
        benchmark::DoNotOptimize(wire);
        data = NOTIFYICONDATA::fromWire(wire);
    }
}
BENCHMARK(BM_TrayRecord);

} // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    testing::StartRunTime(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    testing::ResetForms();
    return 0;
}
