// Feeds arbitrary UTF-16 text (the bytes taken two at a time, lone surrogates and all) to the cleaner
// of outside text in every field. Besides a crash or a hang, a finding is a cleaned text that breaks
// its field's bounds: a grapheme cluster longer than the shown limit, a single-line field longer
// than its limit, a direction control left in a field that removes them, an opener left open in a
// message's own text, a cut between the halves of a character, or a second cleaning that changes it.
#include "client_utils/display_text.h"
#include "client_utils/outside_text.h"
#include "client_utils/user_texts.h"

#include <QString>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

bool HasLoneSurrogate(const QString& text)
{
    for (int i = 0; i < text.size(); ++i) {
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            ++i;
        } else if (text.at(i).isSurrogate()) {
            return true;
        }
    }
    return false;
}

void Check(bool holds)
{
    if (!holds) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text(reinterpret_cast<const QChar*>(data), static_cast<int>(size / 2));
    using ClientUtils::OutsideField;
    for (const OutsideField field : {OutsideField::Line, OutsideField::FileName, OutsideField::Text, OutsideField::Body}) {
        const QString cleaned = ClientUtils::CleanOutsideText(text, field);
        Check(ClientUtils::LongClusterExcess(cleaned).empty());
        Check(ClientUtils::CleanOutsideText(cleaned, field) == cleaned);
        Check(!HasLoneSurrogate(cleaned) || HasLoneSurrogate(text));
        if (field == OutsideField::Body) {
            Check(ClientUtils::IsolateBidiControls(cleaned) == cleaned);
            continue;
        }
        Check(std::none_of(cleaned.begin(), cleaned.end(), ClientUtils::IsBidiControl));
        Check(cleaned.size() <= (field == OutsideField::Text ? ClientUtils::kMaxOutsideTextChars
                                                             : ClientUtils::kMaxOutsideLineChars));
    }
    return 0;
}
