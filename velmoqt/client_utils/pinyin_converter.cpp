#include "pinyin_converter.h"

#include "pinyin_table.h"

#include <QByteArray>
#include <QTextCodec>

#include <atomic>
#include <cstdint>

namespace {

struct Codecs {
    QTextCodec* utf8;
    QTextCodec* gbk;
};

const Codecs& GetCodecs()
{
    static const Codecs codecs{QTextCodec::codecForName("UTF-8"), QTextCodec::codecForName("gbk")};
    return codecs;
}

int SyllableIndexOfCode(int code)
{
    using namespace pinyin_table;
    if (code < kLevel1FirstCode) {
        return kUnknownSyllable;
    }
    if (code <= kLevel1LastCode) {
        for (int row = kPinyinSyllableCount - 1; row >= 0; --row) {
            if (kPinyinSyllables[row].startCode <= code) {
                return row;
            }
        }
        return kUnknownSyllable;
    }
    if (code < kLevel2FirstCode || code > kLevel2LastCode) {
        return kUnknownSyllable;
    }
    return kLevel2Syllables[code - kLevel2FirstCode];
}

// What one UTF-16 unit turns into, worked out once through the GBK codec. A unit whose GBK
// form is one ASCII byte or a two-byte character with a lead byte of 0xA0 or more converts the
// same alone as inside any text; any other unit (a GBK lead byte below 0xA0, whose trail byte
// is read on its own) can combine with its neighbours, so texts holding one take the byte path.
constexpr uint32_t kUnitAscii = 1u << 30;
constexpr uint32_t kUnitSyllable = 1u << 29;
constexpr uint32_t kUnitBytePath = 1u << 28;
constexpr uint32_t kUnitValueMask = 0xFFFF;

std::atomic<uint32_t> g_unitCache[0x10000];

uint32_t ClassifyUnit(char16_t unit)
{
    const QByteArray gbk = GetCodecs().gbk->fromUnicode(QString(QChar(unit)));
    if (gbk.size() == 1 && static_cast<uchar>(gbk[0]) >= 1 && static_cast<uchar>(gbk[0]) <= 0x7F) {
        return kUnitAscii | static_cast<uchar>(gbk[0]);
    }
    if (gbk.size() == 2 && static_cast<uchar>(gbk[0]) >= 0xA0) {
        const int code = static_cast<uchar>(gbk[0]) * 100 + static_cast<uchar>(gbk[1]) - 16160;
        return kUnitSyllable | static_cast<uint32_t>(SyllableIndexOfCode(code));
    }
    return kUnitBytePath;
}

// Units 0 and surrogates never reach here.
uint32_t UnitEntry(char16_t unit)
{
    uint32_t entry = g_unitCache[unit].load(std::memory_order_relaxed);
    if (entry == 0) {
        entry = ClassifyUnit(unit);
        g_unitCache[unit].store(entry, std::memory_order_relaxed);
    }
    return entry;
}

void AppendEntry(uint32_t entry, QString& out)
{
    if (entry & kUnitAscii) {
        out.append(QChar(static_cast<char16_t>(entry & kUnitValueMask)));
    } else {
        out.append(QLatin1String(pinyin_table::kSyllableNames[entry & kUnitValueMask]));
    }
}

// The conversion step by step: locale round trip, GBK bytes, byte-wise conversion, UTF-8.
QString ConvertThroughBytes(const QString& text)
{
    const Codecs& codecs = GetCodecs();
    const QByteArray local = text.toLocal8Bit();
    const QString untilNul = codecs.utf8->toUnicode(local.constData());
    const QByteArray gbk = codecs.gbk->fromUnicode(untilNul);
    std::string out;
    PinyinConverter::Instance().ToPinyin(gbk.constData(), out);
    return QString::fromUtf8(out.data(), static_cast<int>(out.size()));
}

} // namespace

PinyinConverter& PinyinConverter::Instance()
{
    static PinyinConverter converter;
    return converter;
}

const char* PinyinConverter::SyllableOfCode(int code)
{
    return pinyin_table::kSyllableNames[SyllableIndexOfCode(code)];
}

void PinyinConverter::ToPinyin(const char* gbk, std::string& out) const
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(gbk);
    for (size_t i = 0; bytes[i] != 0; ++i) {
        if (bytes[i] < 0xA0) {
            out.push_back(static_cast<char>(bytes[i]));
            continue;
        }
        const int trail = bytes[i + 1];
        const int code = bytes[i] * 100 + trail - 16160;
        out.append(SyllableOfCode(code));
        if (trail == 0) {
            break; // the lead byte was the last one
        }
        ++i;
    }
}

std::string PinyinConverter::_lookupLevel2(int code) const
{
    if (code < pinyin_table::kLevel2FirstCode || code > pinyin_table::kLevel2LastCode) {
        return "?";
    }
    return pinyin_table::kSyllableNames[pinyin_table::kLevel2Syllables[code - pinyin_table::kLevel2FirstCode]];
}

QString ChineseToPinyin(QString text)
{
    const Codecs& codecs = GetCodecs();
    QTextCodec::setCodecForLocale(codecs.utf8);

    QString out;
    out.reserve(text.size() * 4);
    for (const QChar c : qAsConst(text)) {
        const char16_t unit = c.unicode();
        if (unit == 0) {
            break;
        }
        if (c.isSurrogate()) {
            return ConvertThroughBytes(text);
        }
        const uint32_t entry = UnitEntry(unit);
        if (entry & kUnitBytePath) {
            return ConvertThroughBytes(text);
        }
        AppendEntry(entry, out);
    }
    return out;
}

namespace ClientUtils {

void AppendCharPinyin(QChar c, QString& out)
{
    const char16_t unit = c.unicode();
    if (unit == 0) {
        return;
    }
    if (!c.isSurrogate()) {
        const uint32_t entry = UnitEntry(unit);
        if (!(entry & kUnitBytePath)) {
            AppendEntry(entry, out);
            return;
        }
    }
    out.append(ChineseToPinyin(QString(c)));
}

} // namespace ClientUtils
