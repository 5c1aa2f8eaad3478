#pragma once

#include <QtGlobal>

// The library is built with hidden symbols; what other programs derive from or call is marked.
#if defined(FRAMIX_LIBRARY)
#define FRAMIX_EXPORT Q_DECL_EXPORT
#else
#define FRAMIX_EXPORT Q_DECL_IMPORT
#endif
