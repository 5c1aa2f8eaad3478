// The session list and the organisation tree at the sizes large enterprises reach.
// - 1,000 recent sessions: from SetRecentSessList to the first paint, and one frame of wheel
//   scrolling (a step of the scroll bar and the repaint), against a bare QListView over 1,000
//   text rows of the same height with a trivial delegate. Targets: first paint at most 2x its
//   baseline and under 100 ms; frames under 16 ms.
// - a department of 5,000 users appended as the organisation controller builds rows, expanded
//   and painted, against a bare QTreeView over a QStandardItemModel of 5,000 text rows.
//   Target: at most 3x.
#include "ratio_reporter.h"
#include "ui/contacts/org_tree_view.h"
#include "ui/contacts/recent_sess_list_view.h"

#include <QApplication>
#include <QListView>
#include <QPainter>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QStringListModel>
#include <QStyledItemDelegate>
#include <QTreeView>

#include <cstdio>
#include <memory>

namespace {

constexpr int kSessions = 1000;
constexpr int kUsers = 5000;
constexpr int kScrollStep = 40; // pixels per wheel frame
// This is 2 to the 32nd, so the gids built from it need 64 bits.
constexpr qint64 kGidBase = 4294967296LL;

// Draws one string and nothing else, with a constant size hint, so the baseline's row cost is
// close to that of the view itself. The 64-pixel height puts about ten rows in the 640-pixel view.
class PlainRowDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return QSize(280, 64); }
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        painter->drawText(option.rect, Qt::AlignLeft | Qt::AlignVCenter, index.data().toString());
    }
};

// Builds the same list on each call, with fields that vary by the row number so that neighbouring
// rows differ. Row 15, for example, gets sessType 0, unreadCount 1 and groupType 2; the
// combination repeats every 105 rows.
RecentSessShowInfoList Sessions()
{
    RecentSessShowInfoList infos;
    for (int i = 0; i < kSessions; ++i) {
        RecentSessShowInfo info;
        info.sessionId = QStringLiteral("g-%1").arg(i);
        info.sessType = i % 3 == 0 ? 0 : 1;
        info.title = QStringLiteral("Session number %1 of the benchmark").arg(i);
        info.lastMsgText = QStringLiteral("The last message of session %1, long enough to be elided").arg(i);
        // Each row's time is 60,000 below the one before, so the list is already in descending
        // order of time.
        info.time = 1800000000000LL - i * 60000LL;
        info.unreadCount = i % 7;
        info.groupType = i % 5 == 0 ? 2 : 0;
        info.avatarPath = info.sessType == 0 ? QStringLiteral(":/common_res/200_001.png")
                                             : QStringLiteral(":/common_res/200_025.png");
        infos.append(info);
    }
    return infos;
}

// Uses the same titles as Sessions, so both lists draw text of equal length.
QStringList SessionTexts()
{
    QStringList texts;
    for (int i = 0; i < kSessions; ++i) {
        texts.append(QStringLiteral("Session number %1 of the benchmark").arg(i));
    }
    return texts;
}

// Lays the rows out now (views do it on a zero timer) and paints the visible ones.
void Paint(QAbstractItemView& view)
{
    view.doItemsLayout();
    // repaint paints before it returns; update would only queue the work, which could then fall
    // outside the timing.
    view.viewport()->repaint();
}

// Handles the events that show queues, so that the window's own start-up work is done before the
// caller starts measuring.
template <class View>
void Prepare(View& view, const QSize& size)
{
    view.resize(size);
    view.show();
    QApplication::processEvents();
}

void BM_RecentListFirstPaint(benchmark::State& state)
{
    const RecentSessShowInfoList infos = Sessions();
    for (auto _ : state) {
        state.PauseTiming();
        // A new view for each iteration keeps every paint a first one; building and showing it
        // empty is not timed.
        auto view = std::make_unique<CRecentSessListView>();
        Prepare(*view, QSize(280, 640));
        state.ResumeTiming();
        view->SetRecentSessList(infos, {}, {});
        Paint(*view);
        // Closing the list is not part of its first paint.
        state.PauseTiming();
        // Left to the end of the scope, the destructor would run after the clock had resumed.
        view.reset();
        state.ResumeTiming();
    }
}

void BM_PlainListFirstPaintBaseline(benchmark::State& state)
{
    const QStringList texts = SessionTexts();
    for (auto _ : state) {
        state.PauseTiming();
        auto view = std::make_unique<QListView>();
        // setItemDelegate takes no ownership; the view frees the delegate as its parent.
        auto* delegate = new PlainRowDelegate(view.get());
        view->setItemDelegate(delegate);
        Prepare(*view, QSize(280, 640));
        state.ResumeTiming();
        // Filling the model belongs to the timed part, as SetRecentSessList does in the benchmark
        // compared with this one.
        auto* model = new QStringListModel(texts, view.get());
        view->setModel(model);
        Paint(*view);
        state.PauseTiming();
        view.reset();
        state.ResumeTiming();
    }
}

// One wheel frame: the scroll bar moves one step (wrapping at the end) and the list repaints.
template <class View>
void ScrollFrames(benchmark::State& state, View& view)
{
    // The scroll bar gets its range from the layout; before that its maximum may still be 0 and
    // the check below would skip the run.
    view.doItemsLayout();
    QScrollBar* bar = view.verticalScrollBar();
    // With a maximum below one step, value would stay 0 and each frame would paint the same
    // position.
    if (bar->maximum() < kScrollStep) {
        state.SkipWithError("the list does not scroll");
        return;
    }
    int value = 0;
    for (auto _ : state) {
        // With a maximum of 100 the positions run 40, 80, 0, 40: a step that would pass the end
        // goes back to the top instead of stopping there.
        value = value + kScrollStep > bar->maximum() ? 0 : value + kScrollStep;
        bar->QAbstractSlider::setValue(value);
        view.viewport()->repaint();
    }
}

void BM_RecentListScrollFrame(benchmark::State& state)
{
    CRecentSessListView view;
    Prepare(view, QSize(280, 640));
    // The clock starts with the loop in ScrollFrames, so filling the list costs the frames
    // nothing.
    view.SetRecentSessList(Sessions(), {}, {});
    ScrollFrames(state, view);
}

void BM_PlainListScrollFrameBaseline(benchmark::State& state)
{
    QListView view;
    view.setItemDelegate(new PlainRowDelegate(&view));
    // In per-item mode the bar counts rows, and a step of 40 would jump 40 rows instead of 40
    // pixels.
    view.setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    view.setModel(new QStringListModel(SessionTexts(), &view));
    Prepare(view, QSize(280, 640));
    ScrollFrames(state, view);
}

// Times the whole path from empty model to painted rows: each user is packed as a COrgItemData
// into a variant under one role, where the baseline stores plain text.
void BM_OrgDepartmentBuildAndPaint(benchmark::State& state)
{
    RegisterOrgItemMetaTypes();
    for (auto _ : state) {
        state.PauseTiming();
        auto view = std::make_unique<COrgTreeView>();
        Prepare(*view, QSize(300, 640));
        state.ResumeTiming();
        COrgItemData deptData;
        deptData.type = OrgItemKind::Dept;
        deptData.deptId = 7;
        deptData.name = QStringLiteral("Large department");
        auto* dept = new QStandardItem;
        dept->setData(QVariant::fromValue(deptData), OrgItemRole::OrgDataRole);
        // The department joins the model before its users, so each later appendRow is announced to
        // the view as an insertion. The baseline keeps the same order to pay the same cost.
        view->GetModel()->appendRow(dept);
        for (int i = 0; i < kUsers; ++i) {
            COrgItemData user;
            user.type = OrgItemKind::User;
            user.gid = kGidBase + i;
            user.state = i % 4;
            user.level = 1;
            user.account = QStringLiteral("user%1").arg(i);
            user.chsName = QStringLiteral("User %1").arg(i);
            // arg replaces both %1 markers with the one number, giving "User 7 (user7)".
            user.displayName = QStringLiteral("User %1 (user%1)").arg(i);
            user.subText = QStringLiteral("Engineering");
            user.avatarPath = QStringLiteral(":/common_res/200_001.png");
            auto* item = new QStandardItem;
            item->setData(QVariant::fromValue(user), OrgItemRole::OrgDataRole);
            // The parent item takes ownership, so the rows are freed with the model.
            dept->appendRow(item);
        }
        // A collapsed department would show a single row, and the paint would leave out the users.
        view->expand(dept->index());
        Paint(*view);
        state.PauseTiming();
        view.reset();
        state.ResumeTiming();
    }
}

void BM_PlainTreeBuildAndPaintBaseline(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto view = std::make_unique<QTreeView>();
        auto* model = new QStandardItemModel(view.get());
        view->setModel(model);
        // A header would take height from the rows and add its own painting.
        view->setHeaderHidden(true);
        Prepare(*view, QSize(300, 640));
        state.ResumeTiming();
        auto* dept = new QStandardItem(QStringLiteral("Large department"));
        model->appendRow(dept);
        for (int i = 0; i < kUsers; ++i) {
            dept->appendRow(new QStandardItem(QStringLiteral("User %1 (user%1)").arg(i)));
        }
        view->expand(dept->index());
        Paint(*view);
        state.PauseTiming();
        view.reset();
        state.ResumeTiming();
    }
}

// No iteration count or real-time option is set here, so the reported names carry no suffix and
// main can look them up exactly as written.
BENCHMARK(BM_PlainListFirstPaintBaseline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecentListFirstPaint)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainListScrollFrameBaseline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecentListScrollFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainTreeBuildAndPaintBaseline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OrgDepartmentBuildAndPaint)->Unit(benchmark::kMillisecond);

// Holds a benchmark to an absolute time where PrintRatio compares two. 12,500,000 ns prints as
// 12.50 ms; a time equal to the limit already counts as missed. The result is only printed and
// does not change the exit code.
void PrintLimit(const RatioReporter& reporter, const char* name, double limitMs)
{
    const double ms = reporter.NsPerIteration(name) / 1e6;
    std::printf("%s: %.2f ms (target < %.0f ms)%s\n", name, ms, limitMs, ms < limitMs ? "" : " MISSED");
}

} // namespace

int main(int argc, char** argv)
{
    // QApplication loads its platform plugin while it is constructed, so the variable must be set
    // before that. An unset or empty value becomes offscreen, which needs no display; a value
    // given by the caller is kept.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    return RunWithRatios(argc, argv, [](const RatioReporter& reporter) {
        reporter.PrintRatio("BM_RecentListFirstPaint", "BM_PlainListFirstPaintBaseline", 2.0);
        PrintLimit(reporter, "BM_RecentListFirstPaint", 100);
        // A target of 0 prints the ratio for information; scrolling is held to the 16 ms limit on
        // the next line.
        reporter.PrintRatio("BM_RecentListScrollFrame", "BM_PlainListScrollFrameBaseline", 0);
        PrintLimit(reporter, "BM_RecentListScrollFrame", 16);
        reporter.PrintRatio("BM_OrgDepartmentBuildAndPaint", "BM_PlainTreeBuildAndPaintBaseline", 3.0);
    }, kInterleavedRepetitions);
}
