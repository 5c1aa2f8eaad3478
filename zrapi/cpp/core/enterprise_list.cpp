/*
 * Walks a JSON array and passes its elements to a callback, ignoring non-array values.
 */
#include "core/enterprise_list.h"

namespace zr {

void DecodeEnterpriseList(const rapidjson::Value& array, const std::function<void(const rapidjson::Value&)>& onItem)
{
    if (!array.IsArray()) {
        return;
    }
    for (const auto& item : array.GetArray()) {
        onItem(item);
    }
}

} // namespace zr
