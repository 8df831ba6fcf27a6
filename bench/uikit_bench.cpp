// The heartbeat's own cost per tick against its 20 ms budget: five
// registered floating windows, one of them repainting the question clock on
// every tick as the command bar does; and a picture button's repaint with its
// tinted stencil cached against composing the stencil afresh.
#include "uikit/clickcanvas.h"
#include "uikit/countdownclock.h"
#include "uikit/fadetimer.h"
#include "uikit/fadewindow.h"
#include "uikit/stencil.h"
#include "support/programstate.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>
#include <memory>
#include <vector>

namespace {

class BarLike : public FadeWindow
{
public:
    explicit BarLike(bool withClock)
    {
        resize(200, 86);
        if (withClock) {
            clock = new CountdownClock(this);
            clock->setGeometry(29, 36, 121, 40);
            clock->start(240);
        }
    }
    bool Event_UIUpdate() override
    {
        // The command bar repaints its clock on every tick; drawing it into a
        // frame here counts that paint whatever the platform exposes.
        if (clock) {
            QPainter p(&frame);
            clock->render(&p);
        }
        return true;
    }
    CountdownClock *clock = nullptr;
    QImage frame{121, 40, QImage::Format_ARGB32_Premultiplied};
};

void BM_HeartbeatTick(benchmark::State &state)
{
    std::vector<std::unique_ptr<BarLike>> windows;
    for (int i = 0; i < 5; ++i) {
        windows.push_back(std::make_unique<BarLike>(i == 0));
        windows.back()->move(20 + 10 * i, 20 + 10 * i);
        windows.back()->open();
    }
    FadeTimer *timer = FadeWindow::uiTimer();
    for (auto _ : state)
        timer->fire();
    timer->setMode(FadeTimer::ModeOff);
    state.counters["windows"] = double(timer->registeredCount());
}
BENCHMARK(BM_HeartbeatTick)->Unit(benchmark::kMicrosecond);

QImage stencilIcon()
{
    QImage icon(50, 16, QImage::Format_ARGB32);
    icon.fill(Qt::white);
    QPainter p(&icon);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(Qt::black);
    p.drawPolygon(QPolygon({QPoint(4, 2), QPoint(16, 8), QPoint(4, 14)}));
    p.drawRect(22, 4, 24, 8);
    return icon;
}

void BM_ButtonRepaintCached(benchmark::State &state)
{
    QWidget window;
    auto *button = new ClickCanvas(&window);
    button->setGeometry(0, 0, 62, 22);
    button->setHasBorder(true);
    button->setIcon(stencilIcon());
    QImage target(62, 22, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter p(&target);
        button->render(&p, QPoint(), QRegion(), QWidget::DrawChildren);
    }
    state.counters["stencilBuilds"] = button->stencilBuilds();
}
BENCHMARK(BM_ButtonRepaintCached)->Unit(benchmark::kMicrosecond);

void BM_StencilCompose(benchmark::State &state)
{
    const QImage mask = Stencil::maskOf(stencilIcon());
    for (auto _ : state)
        benchmark::DoNotOptimize(Stencil::tinted(mask, QSize(62, 22), QRect(6, 3, 50, 16), QColor(0x5A, 0x5A, 0x58)));
}
BENCHMARK(BM_StencilCompose)->Unit(benchmark::kMicrosecond);

void BM_ClockFace(benchmark::State &state)
{
    CountdownClock clock;
    clock.resize(121, 40);
    clock.start(240);
    for (auto _ : state)
        benchmark::DoNotOptimize(clock.face());
}
BENCHMARK(BM_ClockFace)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const ProgramState state;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
