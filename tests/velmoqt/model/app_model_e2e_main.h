#pragma once

// The body of an application-model e2e program's main, after its application object: starts the
// fake enterprise's servers (nobody signed in), makes and initialises an application model over
// them with the test platform, runs the tests, then shuts the model down and stops the servers.
// *server and *model stay null when the servers did not start (*startFailure says why); platform
// may be null. The process ends without tearing down the process-wide facade, whose threads may
// still wait on the network. Main thread.

#include "app_model.h"
#include "leak_check_exit.h"
#include "app_model_test_env.h"

#include "core/memory_secret_store.h"
#include "signed_in_enterprise.h"
#include "sqlcipher_loader.h"
#include "temp_documents.h"

#include <QDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace velmo::model_test {

[[noreturn]] inline void RunTestsWithAppModel(int* argc, char** argv, velmo::net_test::SignedInEnterprise** server,
                                              std::string* startFailure, std::shared_ptr<AppModel>* model,
                                              std::shared_ptr<AppModelTestPlatform>* platform = nullptr)
{
    velmo::sqlcipher::RegisterPluginPath();
    ::testing::InitGoogleTest(argc, argv);
    velmo::test::TempDocuments documents;
    velmo::net_test::SignedInEnterprise enterprise;
    if (enterprise.StartServers(*startFailure)) {
        *server = &enterprise;
        auto testPlatform = std::make_shared<AppModelTestPlatform>(enterprise.CaBundle());
        if (platform != nullptr) {
            *platform = testPlatform;
        }
        AppModel::CoreParts parts;
        parts.platform = testPlatform;
        parts.api.secrets = std::make_shared<zr::MemorySecretStore>();
        *model = std::make_shared<AppModel>();
        (*model)->Init(std::move(parts));
    }
    const int result = RUN_ALL_TESTS();
    if (*model) {
        DrainLoginQueues();
        (*model)->Shutdown();
    }
    enterprise.Stop();
    QDir(documents.Root()).removeRecursively();
    velmo::test::ExitAfterLeakCheck(result);
}

} // namespace velmo::model_test
