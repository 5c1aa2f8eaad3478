// The history page ("index.html") in its window, given 5,000 messages of one session and three
// keywords, timed from the call until the page reports them rendered and highlighted; the floor is
// a bare page in the same view inserting the same texts as text nodes, timed the same way, in the
// same run. Target: at most 3 times the floor (medians of --runs=N, 5 by default).
//
// Needs an X server (the web engine draws no offscreen page): without DISPLAY it runs itself
// under xvfb-run.
#include "bench_result.h"
#include "ensure_x_server.h"
#include "ui/history/web_view.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <QWebEnginePage>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Puts a web page and a bare rival through the same cycle: start the clock, hand over the data,
// poll a JavaScript condition until it holds, stop the clock. main builds one set of texts for
// both sides; Load brings each page up and Wait does the polling, both through nested event loops
// on the GUI thread. The page is measured first and its content counted, then the bare page takes
// its place in the view, and the medians of both go to PrintResult.
constexpr int kMessages = 5000;
constexpr double kTargetRatio = 3.0;
constexpr int kTimeoutMs = 60000;

const char kFloorPage[] = R"(<!DOCTYPE html><html><head><meta charset="utf-8"></head><body><div id="list"></div>
<script>function insertTexts(texts) {
  var list = document.getElementById("list"); list.textContent = "";
  var frag = document.createDocumentFragment();
  texts.forEach(function (t) { var d = document.createElement("div"); d.appendChild(document.createTextNode(t)); frag.appendChild(d); });
  list.appendChild(frag); window.done = texts.length;
}</script></body></html>)";

const char* const kWords[] = {"budget", "server", "release", "lunch", "review", "plan", "client", "meeting",
                              "report", "deadline", "design", "test", "build", "merge", "deploy", "coffee"};

// A message text of a few words; every seventh holds a keyword.
QString TextOf(int i)
{
    // Stepping by 3 through 16 words repeats none within 12 steps, so a text holds 12 different
    // words and leaves out four. For i = 0 the indices run 0, 3, 6, 9, 12, 15, 2, 5, 8, 11, 14, 1.
    // The closing number keeps texts with the same words apart.
    QString text;
    for (int w = 0; w < 12; ++w) {
        text += QString::fromLatin1(kWords[(i * 7 + w * 3) % 16]) + QLatin1Char(' ');
    }
    return text + QString::number(i);
}

// Evaluates the condition over and over, one round trip to the page at a time, until it is true or
// kTimeoutMs has passed.
bool Wait(QWebEnginePage* page, const QString& condition)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < kTimeoutMs) {
        bool done = false;
        bool value = false;
        QEventLoop loop;
        page->runJavaScript(condition, [&](const QVariant& v) {
            value = v.toBool();
            done = true;
            loop.quit();
        });
        // If the callback has already run, its quit() came before exec() and would be lost,
        // leaving the loop waiting for good.
        if (!done) {
            loop.exec();
        }
        if (value) {
            return true;
        }
    }
    return false;
}

bool Load(QWebEnginePage* page, const QUrl& url, const QString& html = QString())
{
    QEventLoop loop;
    bool ok = false;
    auto c = QObject::connect(page, &QWebEnginePage::loadFinished, &loop, [&](bool result) {
        ok = result;
        loop.quit();
    });
    // On a time-out the loop ends with ok still false. The loop is the timer's context object, so
    // a timer still pending when Load returns does nothing.
    QTimer::singleShot(kTimeoutMs, &loop, &QEventLoop::quit);
    if (html.isEmpty()) {
        page->load(url);
    } else {
        page->setHtml(html, url);
    }
    loop.exec();
    QObject::disconnect(c);
    return ok;
}

// Takes a copy, so the caller's order stays. An even count averages the middle two (1, 2, 3, 4
// gives 2.5), and an empty list gives 0.
double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : (v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2);
}

int Runs(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]).rfind("--runs=", 0) == 0) {
            // The prefix is 7 characters long. atoi gives 0 for text that is no number, and max
            // lifts that to 1, so at least one run is always recorded.
            return std::max(1, std::atoi(argv[i] + 7));
        }
    }
    return 5;
}

} // namespace

int main(int argc, char** argv)
{
    EnsureXServer(argv);
    // The engine's flags and the shared contexts both have to be set before the QApplication is
    // constructed.
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox --disable-gpu");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    const int runs = Runs(argc, argv);

    QJsonArray msgs;
    QJsonArray texts;
    for (int i = 0; i < kMessages; ++i) {
        const QString text = TextOf(i);
        texts.append(text);
        // The ids lie above the 32-bit range and are doubles, which hold them exactly. In sendTime
        // the month is 1 + (i / 500) % 12 and the day stays within 28, so the date is valid in any
        // month: i = 4999 gives month 10, day 16.
        msgs.append(QJsonObject{{"msgId", 4294967296.0 + i},
                                {"sessionId", "4294967301-4294967302"},
                                {"sendTime", QStringLiteral("2026-%1-%2T10:00:00").arg(1 + i / 500 % 12, 2, 10, QLatin1Char('0')).arg(1 + i % 28, 2, 10, QLatin1Char('0'))},
                                {"title", QStringLiteral("Ann %1").arg(i)},
                                {"msgType", 0},
                                {"contentString", text}});
    }
    const QJsonObject json{{"msgs", msgs}, {"keywords", QJsonArray{"budget", "release", "deadline"}}};

    CWebView view;
    view.setObjectName(QStringLiteral("HistoryMsgView"));
    view.resize(580, 700);
    view.show();
    QWebEnginePage* page = view.GetWebView()->page();
    if (!Load(page, QUrl(QStringLiteral("qrc:/historymsg/index.html")))) {
        std::fprintf(stderr, "index.html did not load\n");
        return 1;
    }
    std::vector<double> figures;
    for (int r = 0; r <= runs; ++r) {
        // Without this reset the report of the run before could satisfy the wait at once.
        page->runJavaScript(QStringLiteral("window.lastHighlight = null;"));
        QElapsedTimer timer;
        timer.start();
        view.getJsonData(json);
        if (!Wait(page, QStringLiteral("!!window.lastHighlight && window.lastHighlight.msgs === %1").arg(kMessages))) {
            std::fprintf(stderr, "the page did not report the messages\n");
            return 1;
        }
        const double ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
        if (r > 0) { // the first run warms up
            figures.push_back(ms);
        }
    }
    // Checked once, outside the timing: a fast figure counts only if every message is in the page
    // and at least one keyword is marked.
    bool checked = false;
    QEventLoop check;
    page->runJavaScript(QStringLiteral("[document.querySelectorAll('.msg').length, document.querySelectorAll('mark').length]"),
                        [&](const QVariant& v) {
                            const QVariantList counts = v.toList();
                            checked = counts.size() == 2 && counts.at(0).toInt() == kMessages && counts.at(1).toInt() > 0;
                            std::printf("rendered %d messages, %d marks\n", counts.value(0).toInt(), counts.value(1).toInt());
                            check.quit();
                        });
    check.exec();
    if (!checked) {
        std::fprintf(stderr, "the page shows the wrong messages\n");
        return 1;
    }

    // The floor: the same view with a bare page.
    auto* bare = new QWebEnginePage(view.GetWebView());
    // setPage deletes the old page when it is the view's child, so page must not be used from here
    // on.
    view.GetWebView()->setPage(bare);
    if (!Load(bare, QUrl(QStringLiteral("about:blank")), QString::fromLatin1(kFloorPage))) {
        std::fprintf(stderr, "the bare page did not load\n");
        return 1;
    }
    // Built once, so that turning the texts into JSON is not timed. Compact JSON also reads as a
    // JavaScript array, and window.done goes back to 0 before each insert.
    const QString insert = QStringLiteral("window.done = 0; insertTexts(%1);")
                               .arg(QString::fromUtf8(QJsonDocument(texts).toJson(QJsonDocument::Compact)));
    std::vector<double> floors;
    for (int r = 0; r <= runs; ++r) {
        QElapsedTimer timer;
        timer.start();
        bare->runJavaScript(insert);
        if (!Wait(bare, QStringLiteral("window.done === %1").arg(kMessages))) {
            std::fprintf(stderr, "the bare page did not insert the texts\n");
            return 1;
        }
        const double ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
        if (r > 0) {
            floors.push_back(ms);
        }
    }
    const double figure = Median(figures);
    const double floor = Median(floors);
    std::printf("history page, %d messages and 3 keywords: %.1f ms (median of %d); bare text nodes %.1f ms\n", kMessages,
                figure, runs, floor);
    return PrintResult("history_page_5000_msgs_highlighted", figure, floor, "ms", kTargetRatio) ? 0 : 1;
}
