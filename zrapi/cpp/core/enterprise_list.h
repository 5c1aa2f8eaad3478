#pragma once

#include <rapidjson/document.h>

#include <functional>

namespace zr {

// Hands each element of a JSON array to onItem, first to last; a value that is not an array makes
// no call. An exception from onItem (or an empty onItem) ends the walk and reaches the caller.
// Any thread.
void DecodeEnterpriseList(const rapidjson::Value& array, const std::function<void(const rapidjson::Value&)>& onItem);

} // namespace zr
