// Feeds arbitrary bytes to the readers of files another program or a damaged disk may have
// written: the core library's key-value ".store" files and the INI settings (the security
// settings and plain values read by Qt, and the core library's own INI reader and writer). The
// first byte picks the road, the rest is the file. Anything but a
// clean return is a finding; a ".store" file that cannot be read is set aside, never kept.
#include "client_utils/protected_fields.h"
#include "core/kv_store.h"
#include "model/ini_settings.h"
#include "core_test_platform.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <memory>

namespace {

QTemporaryDir* Folder()
{
    static QTemporaryDir folder;
    return &folder;
}

void Write(const std::string& path, const uint8_t* data, size_t size)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

void ReadStore(const uint8_t* data, size_t size)
{
    const std::string root = Folder()->path().toStdString();
    static const auto platform = std::make_shared<zr::test::CoreTestPlatform>(root);
    static zr::test::ScopedPlatform installed(platform);
    const std::string path = root + "/fuzz.store";
    std::remove((path + ".corrupt").c_str());
    Write(path, data, size);
    platform->log->ClearLines();
    zr::KvStore store("fuzz.store");
    for (const std::string& name : store.GetSections()) {
        (void)store.GetString(name, name, "");
        (void)store.GetInt64(name, "", 0);
        (void)store.GetRootUInt64(name, 0);
    }
    (void)store.GetBool("section", "key", false);
    (void)store.GetUInt32("", "", 0);
}

void ReadIni(const uint8_t* data, size_t size)
{
    const std::string path = Folder()->filePath(QStringLiteral("fuzz.ini")).toStdString();
    Write(path, data, size);
    const QString iniPath = QString::fromStdString(path);
    ClientUtils::LoadSecuritySettings(iniPath);
    const QSettings ini(iniPath, QSettings::IniFormat);
    for (const QString& key : ini.allKeys()) {
        (void)ini.value(key).toString();
    }
}

// The core library's reader, then a write beside what the file holds, which must read back.
void ReadAndWriteCoreIni(const uint8_t* data, size_t size)
{
    const std::string path = Folder()->filePath(QStringLiteral("core.ini")).toStdString();
    Write(path, data, size);
    const zr::IniSettings ini(path);
    std::string value;
    (void)ini.Value("General", "key", value);
    (void)ini.Value("tmp", "fileId", value);
    const std::string raw(reinterpret_cast<const char*>(data), std::min<size_t>(size, 64));
    // Values are UTF-8 text: only those must come back as they went in.
    const QByteArray bytes = QByteArray::fromStdString(raw);
    if (bytes.contains('\0') || QString::fromUtf8(bytes).toUtf8() != bytes) {
        return;
    }
    if (zr::IniSettings::UnescapeValue(zr::IniSettings::EscapeValue(raw)) != raw) {
        std::abort();
    }
    if (ini.SetValue("fuzz", "key", raw) && (!ini.Value("fuzz", "key", value) || value != raw)) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static QCoreApplication app(*argc, *argv);
    if (!Folder()->isValid()) {
        std::abort();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) {
        return 0;
    }
    switch (data[0] % 3) {
    case 0:
        ReadStore(data + 1, size - 1);
        break;
    case 1:
        ReadIni(data + 1, size - 1);
        break;
    default:
        ReadAndWriteCoreIni(data + 1, size - 1);
        break;
    }
    return 0;
}
