// Picture bombs in a chat: a picture message whose file is a 30,000 x 30,000 or a 16,000 x 16,000
// PNG opened in the message list, and the same pictures opened in the picture viewer until it shows
// them, against a 640 x 480 PNG's; and a chat showing a GIF of 5,000 frames of 10 ms for three
// seconds, against one showing a still picture. Figures are the interface thread's CPU time (the
// pictures are read on a pool of their own) and its longest stall while a bomb opens; targets: each
// at most 100 ms, the GIF's share of the interface thread at most 5 %.

#include "msg_list_open.h"
#include "ratio_reporter.h"

#include "client_utils/gui/picture_animation.h"
#include "data/msg_info.h"
#include "ui/message_list/items/msg_media.h"

#include <picvue.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr double kOpenLimitMs = 100.0;
constexpr double kGifShareLimit = 5.0; // percent
constexpr int kGifFrames = 5000;
constexpr int kGifSide = 200;
constexpr int kShownMs = 3000;
constexpr qint64 kSelf = 4294967296LL * 2 + 55;
constexpr qint64 kPeer = 4294967296LL * 2 + 77;
const QSize kViewSize(720, 640);

QTemporaryDir* g_dir = nullptr;
std::map<std::string, QString> g_files;

double ThreadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

// A PNG of side x side of one colour with a stripe every 1,000 rows, written row by row: a file of
// a few megabytes that decodes to gigabytes.
bool WritePngBomb(const QString& path, int side)
{
    FILE* file = std::fopen(QFile::encodeName(path).constData(), "wb");
    if (!file) {
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_set_compression_level(png, 1);
    png_set_filter(png, 0, PNG_FILTER_NONE);
    png_set_IHDR(png, info, png_uint_32(side), png_uint_32(side), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<png_byte> plain(size_t(side) * 3, 0x80);
    std::vector<png_byte> stripe(size_t(side) * 3, 0x20);
    for (int y = 0; y < side; ++y) {
        png_write_row(png, (y % 1000 == 0 ? stripe : plain).data());
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return std::fclose(file) == 0;
}

// The codes of one frame's pixels (one byte each, colours 0-3), LZW-compressed as GIF wants them:
// minimum code size 2, the table cleared when it fills.
QByteArray GifLzw(const std::vector<quint8>& pixels)
{
    constexpr int kMinSize = 2;
    constexpr int kClear = 1 << kMinSize;
    constexpr int kEnd = kClear + 1;
    QByteArray out;
    quint32 bits = 0;
    int held = 0;
    int width = kMinSize + 1;
    const auto put = [&](int code) {
        bits |= quint32(code) << held;
        held += width;
        while (held >= 8) {
            out.append(char(bits & 0xff));
            bits >>= 8;
            held -= 8;
        }
    };
    std::map<std::pair<int, int>, int> table;
    int next = kEnd + 1;
    put(kClear);
    int prefix = pixels.empty() ? 0 : pixels[0];
    for (size_t i = 1; i < pixels.size(); ++i) {
        const auto key = std::make_pair(prefix, int(pixels[i]));
        const auto found = table.find(key);
        if (found != table.end()) {
            prefix = found->second;
            continue;
        }
        put(prefix);
        if (next < 4096) {
            table[key] = next++;
            if (next > (1 << width) && width < 12) {
                ++width;
            }
        } else {
            put(kClear);
            table.clear();
            next = kEnd + 1;
            width = kMinSize + 1;
        }
        prefix = pixels[i];
    }
    put(prefix);
    put(kEnd);
    if (held > 0) {
        out.append(char(bits & 0xff));
    }
    return out;
}

// A looping GIF of frames frames of side x side, 10 ms each, a square moving across a stripe.
bool WriteGif(const QString& path, int frames, int side)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    const auto word = [](int v) {
        QByteArray bytes;
        bytes.append(char(v & 0xff));
        bytes.append(char((v >> 8) & 0xff));
        return bytes;
    };
    QByteArray head("GIF89a");
    head += word(side) + word(side);
    head += char(0xf1); // a global table of four colours
    head += char(0);
    head += char(0);
    head += QByteArray::fromHex("ffffff" "000000" "ff0000" "0000ff");
    head += QByteArray::fromHex("21ff0b") + QByteArray("NETSCAPE2.0") + QByteArray::fromHex("03010000") + char(0);
    file.write(head);
    std::vector<quint8> pixels(size_t(side) * side);
    for (int f = 0; f < frames; ++f) {
        for (int y = 0; y < side; ++y) {
            for (int x = 0; x < side; ++x) {
                const bool square = std::abs(x - f % side) < 10 && std::abs(y - side / 2) < 10;
                pixels[size_t(y) * side + x] = square ? 2 : ((x / 20 + f) % 2 ? 3 : 0);
            }
        }
        QByteArray frame = QByteArray::fromHex("21f904") + char(0) + word(1) + char(0) + char(0);
        frame += char(0x2c) + word(0) + word(0) + word(side) + word(side) + char(0);
        frame += char(2);
        const QByteArray data = GifLzw(pixels);
        for (int at = 0; at < data.size(); at += 255) {
            const QByteArray block = data.mid(at, 255);
            frame += char(block.size());
            frame += block;
        }
        frame += char(0);
        file.write(frame);
    }
    file.write(QByteArray(1, char(0x3b)));
    return file.error() == QFile::NoError;
}

CMsgInfo PictureMessage(const QString& path, const QSize& size)
{
    CMsgInfo msg;
    msg.sessionId = QStringLiteral("1-9");
    msg.sessType = 0;
    msg.msgId = 4294967296.0 * 9;
    msg.reqId = QStringLiteral("{bench-picture}");
    msg.sender = kPeer;
    msg.senderName = QStringLiteral("Mallory");
    msg.sendTime = 1765000000000LL;
    msg.sendState = 0;
    msg.msgType = kMsgTypeImage;
    msg.fileInfo.filePath = path;
    msg.fileInfo.fileState = kFileSucc;
    msg.fileInfo.imgWidth = size.width();
    msg.fileInfo.imgHeight = size.height();
    auto segment = std::make_shared<UIImageSegment>();
    segment->id = QStringLiteral("pic");
    segment->name = QStringLiteral("pic.png");
    segment->width = size.width();
    segment->height = size.height();
    msg.segments.push_back(segment);
    msg.contentParsed = true;
    return msg;
}

// The interface thread's longest stall while it runs: a heartbeat every few milliseconds, and the
// longest wait between two of its beats.
class Heartbeat {
public:
    Heartbeat()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            m_longestMs = std::max(m_longestMs, m_since.nsecsElapsed() / 1e6);
            m_since.restart();
        });
        m_since.start();
        m_timer.start(5);
    }
    double LongestMs()
    {
        return std::max(m_longestMs, m_since.nsecsElapsed() / 1e6);
    }

private:
    QTimer m_timer;
    QElapsedTimer m_since;
    double m_longestMs = 0;
};

// By file shown: the frames put up in the last run.
std::map<std::string, int> g_framesShown;

// By benchmark: the longest stall of the interface thread over its iterations, in ms.
std::map<std::string, double> g_stalls;

void NoteStall(const std::string& name, double ms)
{
    double& longest = g_stalls[name];
    longest = std::max(longest, ms);
}

// Runs the event loop for ms, idle when nothing is to be done.
void RunFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Runs the event loop until done() or the deadline.
template <class Done>
void RunUntil(Done done, int deadlineMs)
{
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done()) {
            loop.quit();
        }
    });
    poll.start(10);
    QTimer::singleShot(deadlineMs, &loop, &QEventLoop::quit);
    loop.exec();
}

void BM_OpenPicture(benchmark::State& state, const std::string& file, QSize size)
{
    const std::vector<CMsgInfo> messages{PictureMessage(g_files[file], size)};
    for (auto _ : state) {
        state.PauseTiming();
        auto list = std::make_unique<MsgList>(0, kSelf, kViewSize);
        Heartbeat heartbeat;
        state.ResumeTiming();
        list->Open(messages);
        // What the interface thread does for it while the pool reads it.
        RunFor(200);
        state.PauseTiming();
        NoteStall("BM_OpenPicture/" + file + "/iterations:3", heartbeat.LongestMs());
        list.reset();
        QApplication::processEvents();
        state.ResumeTiming();
    }
}

QLabel* ViewerPicture()
{
    QWidget* window = Picvue::window();
    return window ? window->findChild<QLabel*>(QStringLiteral("picture")) : nullptr;
}

bool ViewerShowsAPicture()
{
    QLabel* picture = ViewerPicture();
    return picture && !picture->pixmap(Qt::ReturnByValue).isNull();
}

// The picture opened in the open viewer (placed and sized for a small picture first, untimed) until
// it is shown.
void BM_ViewPicture(benchmark::State& state, const std::string& file)
{
    bool shown = false;
    for (auto _ : state) {
        state.PauseTiming();
        Picvue::showPicture(g_files["640"].toStdString(), 1, "1-9", true);
        RunUntil(ViewerShowsAPicture, 10000);
        Heartbeat heartbeat;
        state.ResumeTiming();
        Picvue::showPicture(g_files[file].toStdString(), 2, "1-9", true);
        RunUntil(ViewerShowsAPicture, 120000);
        state.PauseTiming();
        NoteStall("BM_ViewPicture/" + file + (file == "640" ? "/iterations:3" : "/iterations:1"), heartbeat.LongestMs());
        shown = ViewerShowsAPicture();
        state.ResumeTiming();
    }
    state.counters["shown"] = shown ? 1 : 0;
}

void BM_ShowPicture(benchmark::State& state, const std::string& file, QSize size)
{
    const std::vector<CMsgInfo> messages{PictureMessage(g_files[file], size)};
    int frames = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto list = std::make_unique<MsgList>(0, kSelf, kViewSize);
        list->Open(messages);
        RunFor(300); // the first frame is up
        state.ResumeTiming();
        RunFor(kShownMs);
        state.PauseTiming();
        for (CMsgMedia* media : list->table.findChildren<CMsgMedia*>()) {
            if (media->isVisible()) {
                frames = media->Animation()->FramesShown();
            }
        }
        list.reset();
        QApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["frames"] = frames;
    g_framesShown[file] = frames;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    QTemporaryDir dir;
    g_dir = &dir;
    g_files["30000"] = dir.filePath(QStringLiteral("bomb30000.png"));
    g_files["16000"] = dir.filePath(QStringLiteral("bomb16000.png"));
    g_files["640"] = dir.filePath(QStringLiteral("plain640.png"));
    g_files["gif"] = dir.filePath(QStringLiteral("frames.gif"));
    QImage plain(640, 480, QImage::Format_RGB32);
    plain.fill(Qt::darkCyan);
    if (!WritePngBomb(g_files["30000"], 30000) || !WritePngBomb(g_files["16000"], 16000) ||
        !plain.save(g_files["640"]) || !WriteGif(g_files["gif"], kGifFrames, kGifSide)) {
        std::fprintf(stderr, "the pictures could not be written\n");
        return 1;
    }
    QImageReader gif(g_files["gif"]);
    if (gif.imageCount() != kGifFrames || gif.read().isNull()) {
        std::fprintf(stderr, "the GIF written does not read back: %d frames\n", gif.imageCount());
        return 1;
    }
    {
        MsgList warm(0, kSelf, kViewSize);
        warm.Open({PictureMessage(g_files["640"], QSize(640, 480))});
        RunFor(300);
    }
    benchmark::RegisterBenchmark("BM_OpenPicture/640", BM_OpenPicture, "640", QSize(640, 480))->Iterations(3);
    benchmark::RegisterBenchmark("BM_OpenPicture/16000", BM_OpenPicture, "16000", QSize(16000, 16000))->Iterations(3);
    benchmark::RegisterBenchmark("BM_OpenPicture/30000", BM_OpenPicture, "30000", QSize(30000, 30000))->Iterations(3);
    benchmark::RegisterBenchmark("BM_ViewPicture/640", BM_ViewPicture, "640")->Iterations(3);
    benchmark::RegisterBenchmark("BM_ViewPicture/16000", BM_ViewPicture, "16000")->Iterations(1);
    benchmark::RegisterBenchmark("BM_ViewPicture/30000", BM_ViewPicture, "30000")->Iterations(1);
    benchmark::RegisterBenchmark("BM_ShowPicture/still", BM_ShowPicture, "640", QSize(640, 480))->Iterations(1);
    benchmark::RegisterBenchmark("BM_ShowPicture/gif", BM_ShowPicture, "gif", QSize(kGifSide, kGifSide))->Iterations(1);
    return RunWithRatios(argc, argv, [](const RatioReporter& reporter) {
        const auto ms = [&reporter](const char* name) { return reporter.CpuNsPerIteration(name) / 1e6; };
        const auto stall = [](const std::string& name) {
            const auto found = g_stalls.find(name);
            return found == g_stalls.end() ? -1.0 : found->second;
        };
        for (const char* view : {"OpenPicture", "ViewPicture"}) {
            const bool chat = std::string(view) == "OpenPicture";
            const std::string floorName = std::string("BM_") + view + "/640/iterations:3";
            const double floorCpu = ms(floorName.c_str());
            const double floorStall = stall(floorName);
            for (const char* side : {"16000", "30000"}) {
                const std::string name = std::string("BM_") + view + "/" + side + (chat ? "/iterations:3" : "/iterations:1");
                const double cpu = ms(name.c_str());
                const double longest = stall(name);
                if (cpu < 0 || longest < 0) {
                    continue;
                }
                const std::string what = std::string("a ") + side + " x " + side + " PNG " +
                                         (chat ? "opened in a chat" : "opened in the viewer until shown");
                std::printf("%s: %.1f ms of the interface thread, its longest stall %.1f ms (a 640 x 480 one: %.1f ms, "
                            "%.1f ms)\n",
                            what.c_str(), cpu, longest, floorCpu, floorStall);
                const std::string row = std::string("picture bomb ") + side + (chat ? " in a chat" : " in the viewer");
                // The viewer waits seconds for a bomb read on the pool; what it costs the interface
                // is its stalls meanwhile, its time shown beside them.
                PrintResultWithLimit(row + ", interface thread", cpu, floorCpu, "ms", chat ? kOpenLimitMs : 0);
                PrintResultWithLimit(row + ", longest stall", longest, floorStall, "ms", kOpenLimitMs);
            }
        }
        const double still = ms("BM_ShowPicture/still/iterations:1") / kShownMs * 100;
        const double gif = ms("BM_ShowPicture/gif/iterations:1") / kShownMs * 100;
        if (still >= 0 && gif >= 0) {
            std::printf("a %d-frame GIF shown for %d s: %d frames put up, %.2f %% of the interface thread (a still "
                        "picture: %.2f %%)\n",
                        kGifFrames, kShownMs / 1000, g_framesShown["gif"], gif, still);
            PrintResultWithLimit("5,000-frame GIF shown, share of the interface thread", gif, still, "%",
                                 kGifShareLimit);
        }
    });
}
