#pragma once
// The web e2e programs' common ground: the signed-in fake enterprise they share, and their main
// (Qt WebEngine wants shared GL contexts before the application exists).
#include "signed_in_enterprise.h"
#include "sqlcipher_loader.h"

#include <QApplication>

#include <string>

namespace web_e2e {

inline velmo::net_test::SignedInEnterprise* g_server = nullptr;
inline std::string g_startFailure;

[[noreturn]] inline void Run(int argc, char** argv)
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    velmo::sqlcipher::RegisterPluginPath();
    velmo::net_test::RunTestsSignedIn(&argc, argv, &g_server, &g_startFailure);
}

} // namespace web_e2e
