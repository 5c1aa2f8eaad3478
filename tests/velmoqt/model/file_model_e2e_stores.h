#pragma once
// The stores a file-model e2e test signs alice (gid 55) in with: the session, settings and file
// managers on the context's temporary folder, installed as the app and model context. Main thread.
#include "file_data_mgr.h"
#include "file_model_test_support.h"
#include "session_data_mgr.h"
#include "setting_data_mgr.h"

#include <gtest/gtest.h>

namespace velmo::file_model_test {

// Opens the stores; callers return when it failed.
inline void OpenStores(const std::shared_ptr<FileModelContext>& context, const QString& dbKey)
{
    context->MakeFolders();
    ClientUtils::SetAppContext(context);
    context->session = std::make_shared<CSessionDataMgr>();
    ASSERT_TRUE(context->session->Init(55, context->GetDbDir(), dbKey));
    context->setting = std::make_shared<CSettingDataMgr>();
    context->setting->Init(55);
    context->files = std::make_shared<CFileDataMgr>();
    context->files->Init();
    SetModelContext(context);
}

// Closes the stores before their folder goes.
inline void CloseStores(const std::shared_ptr<FileModelContext>& context)
{
    if (context->session) {
        context->session->Shutdown();
    }
    context->session.reset();
    context->setting.reset();
    context->files.reset();
    SetModelContext(nullptr);
    ClientUtils::SetAppContext(nullptr);
}

} // namespace velmo::file_model_test
