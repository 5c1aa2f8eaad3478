#pragma once

#include <QString>

namespace velmo::test {

// The source root, for fixtures kept under tests/.
QString SourceDir();
// The build root, for programs built beside the tests.
QString BinaryDir();
// A program or folder of the build that ctest names in the test's environment under `name`
// (velmo_test_paths in cmake/velmo.cmake). Build paths stay out of the compiled test, so a clean
// clone in another folder takes its objects from the compiler cache. Ends the program with a message
// when the variable is not set (the test was not started by ctest).
QString BuildPath(const char* name);

} // namespace velmo::test
