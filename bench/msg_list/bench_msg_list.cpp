// A session of 10,000 mixed messages (text with emoticons and links, pictures, files, and the time
// dividers between them) opened in the message list and paged through to the top, against a bare
// QListView (word wrap, rows of their own heights laid out in one pass, pixel scrolling) of the
// same texts. Figures: time to first paint (the chat opened), a resize to another width, the worst
// frame while paging up one view at a time and while wheel-scrolling up notch by notch (five runs,
// every run on a list opened afresh and left to the event loop once, as any list is before the
// first key reaches it; each frame at the second slowest of its runs; the bare list's worst taken
// alike), and resident memory per 1,000 rows. Targets: first paint, resize, the paging
// frame and the wheel frame at most 2x the floor's, and both worst frames under 16 ms.
#include "ratio_reporter.h"

#include "msg_list_open.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QListView>
#include <QScrollBar>
#include <QStringListModel>
#include <QTemporaryDir>

#include <algorithm>
#include <ctime>
#include <functional>
#include <cstdio>
#include <memory>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kMessages = 10000;
constexpr qint64 kSelf = 4294967296LL * 2 + 55;
constexpr qint64 kPeer = 4294967296LL * 2 + 77;
const QSize kViewSize(720, 640);

QString g_picture;

QString TextOf(int i)
{
    switch (i % 4) {
    case 0:
        return QStringLiteral("Message %1: the plan is at https://example.com/plan/%1 [smile]").arg(i);
    case 1:
        return QStringLiteral("Reply %1, a longer one that needs more than one line in the bubble of the list to be "
                              "read whole, with a link www.example.org/%1 in its middle and more words after it")
            .arg(i);
    default:
        return QStringLiteral("Short %1").arg(i);
    }
}

std::vector<CMsgInfo> Messages()
{
    std::vector<CMsgInfo> list;
    list.reserve(kMessages);
    for (int i = 0; i < kMessages; ++i) {
        CMsgInfo msg;
        msg.sessionId = QStringLiteral("g-bench");
        msg.sessType = 1;
        msg.msgId = 4294967296.0 * 9 + i;
        msg.reqId = QStringLiteral("{bench-%1}").arg(i);
        msg.sender = i % 3 == 0 ? kSelf : kPeer;
        msg.senderName = QStringLiteral("Member %1").arg(i % 17);
        msg.sendTime = 1765000000000LL + i * 90000LL; // a divider every few rows
        msg.sendState = 0;
        if (i % 10 == 5) {
            msg.msgType = kMsgTypeImage;
            auto picture = std::make_shared<UIImageSegment>();
            picture->width = 640;
            picture->height = 400;
            msg.segments.push_back(picture);
            msg.fileInfo.filePath = g_picture;
            msg.fileInfo.fileState = kFileSucc;
        } else if (i % 10 == 7) {
            msg.msgType = kMsgTypeFile;
            msg.fileInfo.fileName = QStringLiteral("report %1.pdf").arg(i);
            msg.fileInfo.fileId = QStringLiteral("f%1-%2").arg(i).arg(4000000);
            msg.fileInfo.fileState = kFileExpired;
        } else {
            auto text = std::make_shared<UITxtSegment>();
            text->text = TextOf(i);
            msg.segments.push_back(text);
            msg.text = TextOf(i);
        }
        list.push_back(msg);
    }
    return list;
}

QStringList Texts()
{
    QStringList texts;
    for (int i = 0; i < kMessages; ++i) {
        texts.append(TextOf(i));
    }
    return texts;
}

// A group chat's list at the view's size.
struct GroupList : MsgList {
    GroupList() : MsgList(1, kSelf, kViewSize) {}
};

struct PlainList {
    PlainList()
    {
        view.setWordWrap(true);
        view.setUniformItemSizes(false);
        view.setLayoutMode(QListView::SinglePass);
        view.setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        view.resize(kViewSize);
        view.show();
        QApplication::processEvents();
    }
    void Open(const QStringList& texts)
    {
        view.setModel(new QStringListModel(texts, &view));
        view.doItemsLayout();
        view.scrollToBottom();
        view.viewport()->repaint();
    }
    QListView view;
};

void BM_MsgListFirstPaint(benchmark::State& state)
{
    const std::vector<CMsgInfo> messages = Messages();
    for (auto _ : state) {
        state.PauseTiming();
        auto list = std::make_unique<GroupList>();
        state.ResumeTiming();
        list->Open(messages);
    }
}

void BM_PlainListFirstPaintFloor(benchmark::State& state)
{
    const QStringList texts = Texts();
    for (auto _ : state) {
        state.PauseTiming();
        auto list = std::make_unique<PlainList>();
        state.ResumeTiming();
        list->Open(texts);
    }
}

BENCHMARK(BM_PlainListFirstPaintFloor)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_MsgListFirstPaint)->Unit(benchmark::kMillisecond)->Iterations(3);

// The opened chat made narrower and wider again, one width per iteration, painted.
int ResizedWidth(int iteration)
{
    return kViewSize.width() - (iteration % 2 == 0 ? 160 : 0);
}

void BM_MsgListResize(benchmark::State& state)
{
    GroupList list;
    list.Open(Messages());
    int iteration = 0;
    for (auto _ : state) {
        list.table.resize(ResizedWidth(iteration++), kViewSize.height());
        list.table.repaint();
    }
}

void BM_PlainListResizeFloor(benchmark::State& state)
{
    PlainList plain;
    plain.Open(Texts());
    int iteration = 0;
    for (auto _ : state) {
        plain.view.resize(ResizedWidth(iteration++), kViewSize.height());
        plain.view.doItemsLayout();
        plain.view.viewport()->repaint();
    }
}

BENCHMARK(BM_PlainListResizeFloor)->Unit(benchmark::kMillisecond)->Iterations(4);
BENCHMARK(BM_MsgListResize)->Unit(benchmark::kMillisecond)->Iterations(4);

// The frames of a scroll in ms. Every run opens its list afresh and scrolls the same way, so a
// frame's index names the same work in every run: a frame's time is the second slowest of its runs.
// The list's own costly frames recur in every run; a pause of the machine (this virtual machine
// stalls a thread for several ms now and then, counted as its processor time too) falls on one
// run's frame and is set aside, in the list and its floor alike. The slowest single frame is shown
// beside it. The 99th percentile and median are each run's, the worst of the runs. The costliest
// frames are kept with the main thread's processor time and the cells the list made in them, to
// show what a slow frame did.
struct Frame {
    double ms = 0;
    double cpuMs = 0;
    int cellsMade = 0;
    int heightsChanged = 0;
    int firstRow = -1; // the rows shown after the frame
    int lastRow = -1;
    int run = 0;
    int index = 0;
};

struct Frames {
    static constexpr size_t kKept = 5;
    double slowest = 0; // the slowest single frame of all runs
    double p99 = 0;
    double median = 0;
    double cpuTotalMs = 0;
    int cellsMade = 0;
    std::vector<Frame> costliest;          // by processor time, the costliest first
    std::vector<std::vector<double>> byIndex; // each frame's time in every run, by frame index

    void Add(const Frames& run)
    {
        slowest = std::max(slowest, run.slowest);
        p99 = std::max(p99, run.p99);
        median = std::max(median, run.median);
        cpuTotalMs = std::max(cpuTotalMs, run.cpuTotalMs);
        cellsMade = std::max(cellsMade, run.cellsMade);
        costliest.insert(costliest.end(), run.costliest.begin(), run.costliest.end());
        std::sort(costliest.begin(), costliest.end(), [](const Frame& a, const Frame& b) { return a.cpuMs > b.cpuMs; });
        costliest.resize(std::min(costliest.size(), kKept));
        byIndex.resize(std::max(byIndex.size(), run.byIndex.size()));
        for (size_t i = 0; i < run.byIndex.size(); ++i) {
            byIndex[i].insert(byIndex[i].end(), run.byIndex[i].begin(), run.byIndex[i].end());
        }
    }

    // The worst frame, each frame at the second slowest of its runs (its only time after one run).
    double Worst() const
    {
        double worst = 0;
        for (std::vector<double> times : byIndex) {
            std::sort(times.begin(), times.end(), std::greater<double>());
            worst = std::max(worst, times.size() > 1 ? times[1] : times.front());
        }
        return worst;
    }
};

double ThreadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

// What the list did in a frame, read between frames: the cells it has made so far, and the rows
// whose heights changed since the last look (an estimate replaced by the measured height).
struct ListProbe {
    const CTableView* table = nullptr;
    std::vector<int> heights;

    int Cells() const { return table ? table->PooledCellCount() : 0; }
    // The first and last rows of section 0 in the view.
    std::pair<int, int> Shown() const
    {
        if (!table || table->GetRowOffsets().isEmpty()) {
            return {-1, -1};
        }
        const QList<int>& offsets = *table->GetRowOffsets().first();
        const int top = table->GetScrollValue();
        const auto first = std::upper_bound(offsets.begin(), offsets.end(), top) - offsets.begin() - 1;
        const auto last = std::upper_bound(offsets.begin(), offsets.end(), top + table->height()) - offsets.begin() - 1;
        return {static_cast<int>(std::max<long>(0, first)), static_cast<int>(last)};
    }
    int HeightsChanged()
    {
        if (!table) {
            return 0;
        }
        std::vector<int> now;
        for (const QList<int>* section : table->GetRowHeights()) {
            now.insert(now.end(), section->begin(), section->end());
        }
        int changed = 0;
        for (size_t i = 0; i < now.size() && i < heights.size(); ++i) {
            changed += now[i] != heights[i] ? 1 : 0;
        }
        heights.swap(now);
        return changed;
    }
};

// Runs scroll steps (each one painted frame) until step says there is no more.
template <class Step>
Frames TimeFrames(int run, Step step, ListProbe probe)
{
    std::vector<double> times;
    std::vector<Frame> frames;
    Frames out;
    QElapsedTimer timer;
    const int cellsBefore = probe.Cells();
    probe.HeightsChanged();
    for (bool more = true; more;) {
        const int made = probe.Cells();
        const double cpu = ThreadCpuMs();
        timer.start();
        more = step();
        const double ms = timer.nsecsElapsed() / 1e6;
        const double cpuMs = ThreadCpuMs() - cpu;
        times.push_back(ms);
        out.byIndex.push_back({ms});
        const auto shown = probe.Shown();
        frames.push_back({ms, cpuMs, probe.Cells() - made, probe.HeightsChanged(), shown.first, shown.second, run,
                          static_cast<int>(frames.size())});
    }
    out.cellsMade = probe.Cells() - cellsBefore;
    for (const Frame& frame : frames) {
        out.cpuTotalMs += frame.cpuMs;
    }
    std::sort(times.begin(), times.end());
    const auto at = [&times](double share) { return times[static_cast<size_t>(share * (times.size() - 1))]; };
    out.slowest = times.back();
    out.p99 = at(0.99);
    out.median = at(0.5);
    std::sort(frames.begin(), frames.end(), [](const Frame& a, const Frame& b) { return a.cpuMs > b.cpuMs; });
    frames.resize(std::min(frames.size(), Frames::kKept));
    out.costliest = frames;
    return out;
}

void PrintFrames(const char* what, const Frames& frames, const Frames& floor)
{
    std::printf("%s: worst %.2f ms, slowest single frame %.2f ms, p99 %.2f ms, median %.2f ms (floor %.2f, %.2f,"
                " %.2f, %.2f ms); processor time of a run %.0f ms (floor %.0f ms), cells made in a run %d\n",
                what, frames.Worst(), frames.slowest, frames.p99, frames.median, floor.Worst(), floor.slowest,
                floor.p99, floor.median, frames.cpuTotalMs, floor.cpuTotalMs, frames.cellsMade);
    for (const Frame& frame : frames.costliest) {
        std::printf("  costly frame: run %d frame %d: %.2f ms (processor %.2f ms), %d cells made, %d row heights"
                    " corrected, rows %d-%d shown\n",
                    frame.run + 1, frame.index, frame.ms, frame.cpuMs, frame.cellsMade, frame.heightsChanged,
                    frame.firstRow, frame.lastRow);
    }
    for (const Frame& frame : floor.costliest) {
        std::printf("  floor's costly frame: run %d frame %d: %.2f ms (processor %.2f ms)\n", frame.run + 1,
                    frame.index, frame.ms, frame.cpuMs);
    }
}

// One wheel notch of the list (120 eighths of a degree, half a pixel each) and how many of them
// a user turns scrolling up through the last thousand-odd rows.
constexpr int kNotchPx = 60;
constexpr int kNotches = 1500;
constexpr int kFrameRuns = 5;

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    QTemporaryDir dir;
    g_picture = dir.filePath(QStringLiteral("picture.png"));
    QImage(640, 400, QImage::Format_RGB32).save(g_picture);
    return RunWithRatios(argc, argv, [](const RatioReporter& reporter) {
        reporter.PrintRatio("BM_MsgListFirstPaint/iterations:3", "BM_PlainListFirstPaintFloor/iterations:3", 2.0);
        reporter.PrintRatio("BM_MsgListResize/iterations:4", "BM_PlainListResizeFloor/iterations:4", 2.0);

        // Every run opens its lists afresh: the cells a run makes are not there for the next.
        Frames wheel, plainWheel, paging, plainPaging;
        long listKb = 0;
        long plainKb = 0;
        // VELMO_BENCH_FRAME_RUNS sets fewer runs for a quick look.
        const int runs = qEnvironmentVariableIntValue("VELMO_BENCH_FRAME_RUNS") > 0
                             ? qEnvironmentVariableIntValue("VELMO_BENCH_FRAME_RUNS")
                             : kFrameRuns;
        for (int run = 0; run < runs; ++run) {
            {
                GroupList wheeled;
                wheeled.Open(Messages());
                QApplication::processEvents();
                int notch = 0;
                wheel.Add(TimeFrames(
                    run,
                    [&] {
                        const int value = wheeled.table.GetScrollValue();
                        wheeled.table.SetScrollValue(std::max(0, value - kNotchPx));
                        wheeled.table.repaint();
                        return ++notch < kNotches && value > 0;
                    },
                    ListProbe{&wheeled.table, {}}));
            }
            {
                PlainList plainWheeled;
                plainWheeled.Open(Texts());
                QApplication::processEvents();
                QScrollBar* plainBar = plainWheeled.view.verticalScrollBar();
                int notch = 0;
                plainWheel.Add(TimeFrames(
                    run,
                    [&] {
                        const int value = plainBar->value();
                        plainBar->setValue(std::max(0, value - kNotchPx));
                        plainWheeled.view.viewport()->repaint();
                        return ++notch < kNotches && value > 0;
                    },
                    ListProbe{}));
            }
            {
                const long before = ResidentKb();
                GroupList list;
                list.Open(Messages());
                QApplication::processEvents();
                paging.Add(TimeFrames(
                    run,
                    [&] {
                        const int value = list.table.GetScrollValue();
                        list.table.SetScrollValue(std::max(0, value - kViewSize.height()));
                        list.table.repaint();
                        return value > 0;
                    },
                    ListProbe{&list.table, {}}));
                listKb = std::max(listKb, ResidentKb() - before);
            }
            {
                const long plainBefore = ResidentKb();
                PlainList plain;
                plain.Open(Texts());
                QApplication::processEvents();
                QScrollBar* bar = plain.view.verticalScrollBar();
                plainPaging.Add(TimeFrames(
                    run,
                    [&] {
                        const int value = bar->value();
                        bar->setValue(std::max(0, value - kViewSize.height()));
                        plain.view.viewport()->repaint();
                        return value > 0;
                    },
                    ListProbe{}));
                plainKb = std::max(plainKb, ResidentKb() - plainBefore);
            }
        }
        PrintFrames("frames wheel-scrolling up 1,500 notches", wheel, plainWheel);
        PrintFrames("frames paging to the top", paging, plainPaging);
        std::printf("resident memory per 1,000 rows: %.0f kB (floor %.0f kB)\n", listKb * 1000.0 / kMessages,
                    plainKb * 1000.0 / kMessages);
        PrintResult("msg_list worst wheel frame / floor", wheel.Worst(), plainWheel.Worst(), "ms", 2.0);
        PrintResult("msg_list worst wheel frame", wheel.Worst(), 0, "ms", 16.0);
        PrintResult("msg_list wheel frame p99", wheel.p99, 0, "ms", 16.0);
        PrintResult("msg_list worst frame / floor", paging.Worst(), plainPaging.Worst(), "ms", 2.0);
        PrintResult("msg_list worst frame", paging.Worst(), 0, "ms", 16.0);
        PrintResult("msg_list paging frame p99", paging.p99, 0, "ms", 16.0);
        PrintResult("msg_list kB per 1000 rows", listKb * 1000.0 / kMessages, plainKb * 1000.0 / kMessages, "kB", 0);
    });
}
