/*
 * Scope guard that deletes its file on destruction while armed; a failed removal can only be
 * logged there.
 */
#include "core/file_auto_deleter.h"

#include "core/file_mgr.h"
#include "core/log_message.h"

namespace zr {

FileAutoDeleter::FileAutoDeleter(std::string path) : m_path(std::move(path)) {}

FileAutoDeleter::~FileAutoDeleter()
{
    if (m_armed && !FileMgr::RemoveFile(m_path)) {
        ZLOG_ERROR << "failed to remove file:" << m_path;
    }
}

} // namespace zr
