// A session of 10,000 mixed messages (text with emoticons and links, pictures, files, and the time
// dividers between them) opened in the message list and paged through to the top, against a bare
// QListView (word wrap, rows of their own heights laid out in one pass, pixel scrolling) of the
// same texts. Figures: time to first paint (the chat opened), a resize to another width, the worst
// frame while paging up one view at a time and while wheel-scrolling up notch by notch, and
// resident memory per 1,000 rows. Targets: first paint, resize and the paging frame at most 2x the
// floor's, and both worst frames under 16 ms.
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

long ResidentKb()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly)) {
        return 0;
    }
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLong() * (sysconf(_SC_PAGESIZE) / 1024) : 0;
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

// The frames of a scroll in ms: the slowest, and the 99th percentile and median, which a busy
// machine's stray pauses move less.
struct Frames {
    double worst = 0;
    double p99 = 0;
    double median = 0;
};

// Runs scroll steps (each one painted frame) until step says there is no more.
template <class Step>
Frames TimeFrames(Step step)
{
    std::vector<double> times;
    QElapsedTimer timer;
    for (bool more = true; more;) {
        timer.start();
        more = step();
        times.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::sort(times.begin(), times.end());
    const auto at = [&times](double share) { return times[static_cast<size_t>(share * (times.size() - 1))]; };
    return {times.back(), at(0.99), at(0.5)};
}

void PrintFrames(const char* what, const Frames& frames, const Frames& floor)
{
    std::printf("%s: worst %.2f ms, p99 %.2f ms, median %.2f ms (floor %.2f, %.2f, %.2f ms)\n", what, frames.worst,
                frames.p99, frames.median, floor.worst, floor.p99, floor.median);
}

// One wheel notch of the list (120 eighths of a degree, half a pixel each) and how many of them
// a user turns scrolling up through the last thousand-odd rows.
constexpr int kNotchPx = 60;
constexpr int kNotches = 1500;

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

        {
            GroupList wheeled;
            wheeled.Open(Messages());
            int notch = 0;
            const Frames wheel = TimeFrames([&] {
                const int value = wheeled.table.GetScrollValue();
                wheeled.table.SetScrollValue(std::max(0, value - kNotchPx));
                wheeled.table.repaint();
                return ++notch < kNotches && value > 0;
            });
            PlainList plainWheeled;
            plainWheeled.Open(Texts());
            QScrollBar* plainBar = plainWheeled.view.verticalScrollBar();
            notch = 0;
            const Frames plainWheel = TimeFrames([&] {
                const int value = plainBar->value();
                plainBar->setValue(std::max(0, value - kNotchPx));
                plainWheeled.view.viewport()->repaint();
                return ++notch < kNotches && value > 0;
            });
            PrintFrames("frames wheel-scrolling up 1,500 notches", wheel, plainWheel);
            PrintResult("msg_list worst wheel frame", wheel.worst, 0, "ms", 16.0);
            PrintResult("msg_list wheel frame p99", wheel.p99, 0, "ms", 16.0);
        }

        const long before = ResidentKb();
        GroupList list;
        list.Open(Messages());
        const Frames paging = TimeFrames([&] {
            const int value = list.table.GetScrollValue();
            list.table.SetScrollValue(std::max(0, value - kViewSize.height()));
            list.table.repaint();
            return value > 0;
        });
        const long listKb = ResidentKb() - before;

        const long plainBefore = ResidentKb();
        PlainList plain;
        plain.Open(Texts());
        QScrollBar* bar = plain.view.verticalScrollBar();
        const Frames plainPaging = TimeFrames([&] {
            const int value = bar->value();
            bar->setValue(std::max(0, value - kViewSize.height()));
            plain.view.viewport()->repaint();
            return value > 0;
        });
        const long plainKb = ResidentKb() - plainBefore;

        PrintFrames("frames paging to the top", paging, plainPaging);
        std::printf("resident memory per 1,000 rows: %.0f kB (floor %.0f kB)\n", listKb * 1000.0 / kMessages,
                    plainKb * 1000.0 / kMessages);
        PrintResult("msg_list worst frame / floor", paging.worst, plainPaging.worst, "ms", 2.0);
        PrintResult("msg_list worst frame", paging.worst, 0, "ms", 16.0);
        PrintResult("msg_list paging frame p99", paging.p99, 0, "ms", 16.0);
        PrintResult("msg_list kB per 1000 rows", listKb * 1000.0 / kMessages, plainKb * 1000.0 / kMessages, "kB", 0);
    });
}
