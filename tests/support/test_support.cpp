#include "test_support.h"

#include <QByteArray>

namespace velmo::test {

QString SourceDir()
{
    return QString::fromLocal8Bit(qgetenv("VELMO_TEST_SOURCE_DIR"));
}

QString BinaryDir()
{
    return QString::fromLocal8Bit(qgetenv("VELMO_TEST_BINARY_DIR"));
}

} // namespace velmo::test
