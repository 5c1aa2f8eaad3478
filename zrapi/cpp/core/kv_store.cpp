/*
 * Keeps named settings in a protobuf message and mirrors them to a file. The constructor loads the
 * file; after that getters and setters work on memory alone, under one mutex. Changes reach the
 * disk through Save, or through RemoveSection, which saves by itself; both serialize under the
 * lock and post the writing as a task. Sections and root values share one top-level list, so they
 * also share one set of names, compared without regard to letter case.
 */
#include "core/kv_store.h"

#include "core/file_mgr.h"
#include "core/log_message.h"
#include "core/platform_holder.h"
#include "core/string_util.h"
#include "core/task.h"
#include "zr_gen/platform_api.h"

#include <cstdio>
#include <fstream>
#include <iterator>

namespace zr {

namespace {

using Lock = std::lock_guard<std::mutex>;

std::string StorageRoot()
{
    const auto platform = PlatformHolder::GetInstance()->GetPlatform();
    // Asked for once, when a store is loaded, so the platform has to be set before a store is
    // built.
    return platform ? platform->GetStorageDir() : std::string();
}

pb::MapFieldEntry* FindByName(google::protobuf::RepeatedPtrField<pb::MapFieldEntry>* entries, const std::string& name)
{
    // The first match wins. The pointer refers to an entry inside the list, so it may be used only
    // while the store's mutex is held.
    for (auto& entry : *entries) {
        if (EqualsNoCase(entry.key(), name)) {
            return &entry;
        }
    }
    return nullptr;
}

} // namespace

KvStore::KvStore(const std::string& relPath) : m_relPath(relPath)
{
    _Load();
}

// Runs from the constructor, before another thread can know the store, and so takes no lock. Every
// failure leaves an empty but usable store.
void KvStore::_Load()
{
    const std::string root = StorageRoot();
    const FileMgr files(root);
    if (m_relPath.find('/') != std::string::npos) {
        const std::string folder = FileMgr::DirName(m_relPath);
        // A failure is only logged: values still work in memory, and a later write reports its own
        // error.
        if (files.MakeDir(folder) != 0) {
            ZLOG_ERROR << "failed to create directory:" << folder << "storeFilePath:" << m_relPath;
        }
    }
    m_fullPath = FileMgr::JoinPath(root, m_relPath);
    // No file is the normal state before the first save, so it is not logged.
    if (FileMgr::Access(m_fullPath) != 0) {
        return;
    }
    std::ifstream in(m_fullPath, std::ios::in | std::ios::binary);
    if (!in) {
        ZLOG_ERROR << "open file failed, path:" << m_fullPath;
        _SetAside("unreadable");
        return;
    }
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad() || !m_map.ParseFromString(bytes)) {
        ZLOG_ERROR << "failed to parse old data in file:" << m_relPath;
        // A failed parse can leave part of the data in the message; it is dropped so that defaults
        // apply throughout.
        m_map.Clear();
        // Closed first, so that the file is no longer open when it is renamed.
        in.close();
        _SetAside("corrupt");
    }
}

void KvStore::_SetAside(const char* reason)
{
    // The next save would replace the file: keep what could not be read for a later look.
    const std::string aside = m_fullPath + ".corrupt";
    // On POSIX systems rename replaces an existing target, so only the latest file set aside is
    // kept. m_fullPath does not change, and the next save creates the file anew.
    if (std::rename(m_fullPath.c_str(), aside.c_str()) == 0) {
        ZLOG_ERROR << "kept " << reason << " store file as:" << aside;
    } else {
        ZLOG_ERROR << "failed to keep " << reason << " store file:" << m_fullPath;
    }
}

pb::MapFieldEntry* KvStore::_FindSection(const std::string& name)
{
    return FindByName(m_map.mutable_entries(), name);
}

pb::MapFieldEntry* KvStore::_GetOrAddSection(const std::string& name)
{
    if (auto* section = _FindSection(name)) {
        return section;
    }
    auto* section = m_map.add_entries();
    section->set_key(name);
    return section;
}

pb::MapFieldEntry* KvStore::_GetOrAddKey(const std::string& section, const std::string& key)
{
    auto* parent = _GetOrAddSection(section);
    auto* entry = FindByName(parent->mutable_children(), key);
    if (entry) {
        // Clears the old value along with the key, so an entry that changes its type does not keep
        // both values. The key is set again below, in the caller's spelling.
        entry->Clear();
    } else {
        entry = parent->add_children();
    }
    entry->set_key(key);
    return entry;
}

pb::MapFieldEntry* KvStore::_ResetRootKey(const std::string& key)
{
    auto* entry = _FindSection(key);
    if (entry) {
        // Also drops the children: setting a root value under the name of a section removes all
        // keys of that section.
        entry->Clear();
    } else {
        entry = m_map.add_entries();
    }
    entry->set_key(key);
    return entry;
}

const pb::MapFieldEntry* KvStore::_FindKeyForRead(const std::string& section, const std::string& key)
{
    auto* parent = _FindSection(section);
    if (!parent) {
        // Reading from an unknown section creates it, empty. It then shows up in GetSections and
        // is written by the next save, which is why the getters are not const.
        _GetOrAddSection(section);
        return nullptr;
    }
    return FindByName(parent->mutable_children(), key);
}

bool KvStore::GetBool(const std::string& section, const std::string& key, bool defaultValue)
{
    const Lock lock(m_mutex);
    const auto* entry = _FindKeyForRead(section, key);
    // The stored type must match: after SetInt32 a GetInt64 of the same key returns the default.
    // The has_ test tells a stored false or 0 from a value that was never set, and the same holds
    // for the other getters.
    return entry && entry->has_bool_value() ? entry->bool_value() : defaultValue;
}

int32_t KvStore::GetInt32(const std::string& section, const std::string& key, int32_t defaultValue)
{
    const Lock lock(m_mutex);
    const auto* entry = _FindKeyForRead(section, key);
    return entry && entry->has_int32_value() ? entry->int32_value() : defaultValue;
}

int64_t KvStore::GetInt64(const std::string& section, const std::string& key, int64_t defaultValue)
{
    const Lock lock(m_mutex);
    const auto* entry = _FindKeyForRead(section, key);
    return entry && entry->has_int64_value() ? entry->int64_value() : defaultValue;
}

uint32_t KvStore::GetUInt32(const std::string& section, const std::string& key, uint32_t defaultValue)
{
    const Lock lock(m_mutex);
    const auto* entry = _FindKeyForRead(section, key);
    return entry && entry->has_uint32_value() ? entry->uint32_value() : defaultValue;
}

std::string KvStore::GetString(const std::string& section, const std::string& key, const std::string& defaultValue)
{
    const Lock lock(m_mutex);
    const auto* entry = _FindKeyForRead(section, key);
    return entry && entry->has_string_value() ? entry->string_value() : defaultValue;
}

void KvStore::SetBool(const std::string& section, const std::string& key, bool value)
{
    const Lock lock(m_mutex);
    // Changes memory only, as all setters do; without a later Save the value is lost when the
    // store goes away.
    _GetOrAddKey(section, key)->set_bool_value(value);
}

void KvStore::SetInt32(const std::string& section, const std::string& key, int32_t value)
{
    const Lock lock(m_mutex);
    _GetOrAddKey(section, key)->set_int32_value(value);
}

void KvStore::SetInt64(const std::string& section, const std::string& key, int64_t value)
{
    const Lock lock(m_mutex);
    _GetOrAddKey(section, key)->set_int64_value(value);
}

void KvStore::SetUInt32(const std::string& section, const std::string& key, uint32_t value)
{
    const Lock lock(m_mutex);
    _GetOrAddKey(section, key)->set_uint32_value(value);
}

void KvStore::SetString(const std::string& section, const std::string& key, const std::string& value)
{
    const Lock lock(m_mutex);
    _GetOrAddKey(section, key)->set_string_value(value);
}

void KvStore::SetRootInt32(const std::string& key, int32_t value)
{
    const Lock lock(m_mutex);
    _ResetRootKey(key)->set_int32_value(value);
}

void KvStore::SetRootUInt32(const std::string& key, uint32_t value)
{
    const Lock lock(m_mutex);
    _ResetRootKey(key)->set_uint32_value(value);
}

void KvStore::SetRootUInt64(const std::string& key, uint64_t value)
{
    const Lock lock(m_mutex);
    _ResetRootKey(key)->set_uint64_value(value);
}

uint32_t KvStore::GetRootUInt32(const std::string& key, uint32_t defaultValue)
{
    const Lock lock(m_mutex);
    // Unlike a read from a section, this adds nothing when the name is unknown.
    const auto* entry = _FindSection(key);
    return entry && entry->has_uint32_value() ? entry->uint32_value() : defaultValue;
}

uint64_t KvStore::GetRootUInt64(const std::string& key, uint64_t defaultValue)
{
    const Lock lock(m_mutex);
    const auto* entry = _FindSection(key);
    return entry && entry->has_uint64_value() ? entry->uint64_value() : defaultValue;
}

std::vector<std::string> KvStore::GetSections()
{
    const Lock lock(m_mutex);
    std::vector<std::string> names;
    names.reserve(static_cast<std::size_t>(m_map.entries_size()));
    for (const auto& entry : m_map.entries()) {
        // Root values are listed too, since they are entries of the same list. The names are
        // copies and stay valid after the lock is released.
        names.push_back(entry.key());
    }
    return names;
}

void KvStore::RemoveSection(const std::string& name)
{
    const Lock lock(m_mutex);
    pb::Map kept;
    for (const auto& entry : m_map.entries()) {
        if (!EqualsNoCase(entry.key(), name)) {
            *kept.add_entries() = entry;
        }
    }
    // Equal sizes mean that nothing matched, so the file is not written for nothing.
    if (kept.entries_size() == m_map.entries_size()) {
        return;
    }
    m_map.Swap(&kept);
    // Not Save: it would lock the same std::mutex a second time on this thread.
    _SaveLocked();
}

void KvStore::Clear()
{
    const Lock lock(m_mutex);
    // The file keeps its old content until the next save.
    m_map.Clear();
}

void KvStore::Save()
{
    const Lock lock(m_mutex);
    _SaveLocked();
}

// The caller must hold m_mutex, so that the message does not change while it is serialized.
void KvStore::_SaveLocked()
{
    // The snapshot is taken here, on the caller's thread; the queue only writes bytes.
    std::string bytes;
    if (!m_map.SerializeToString(&bytes)) {
        ZLOG_ERROR << "failed to serialize store:" << m_relPath;
        return;
    }
    // The task owns copies of the path and the bytes and does not touch the store, which may be
    // gone by the time it runs. Posting under the lock keeps the tasks in the order of their
    // snapshots.
    PostDefaultSerialTask([path = m_fullPath, bytes = std::move(bytes)] { _WriteFile(path, bytes); });
}

void KvStore::_WriteFile(const std::string& fullPath, const std::string& bytes)
{
    std::string error;
    if (!FileMgr::WriteFileAtomically(fullPath, bytes, error)) {
        // The log is the only trace of a failed write; whoever called Save has already gone on.
        ZLOG_ERROR << "failed to write store file:" << fullPath << " " << error;
    }
}

} // namespace zr
