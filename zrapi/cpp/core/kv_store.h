#pragma once

#include "map.pb.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace zr {

// Typed values in one ".store" file (one serialized pb::Map): sections holding keys, and
// top-level keys, all in one namespace; names compare without regard to ASCII case, the first
// match in file order wins. Loaded once at construction; setters change memory only, and Save
// queues a rewrite of the whole file on the serial queue "default". A file that cannot be read is
// set aside as "<name>.corrupt" before anything can overwrite it, and the store starts empty.
// Any thread: calls are serialised by the store's own lock.
class KvStore final {
public:
    // relPath is relative to the platform's storage folder; its folder is made when missing.
    explicit KvStore(const std::string& relPath);
    KvStore(const KvStore&) = delete;
    KvStore& operator=(const KvStore&) = delete;

    // A missing section is added, empty (the next save writes it); a missing key or an unset
    // value gives the default.
    bool GetBool(const std::string& section, const std::string& key, bool defaultValue);
    int32_t GetInt32(const std::string& section, const std::string& key, int32_t defaultValue);
    int64_t GetInt64(const std::string& section, const std::string& key, int64_t defaultValue);
    uint32_t GetUInt32(const std::string& section, const std::string& key, uint32_t defaultValue);
    std::string GetString(const std::string& section, const std::string& key, const std::string& defaultValue);

    // The key keeps only the value last written, spelled as now passed.
    void SetBool(const std::string& section, const std::string& key, bool value);
    void SetInt32(const std::string& section, const std::string& key, int32_t value);
    void SetInt64(const std::string& section, const std::string& key, int64_t value);
    void SetUInt32(const std::string& section, const std::string& key, uint32_t value);
    void SetString(const std::string& section, const std::string& key, const std::string& value);

    // A top-level entry of that name, section or key, is cleared whole first.
    void SetRootInt32(const std::string& key, int32_t value);
    void SetRootUInt32(const std::string& key, uint32_t value);
    void SetRootUInt64(const std::string& key, uint64_t value);
    // Nothing is added for a missing key.
    [[nodiscard]] uint32_t GetRootUInt32(const std::string& key, uint32_t defaultValue);
    [[nodiscard]] uint64_t GetRootUInt64(const std::string& key, uint64_t defaultValue);

    // Names of all top-level entries (sections and keys), in file order.
    [[nodiscard]] std::vector<std::string> GetSections();
    // Removes every top-level entry of that name and saves; no save when there was none.
    void RemoveSection(const std::string& name);
    // Empties the store without saving.
    void Clear();
    // Queues a write of the content as it is now; writes run one at a time in call order, and
    // each replaces the file atomically.
    void Save();

    [[nodiscard]] const std::string& FullPath() const { return m_fullPath; }

private:
    void _Load();
    void _SetAside(const char* reason);
    void _SaveLocked();
    static void _WriteFile(const std::string& fullPath, const std::string& bytes);

    pb::MapFieldEntry* _FindSection(const std::string& name);
    pb::MapFieldEntry* _GetOrAddSection(const std::string& name);
    pb::MapFieldEntry* _GetOrAddKey(const std::string& section, const std::string& key);
    pb::MapFieldEntry* _ResetRootKey(const std::string& key);
    // The key's entry when the section and key exist; adds a missing section.
    const pb::MapFieldEntry* _FindKeyForRead(const std::string& section, const std::string& key);

    const std::string m_relPath;
    std::string m_fullPath;
    std::mutex m_mutex;
    pb::Map m_map;
};

} // namespace zr
