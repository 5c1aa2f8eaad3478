#pragma once

#include <QString>

namespace velmo::test {

// The source root, for fixtures kept under tests/.
QString SourceDir();
// The build root, for programs built beside the tests.
QString BinaryDir();

} // namespace velmo::test
