/*
 * Finds the folders the tests need from environment variables set by ctest.
 */
#include "test_support.h"

#include <QByteArray>
#include <QtGlobal>

namespace velmo::test {

QString SourceDir()
{
    return QString::fromLocal8Bit(qgetenv("VELMO_TEST_SOURCE_DIR"));
}

QString BinaryDir()
{
    return QString::fromLocal8Bit(qgetenv("VELMO_TEST_BINARY_DIR"));
}

QString BuildPath(const char* name)
{
    // qgetenv gives an empty array for an unset variable too, so both end here.
    const QByteArray value = qgetenv(name);
    if (value.isEmpty())
        qFatal("%s is not set: run the test through ctest, which names the build's paths", name);
    return QString::fromLocal8Bit(value);
}

} // namespace velmo::test
