/*
 * Builds texts that overload or mislead text layout and places each in one chosen field of an
 * otherwise ordinary message content. Shapes() makes the texts; Fields() makes a table whose
 * entries each hold a function from a text to a JSON object, put together by the small helpers
 * between them. The table test crosses the two lists, turns each pair into a JSON string with
 * ContentText and parses it into a record. The helpers fill the fields not under test with short
 * fixed values, so a shape inside the content sits only where the entry puts it.
 */
#pragma once

// Hostile texts and every field of every content kind a sender controls, for the table test of what
// the records hold and for the benchmark that opens a chat with each field hostile.

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <vector>

namespace hostile {

// The id of the reader, 12884901909. It needs more than 32 bits, so code that narrowed it would
// see 21, yet it is far below 2^53, so a JSON number carries it exactly. Notice() lists it in
// "gids", and the test's record context must use the same value.
constexpr qint64 kSelf = 4294967296LL * 3 + 21;

// The name is more than a label for traces: CarriesShape in the test compares it word for word to
// choose the fragment it looks for, so renaming a shape means changing both places.
struct Shape {
    const char* name;
    QString text;
};

// A letter under n - 1 combining marks: one grapheme cluster.
inline QString CombiningMarks(int n)
{
    // The result is n UTF-16 units long, the letter included: n = 3 gives the letter and two
    // marks. n should be at least 1, since the letter is there whatever n is.
    return QLatin1Char('a') + QString(n - 1, QChar(0x0301));
}

// Man, zero-width joiner, man, ...: one cluster under the extended grapheme rules.
inline QString JoinedEmoji(int n)
{
    // The emoji lies outside the basic plane, so it takes two UTF-16 units, and three together
    // with its joiner.
    const QString man = QString::fromUcs4(U"\U0001F468");
    QString text;
    text.reserve(n);
    // Adds whole three-unit pairs only, so no surrogate pair is split. For n = 100000 it runs
    // 33333 times and stops at 99999 units.
    while (text.size() + 3 <= n) {
        text += man + QChar(0x200d);
    }
    // A last emoji closes the run so that it does not end in a joiner. These two units come on top
    // of the loop's, so the length can pass n slightly: 100001 units for n = 100000.
    return text + man;
}

// A file name that reads "Sigexe.jpg" under its override, every other direction control once, and
// a flood of embeddings and isolates opened and never closed.
inline QString DirectionControls(int floods)
{
    // U+202E shows what follows from right to left, so the stored "gpj.exe" reads as "exe.jpg".
    // The plain "Sig" stands before the first control, which leaves a recognisable piece once the
    // controls are removed.
    QString text = QStringLiteral("Sig") + QChar(0x202e) + QStringLiteral("gpj.exe");
    // This list has the closing controls U+202C and U+2069 as well as the opening ones, and the
    // plain marks that open nothing. It comes before the flood, so its closers cannot balance any
    // of that.
    for (const char16_t c : {0x202a, 0x202b, 0x202c, 0x202d, 0x2066, 0x2067, 0x2068, 0x2069, 0x200e, 0x200f, 0x061c}) {
        text += QChar(c);
    }
    // Each round adds one embedding and one isolate, two units in all. With 11 units of name and
    // 11 single controls, floods = 1000 gives 2022 units.
    for (int i = 0; i < floods; ++i) {
        text += QChar(0x202b);
        text += QChar(0x2067);
    }
    return text;
}

// One line of words, no line break, of n characters.
inline QString LongLine(int n)
{
    // The phrase is 27 characters with its last space, and the extra copy makes up for the
    // rounding down of n / 27. For n = 1048576 that is 38837 copies, 1048599 characters, cut back
    // to n; the text then ends in "lore".
    return QStringLiteral("lorem ipsum dolor sit amet ").repeated(n / 27 + 1).left(n);
}

// Each call builds the long strings again, so a caller that loops over the fields should call this
// once outside that loop.
inline std::vector<Shape> Shapes()
{
    // A shape added here also needs its own branch in CarriesShape, because a name unknown there
    // is treated as the line of words.
    return {
        {"100k combining marks", CombiningMarks(100000)},
        {"joined emoji run", JoinedEmoji(100000)},
        {"direction controls", DirectionControls(1000)},
        {"1 MB line", LongLine(1 << 20)},
    };
}

// Where a field's text ends up held: a message's own text (kept whole), or a field shown as one
// line or a few lines.
enum class Held { Body, Line, Text };

// An aggregate filled by position, so the order of the members matters to the whole table. The
// last two have defaults and are left out by most entries; one that sets inRecord has to spell out
// sessionId first.
struct Field {
    const char* name;
    // Must equal the "msgType" that content writes, because the test compares it with the type the
    // record reports after parsing. Several entries may share a number, as the mention and the
    // quotes share 10.
    int msgType;
    // The test reads this only as Body or not Body: that decides whether the message's own texts
    // may keep balanced direction controls. The length limits come from the kind given to each
    // piece when it is collected.
    Held held;
    // The content with h in the field.
    QJsonObject (*content)(const QString& h);
    // The session the message is in, when the kind reads it.
    const char* sessionId = "1-9";
    // False for a field only a view reads from the content.
    bool inRecord = true;
};

// The text of a message is an array of runs, and this makes the shortest one, with a single text
// run. Contents that mix runs write the array out themselves.
inline QJsonArray Runs(const QString& text)
{
    return {QJsonObject{{QStringLiteral("txt"), text}}};
}

// A message inside a chat record travels as a base64 string, not as a nested object. The hostile
// text is therefore invisible in the outer JSON and appears only once the entry has been decoded
// and parsed again.
inline QString Base64Json(const QJsonObject& object)
{
    // Base64 is plain ASCII, so Latin-1 loses nothing here, whatever characters the object holds;
    // toJson has already turned them into UTF-8.
    return QString::fromLatin1(QJsonDocument(object).toJson(QJsonDocument::Compact).toBase64());
}

// Wraps one entry as a whole chat record. The title has a default so that an entry testing the
// inside of the record leaves it ordinary.
inline QJsonObject RecordWith(const QJsonObject& entry, const QString& title = QStringLiteral("T"))
{
    return {{QStringLiteral("msgType"), 12}, {QStringLiteral("title"), title}, {QStringLiteral("list"), QJsonArray{entry}}};
}

// The sender name is in the clear beside the encoded message, so the two are reached by different
// steps of decoding and need table entries of their own.
inline QJsonObject RecordEntry(const QString& senderName, const QJsonObject& inner)
{
    return {{QStringLiteral("sender"), 4294967296LL * 3 + 5},
            {QStringLiteral("senderName"), senderName},
            {QStringLiteral("sendTime"), 9},
            {QStringLiteral("sessType"), 1},
            {QStringLiteral("content"), Base64Json(inner)}};
}

// One card object, shared by the link cards and by the cards within a mail. Callers that need more
// keys insert them before putting the card in an array, since the array stores its own value.
inline QJsonObject Card(const QString& title, const QString& digest)
{
    return {{QStringLiteral("title"), title}, {QStringLiteral("url"), QStringLiteral("https://example.invalid/c")},
            {QStringLiteral("digest"), digest}, {QStringLiteral("mediaId"), QString()}};
}

inline QJsonObject Mail(const QString& title, const QString& sender, const QJsonArray& exlink = {})
{
    QJsonObject mail{{QStringLiteral("msgType"), 25}, {QStringLiteral("title"), title},
                     {QStringLiteral("sender"), sender}, {QStringLiteral("timex"), 1}};
    // A mail without cards leaves the key out altogether instead of writing an empty array.
    if (!exlink.isEmpty()) {
        mail.insert(QStringLiteral("exlink"), exlink);
    }
    return mail;
}

// An operation notice; other, when given, is the text the reader (listed in "others") gets instead.
inline QJsonObject Notice(const QString& txt, const QString& title, const QString& other = QString())
{
    // The first text and the title sit in the same "simplified" element, so either can be made
    // hostile while the other stays short.
    QJsonObject notice{{QStringLiteral("msgType"), 21},
                       {QStringLiteral("simplified"),
                        QJsonArray{QJsonObject{{QStringLiteral("txt"), txt}, {QStringLiteral("title"), title},
                                               {QStringLiteral("voteId"), 3}}}}};
    // Tests for null, not for empty: a caller that passes an empty but non-null string still gets
    // an "others" list. The list names kSelf, so it concerns the reader only when the record
    // context has that gid.
    if (!other.isNull()) {
        notice.insert(QStringLiteral("others"), QJsonArray{QJsonObject{{QStringLiteral("gids"), QJsonArray{kSelf}},
                                                                       {QStringLiteral("zh-cn"), Runs(other)}}});
    }
    return notice;
}

inline QJsonObject NetDisk(const QString& name)
{
    return {{QStringLiteral("msgType"), 28},
            {QStringLiteral("text"),
             QJsonArray{QJsonObject{{QStringLiteral("operationInfo"),
                                     QJsonObject{{QStringLiteral("itemId"), QStringLiteral("n1")},
                                                 {QStringLiteral("itemName"), name},
                                                 {QStringLiteral("itemSize"), 7}}}}}}};
}

// The owner is beside "operationInfo" and not inside it, unlike the name, so the two values come
// from different levels of the object.
inline QJsonObject OnlineDoc(const QString& name, const QString& owner)
{
    return {{QStringLiteral("msgType"), 30},
            {QStringLiteral("text"),
             QJsonArray{QJsonObject{{QStringLiteral("operationInfo"),
                                     QJsonObject{{QStringLiteral("fileId"), QStringLiteral("d1")},
                                                 {QStringLiteral("docUrlName"), name}}},
                                    {QStringLiteral("docOwnerName"), owner}}}}};
}

// A reply that quotes another message. Its own text is the harmless "re", so a shape found in the
// record must have come by way of "reference".
inline QJsonObject Quote(const QString& senderName, const QString& text)
{
    return {{QStringLiteral("msgType"), 10},
            {QStringLiteral("atUser"), QJsonArray()},
            {QStringLiteral("reference"),
             QJsonObject{{QStringLiteral("senderName"), senderName}, {QStringLiteral("time"), 5},
                         {QStringLiteral("sender"), 7}, {QStringLiteral("msgId"), 1},
                         {QStringLiteral("sessionId"), QStringLiteral("1-9")}, {QStringLiteral("text"), Runs(text)}}},
            {QStringLiteral("text"), Runs(QStringLiteral("re"))}};
}

// Used both as an "img" run among text runs, in type 1, and as the single "img" of type 16.
inline QJsonObject Picture(const QString& name)
{
    return {{QStringLiteral("id"), QStringLiteral("i1")}, {QStringLiteral("name"), name},
            {QStringLiteral("width"), 40}, {QStringLiteral("height"), 30}};
}

// Every field of every content kind that a sender writes and a view shows.
inline std::vector<Field> Fields()
{
    using J = QJsonObject;
    // The plain text entry must stay first: the test of a message's own text takes
    // Fields().front(). The lambdas capture nothing, because the member they fill is a plain
    // function pointer.
    return {
        {"text: txt", 0, Held::Body, [](const QString& h) { return J{{"msgType", 0}, {"text", Runs(h)}}; }},
        {"text and picture: picture name", 1, Held::Line,
         [](const QString& h) {
             return J{{"msgType", 1}, {"text", QJsonArray{J{{"txt", "x"}}, J{{"img", Picture(h)}}}}};
         }},
        {"mention: @-name", 10, Held::Line,
         [](const QString& h) {
             // One id in "atUser" goes with one name in "atList". The name is a run of its own,
             // ahead of the ordinary "hi".
             return J{{"msgType", 10}, {"atUser", QJsonArray{5}}, {"text", QJsonArray{J{{"atList", QJsonArray{h}}}, J{{"txt", "hi"}}}}};
         }},
        {"quote: sender name", 10, Held::Line, [](const QString& h) { return Quote(h, QStringLiteral("q")); }},
        {"quote: quoted text", 10, Held::Body, [](const QString& h) { return Quote(QStringLiteral("Ann"), h); }},
        {"link run: title", 0, Held::Line,
         [](const QString& h) {
             return J{{"msgType", 0}, {"text", QJsonArray{J{{"link", J{{"title", h}, {"url", "https://x"}, {"action", 0}}}}}}};
         }},
        {"file: name", 3, Held::Line,
         [](const QString& h) { return J{{"msgType", 3}, {"id", "f1"}, {"size", 1}, {"name", h}}; }},
        {"folder: name", 3, Held::Line,
         [](const QString& h) { return J{{"msgType", 3}, {"id", "f1"}, {"isFolder", true}, {"name", h}}; }},
        {"large file: name", 29, Held::Line,
         [](const QString& h) { return J{{"msgType", 29}, {"id", "f1"}, {"size", 1}, {"name", h}}; }},
        {"app file: name", 18, Held::Line,
         [](const QString& h) { return J{{"msgType", 18}, {"file", J{{"id", "f2"}, {"size", 1}, {"name", h}}}}; }},
        {"voice: name", 4, Held::Line,
         [](const QString& h) { return J{{"msgType", 4}, {"id", "a1"}, {"size", 1}, {"time", 3}, {"name", h}}; }},
        {"video: name", 13, Held::Line,
         [](const QString& h) {
             return J{{"msgType", 13}, {"id", "v1"}, {"size", 1}, {"time", 3}, {"width", 4}, {"height", 3}, {"name", h}};
         }},
        {"broadcast: title", 5, Held::Line,
         [](const QString& h) { return J{{"msgType", 5}, {"title", h}, {"text", Runs(QStringLiteral("body"))}}; }},
        {"broadcast: text", 5, Held::Body,
         [](const QString& h) { return J{{"msgType", 5}, {"title", "T"}, {"text", Runs(h)}}; }},
        {"broadcast: receivers", 5, Held::Text,
         [](const QString& h) {
             // The record test skips this entry, as the receivers are not looked for among the
             // record's texts; it is for users of the table that open a view.
             return J{{"msgType", 5}, {"title", "T"}, {"text", Runs(QStringLiteral("b"))}, {"displayReceivers", h}};
         },
         "1-9", false},
        {"system notice: title", 6, Held::Line,
         [](const QString& h) { return J{{"msgType", 6}, {"title", h}, {"text", Runs(QStringLiteral("body"))}}; }},
        {"SMS: text", 7, Held::Body, [](const QString& h) { return J{{"msgType", 7}, {"text", Runs(h)}}; }},
        {"chat record: title", 12, Held::Line,
         [](const QString& h) {
             return RecordWith(RecordEntry(QStringLiteral("Bob"), J{{"msgType", 0}, {"text", Runs(QStringLiteral("hi"))}}), h);
         }},
        {"chat record: sender name", 12, Held::Line,
         [](const QString& h) { return RecordWith(RecordEntry(h, J{{"msgType", 0}, {"text", Runs(QStringLiteral("hi"))}})); }},
        {"chat record: message text", 12, Held::Body,
         [](const QString& h) { return RecordWith(RecordEntry(QStringLiteral("Bob"), J{{"msgType", 0}, {"text", Runs(h)}})); }},
        {"chat record: file name", 12, Held::Line,
         [](const QString& h) {
             // The hostile name is two layers down: in a file message, itself encoded inside the
             // record's only entry.
             return RecordWith(RecordEntry(QStringLiteral("Bob"), J{{"msgType", 3}, {"id", "f9"}, {"name", h}}));
         }},
        {"content text: content", 15, Held::Body,
         [](const QString& h) { return J{{"msgType", 15}, {"text", J{{"content", h}}}}; }},
        {"picture: name", 16, Held::Line, [](const QString& h) { return J{{"msgType", 16}, {"img", Picture(h)}}; }},
        {"app news: title", 17, Held::Line,
         [](const QString& h) {
             return J{{"msgType", 17}, {"mpnews", QJsonArray{J{{"title", h}, {"digest", "d"}, {"articleId", "a"}}}}};
         }},
        {"app news: digest", 17, Held::Line,
         [](const QString& h) {
             return J{{"msgType", 17}, {"mpnews", QJsonArray{J{{"title", "t"}, {"digest", h}, {"articleId", "a"}}}}};
         }},
        {"link card: title", 19, Held::Line,
         [](const QString& h) { return J{{"msgType", 19}, {"exlink", QJsonArray{Card(h, QStringLiteral("d"))}}}; }},
        {"link card: digest", 19, Held::Line,
         [](const QString& h) { return J{{"msgType", 19}, {"exlink", QJsonArray{Card(QStringLiteral("t"), h)}}}; }},
        {"link card: document digest", 19, Held::Line,
         [](const QString& h) {
             // The same digest key as in the plain card, but with a document title and a linkType.
             J card = Card(QStringLiteral("Plan.docx"), h);
             card.insert(QStringLiteral("linkType"), 5);
             return J{{"msgType", 19}, {"exlink", QJsonArray{card}}};
         }},
        {"link card: translated digest", 19, Held::Line,
         [](const QString& h) {
             J card = Card(QStringLiteral("t"), QStringLiteral("d"));
             // The value is a JSON text stored as a string, so h is escaped twice and has to be
             // parsed twice. The plain digest stays "d", which means the shape can show up only
             // through the translation.
             card.insert(QStringLiteral("multilingual"),
                         QString::fromUtf8(QJsonDocument(J{{"simplified", h}}).toJson(QJsonDocument::Compact)));
             return J{{"msgType", 19}, {"exlink", QJsonArray{card}}};
         }},
        {"link card: report subtitle", 19, Held::Line,
         [](const QString& h) {
             // Puts h in two keys at once. The entry also names its own session below, for this
             // kind depends on the session the message is in.
             J card = Card(QStringLiteral("t"), QStringLiteral("d"));
             card.insert(QStringLiteral("subTitle"), h);
             card.insert(QStringLiteral("pushTips"), h);
             return J{{"msgType", 19}, {"exlink", QJsonArray{card}}};
         },
         "6-sysDailyReportAssistant"},
        {"recall: text", 20, Held::Body, [](const QString& h) { return J{{"msgType", 20}, {"text", Runs(h)}}; }},
        {"operation notice: text", 21, Held::Text,
         [](const QString& h) { return Notice(h, QStringLiteral("t")); }},
        {"operation notice: title", 21, Held::Line,
         [](const QString& h) { return Notice(QStringLiteral("x"), h); }},
        {"operation notice: text for the reader", 21, Held::Text,
         [](const QString& h) { return Notice(QStringLiteral("x"), QStringLiteral("t"), h); }},
        {"poll: title", 22, Held::Line,
         [](const QString& h) { return J{{"msgType", 22}, {"title", h}, {"deadLine", 1}, {"voteId", 3}}; }},
        {"mail: title", 25, Held::Line, [](const QString& h) { return Mail(h, QStringLiteral("S")); }},
        {"mail: sender", 25, Held::Line, [](const QString& h) { return Mail(QStringLiteral("M"), h); }},
        {"mail: card title", 25, Held::Line,
         [](const QString& h) { return Mail(QStringLiteral("M"), QStringLiteral("S"), QJsonArray{Card(h, QStringLiteral("d"))}); }},
        {"mail: card digest", 25, Held::Line,
         [](const QString& h) { return Mail(QString(), QStringLiteral("S"), QJsonArray{Card(QString(), h)}); }},
        {"location: title", 26, Held::Line, [](const QString& h) { return J{{"msgType", 26}, {"title", h}}; }},
        {"network disk: name", 28, Held::Line, [](const QString& h) { return NetDisk(h); }},
        {"online document: name", 30, Held::Line,
         [](const QString& h) { return OnlineDoc(h, QStringLiteral("Owner")); }},
        {"online document: owner", 30, Held::Line,
         [](const QString& h) { return OnlineDoc(QStringLiteral("d.docx"), h); }},
    };
}

// Gives the string that a record takes as its content. Compact form adds no line breaks or
// indentation, and the trip through UTF-8 keeps the marks, joiners and controls of the shapes
// intact.
inline QString ContentText(const Field& field, const QString& hostile)
{
    return QString::fromUtf8(QJsonDocument(field.content(hostile)).toJson(QJsonDocument::Compact));
}

} // namespace hostile
