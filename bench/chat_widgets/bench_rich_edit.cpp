// Laying out and painting 200 message bubbles with links, emoticons and a quoted reply: the
// message text view against plain QTextEdits holding the same documents (the floor).
// Target: at most 1.3x the floor.

#include "client_utils/gui/rich_text_render.h"
#include "data/content_segments.h"
#include "data/sys_face_table.h"
#include "ui/chat/widgets/rich_edit.h"
#include "ui/chat/widgets/text_objects.h"
#include "ratio_reporter.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

constexpr int kBubbles = 200;
constexpr int kBubbleWidth = 360;
const char* const kFaces[] = {"/::)", "/::D", "/::P", "/:handclap"};

void InsertLink(QTextCursor& cursor, const QString& url)
{
    QTextCharFormat link;
    link.setAnchor(true);
    link.setAnchorHref(url);
    link.setForeground(QColor(QStringLiteral("#007fff")));
    link.setFontUnderline(true);
    cursor.insertText(url, link);
    // The space goes in with a default format, which ends the link: text typed after it is neither
    // underlined nor part of the anchor.
    cursor.insertText(QStringLiteral(" "), QTextCharFormat());
}

// The floor's emoticon: the same picture the view inserts, without the view.
void InsertFacePicture(QTextEdit& edit, const QString& code)
{
    auto face = std::make_shared<UISysFaceSegment>();
    face->code = code;
    // The type decides at run time: a CRichEdit inserts the face itself, while for a plain
    // QTextEdit the cast gives null and the picture is added by hand below.
    if (auto* view = qobject_cast<CRichEdit*>(&edit)) {
        view->InsertSysFace(face);
        return;
    }
    // Each picture file is read once per process; later bubbles and iterations take it from here.
    static QHash<QString, QImage> pictures;
    const QString file = QStringLiteral(":/sysface/") + GetSysFaceFileByCode(code);
    auto it = pictures.find(file);
    if (it == pictures.end()) {
        it = pictures.insert(file, QImage(file));
    }
    // Resources belong to one document, so each edit registers the picture again, under the same
    // name that the image format refers to.
    edit.document()->addResource(QTextDocument::ImageResource, QUrl(file), *it);
    QTextImageFormat format;
    format.setName(file);
    format.setWidth(23);
    format.setHeight(23);
    format.setProperty(ClientUtils::kRichTextProperty1, 1);
    format.setVerticalAlignment(QTextCharFormat::AlignBottom);
    edit.textCursor().insertImage(format);
}

// The content depends on i alone, so both editors get the same bubbles. Every fourth has a quote,
// each has two links, and the faces number one to three: bubble 5 has three, starting from
// kFaces[1].
void FillBubble(QTextEdit& edit, int i)
{
    // Qt lays out and paints a custom object type through a handler known to the document's
    // layout, so this comes before the quote is inserted.
    RegisterTextObjects(&edit);
    QTextCursor cursor = edit.textCursor();
    if (i % 4 == 0) {
        QTextCharFormat quote;
        quote.setObjectType(ClientUtils::kReplyTextObject);
        quote.setProperty(ClientUtils::kRichTextProperty1, QStringLiteral("Bob: did the build pass on the %1th try?").arg(i));
        // The whole quote is one placeholder character; its text travels in the format's property.
        cursor.insertText(QString(QChar::ObjectReplacementCharacter), quote);
        cursor.insertText(QStringLiteral("\n"), QTextCharFormat());
    }
    cursor.insertText(QStringLiteral("Message %1: the notes are on ").arg(i), QTextCharFormat());
    InsertLink(cursor, QStringLiteral("https://wiki.example.com/page/%1").arg(i));
    cursor.insertText(QStringLiteral("and the review waits at "), QTextCharFormat());
    InsertLink(cursor, QStringLiteral("https://review.example.com/c/%1").arg(i * 7));
    // The faces are inserted at the edit's own cursor, so it is moved to where this copy stopped.
    edit.setTextCursor(cursor);
    for (int f = 0; f < 1 + i % 3; ++f) {
        InsertFacePicture(edit, QString::fromLatin1(kFaces[(i + f) % 4]));
    }
    edit.textCursor().insertText(QStringLiteral(" see you there."), QTextCharFormat());
}

// Builds, lays out and paints every bubble into one image, as a message list's first screenfuls.
template <typename Edit>
void Bubbles(benchmark::State& state)
{
    QImage canvas(kBubbleWidth, 400, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        std::vector<std::unique_ptr<Edit>> edits;
        edits.reserve(kBubbles);
        for (int i = 0; i < kBubbles; ++i) {
            auto edit = std::make_unique<Edit>();
            edit->setFrameShape(QFrame::NoFrame);
            edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            edit->resize(kBubbleWidth, 100);
            FillBubble(*edit, i);
            // The width comes first, because the height depends on where the lines wrap. The
            // widget then takes that height, 84.6 becoming 86, so a bubble taller than the first
            // 100 pixels is not cut off by its viewport.
            edit->document()->setTextWidth(kBubbleWidth);
            edit->resize(kBubbleWidth, int(edit->document()->size().height()) + 2);
            // Ends with each turn of the loop, as an image takes only one active painter at a
            // time.
            QPainter painter(&canvas);
            edit->render(&painter);
            // Keeps all 200 edits alive until the iteration ends; destroying them is part of the
            // measured time.
            edits.push_back(std::move(edit));
        }
        benchmark::DoNotOptimize(canvas.constBits());
    }
}

void BM_PlainTextEditFloor(benchmark::State& state)
{
    Bubbles<QTextEdit>(state);
}

void BM_RichEditBubbles(benchmark::State& state)
{
    Bubbles<CRichEdit>(state);
}

// No iteration count is fixed here, so the names carry no suffix and main looks them up as they
// stand.
BENCHMARK(BM_PlainTextEditFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RichEditBubbles)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    return RunWithRatios(argc, argv, [](const RatioReporter& reporter) {
        reporter.PrintRatio("BM_RichEditBubbles", "BM_PlainTextEditFloor", 1.3);
    });
}
