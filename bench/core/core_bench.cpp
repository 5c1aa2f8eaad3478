// The key-value store's set-and-save against writing the same bytes directly, and the crypto
// helpers against OpenSSL's EVP interface called directly. Compare the pairs as ratios.
#include "core/crypto_util.h"
#include "core/kv_store.h"
#include "core/platform_holder.h"
#include "zr_gen/async_task.h"
#include "zr_gen/platform_api.h"
#include "zr_gen/serial_task_queue.h"

#include "ratio_reporter.h"

#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace {

// No targets are set for these pairs: the ratios are shown for information.
constexpr double kKvStoreLimit = 0;
constexpr double kCryptoLimit = 0;

// Runs every serial task at once on the posting thread, so that Save includes its write.
class InlineSerialQueue final : public zr_gen::SerialTaskQueue {
public:
    // The queue name is ignored: the task's function has finished by the time Post returns, so
    // tasks run strictly in posting order on the caller's thread.
    void Post(const std::string&, const std::shared_ptr<zr_gen::AsyncTask>& task) override { task->GetFunction()(); }
};

// Supplies just what the store benchmarks use: one folder for both storage and data, and the
// inline queue. The other services come back null and the certificate path empty, so a benchmark
// that needs one of them must extend this class first.
class BenchPlatform final : public zr_gen::PlatformApi {
public:
    explicit BenchPlatform(std::string root) : m_root(std::move(root)) {}
    std::string GetStorageDir() override { return m_root; }
    std::string GetCaBundlePath() override { return {}; }
    std::string GetDataDir() override { return m_root; }
    std::shared_ptr<zr_gen::MainLoop> GetMainLoop() override { return nullptr; }
    std::shared_ptr<zr_gen::TaskQueue> GetTaskQueue() override { return nullptr; }
    std::shared_ptr<zr_gen::SerialTaskQueue> GetSerialTaskQueue() override { return m_queue; }
    std::shared_ptr<zr_gen::LogQueue> GetLogQueue() override { return nullptr; }
    std::shared_ptr<zr_gen::GuidGen> GetGuidGen() override { return nullptr; }
    std::shared_ptr<zr_gen::ApiClient> GetApiClient() override { return nullptr; }
    std::shared_ptr<zr_gen::ThreadFactory> GetThreadFactory() override { return nullptr; }

private:
    std::string m_root;
    std::shared_ptr<InlineSerialQueue> m_queue = std::make_shared<InlineSerialQueue>();
};

// Ten sections of a hundred keys make the 1000 keys in the benchmark's name, which has to change
// along with these two constants.
constexpr int kSections = 10;
constexpr int kKeysPerSection = 100;

// The first call creates the folder and installs the platform; later calls return the same path.
// Call it before building a KvStore, since the platform that names the storage folder is set here
// and nowhere else in this program.
const std::string& BenchRoot()
{
    static const std::string root = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "velmo-bench-XXXXXX").string();
        // mkdtemp overwrites the six X characters in place, so it needs the string's own writable
        // buffer. It returns null on failure, and the shared temporary directory then serves as
        // the root.
        const char* made = mkdtemp(pattern.data());
        std::string folder = made ? made : std::filesystem::temp_directory_path().string();
        // Only a folder made here is registered for deletion. In the fallback case the root is the
        // system's temporary directory, which must not be wiped at exit.
        if (made) {
            // Kept apart from root, whose destructor runs before this handler.
            static const std::string* removed = new std::string(folder);
            // atexit takes a plain function pointer, so the lambda can't capture the path and
            // reads it through the static pointer instead.
            std::atexit([] {
                // The error_code overload reports a failed removal through its argument instead of
                // throwing a filesystem error, which would end the process during exit.
                std::error_code ignored;
                std::filesystem::remove_all(*removed, ignored);
            });
        }
        zr::PlatformHolder::GetInstance()->SetPlatform(std::make_shared<BenchPlatform>(folder));
        return folder;
    }();
    return root;
}

// Adding round to the key's number changes each value from one round to the next: in round 1 the
// keys k0 to k99 hold 1 to 100, in round 2 they hold 2 to 101. A save therefore has new data each
// time.
void FillStore(zr::KvStore& store, int64_t round)
{
    for (int s = 0; s < kSections; ++s) {
        const std::string section = "account-" + std::to_string(s);
        for (int k = 0; k < kKeysPerSection; ++k) {
            store.SetInt64(section, "k" + std::to_string(k), round + k);
        }
    }
}

// The bytes one save of the filled store writes.
std::string StoreBytes()
{
    // Called for its side effect, the installed platform; the returned path isn't needed here.
    BenchRoot();
    zr::KvStore store("velmoqt/bytes.store");
    FillStore(store, 0);
    // The file is read back right after this call, which relies on the inline queue having run the
    // write already. With a queue on another thread the read could come too early.
    store.Save();
    std::ifstream in(store.FullPath(), std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void BM_KvStoreSetAndSave1000Keys(benchmark::State& state)
{
    BenchRoot();
    // Built outside the loop, so opening the store isn't timed, and each iteration overwrites the
    // same 1000 keys instead of adding new ones.
    zr::KvStore store("velmoqt/bench.store");
    int64_t round = 0;
    for (auto _ : state) {
        FillStore(store, ++round);
        store.Save();
    }
}
BENCHMARK(BM_KvStoreSetAndSave1000Keys)->Unit(benchmark::kMicrosecond);

void BM_PlainFileWriteOfTheSameBytes(benchmark::State& state)
{
    const std::string bytes = StoreBytes();
    const std::string path = BenchRoot() + "/plain.bin";
    for (auto _ : state) {
        // The stream is local to the iteration, so its destructor flushes and closes the file
        // inside the timed region.
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_PlainFileWriteOfTheSameBytes)->Unit(benchmark::kMicrosecond);

// What durability costs on its own: the same bytes written, flushed to disk and renamed.
void BM_SyncedRenameOfTheSameBytes(benchmark::State& state)
{
    const std::string bytes = StoreBytes();
    const std::string path = BenchRoot() + "/synced.bin";
    // The temporary file sits beside its target because rename can't cross file systems, and
    // within one it replaces the old file in a single step.
    const std::string temp = path + ".tmp";
    for (auto _ : state) {
        // The order is what gets measured: write, fsync, close, then rename. Syncing before the
        // rename puts the content on disk before the final name points at it.
        const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        benchmark::DoNotOptimize(::write(fd, bytes.data(), bytes.size()));
        ::fsync(fd);
        ::close(fd);
        std::rename(temp.c_str(), path.c_str());
    }
}
BENCHMARK(BM_SyncedRenameOfTheSameBytes)->Unit(benchmark::kMicrosecond);

// AES-256 takes a 32-byte key, and the direct EVP calls read that many bytes from this string
// without checking its length.
const std::string kKey(32, 'k');

std::string Plain(int64_t size)
{
    return std::string(static_cast<std::size_t>(size), 'p');
}

void BM_AesEncryptHelper(benchmark::State& state)
{
    const std::string plain = Plain(state.range(0));
    std::string out;
    for (auto _ : state) {
        benchmark::DoNotOptimize(zr::AesEncrypt(plain, kKey, out));
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
// The argument becomes part of the benchmark's name, as in BM_AesEncryptHelper/4096, and main
// looks the results up by that name.
BENCHMARK(BM_AesEncryptHelper)->Arg(4096)->Arg(1 << 20);

// The same work through EVP directly: a random IV, AES-256-CBC with PKCS#7 padding.
void BM_AesEncryptEvp(benchmark::State& state)
{
    const std::string plain = Plain(state.range(0));
    std::string out;
    for (auto _ : state) {
        // Room for the IV, the ciphertext and at most one block of padding. For 4096 bytes that is
        // 16 + 4096 + 16 = 4128, all of it used, because PKCS#7 adds a whole block when the length
        // is already a multiple of 16.
        out.resize(16 + plain.size() + 16);
        // Taken after the resize, which may move the buffer. The IV occupies the first 16 bytes
        // and the ciphertext follows it.
        auto* iv = reinterpret_cast<unsigned char*>(out.data());
        RAND_bytes(iv, 16);
        EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
        EVP_EncryptInit_ex(ctx, EVP_aes_256_cbc(), nullptr, reinterpret_cast<const unsigned char*>(kKey.data()), iv);
        int updated = 0;
        int finished = 0;
        EVP_EncryptUpdate(ctx, iv + 16, &updated, reinterpret_cast<const unsigned char*>(plain.data()),
                          static_cast<int>(plain.size()));
        // The last padded block goes right behind what the update wrote: with 4096 bytes of input,
        // updated is 4096 and finished is 16.
        EVP_EncryptFinal_ex(ctx, iv + 16 + updated, &finished);
        EVP_CIPHER_CTX_free(ctx);
        out.resize(16 + static_cast<std::size_t>(updated + finished));
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_AesEncryptEvp)->Arg(4096)->Arg(1 << 20);

void BM_AesDecryptHelper(benchmark::State& state)
{
    std::string sealed;
    // Sealed once before the loop, so only decryption is timed.
    zr::AesEncrypt(Plain(state.range(0)), kKey, sealed);
    std::string out;
    for (auto _ : state) {
        benchmark::DoNotOptimize(zr::AesDecrypt(sealed, kKey, out));
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_AesDecryptHelper)->Arg(4096)->Arg(1 << 20);

void BM_AesDecryptEvp(benchmark::State& state)
{
    std::string sealed;
    zr::AesEncrypt(Plain(state.range(0)), kKey, sealed);
    // Reads the helper's output as a 16-byte IV followed by the ciphertext, so this baseline
    // depends on that layout. The pointer stays valid because sealed isn't changed afterwards.
    const auto* iv = reinterpret_cast<const unsigned char*>(sealed.data());
    std::string out;
    for (auto _ : state) {
        // Sized for the ciphertext, which includes the padding. A 4096-byte text gives 4112 here,
        // and the resize after decryption cuts it back to 4096.
        out.resize(sealed.size() - 16);
        EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
        EVP_DecryptInit_ex(ctx, EVP_aes_256_cbc(), nullptr, reinterpret_cast<const unsigned char*>(kKey.data()), iv);
        int updated = 0;
        int finished = 0;
        auto* target = reinterpret_cast<unsigned char*>(out.data());
        EVP_DecryptUpdate(ctx, target, &updated, iv + 16, static_cast<int>(sealed.size() - 16));
        EVP_DecryptFinal_ex(ctx, target + updated, &finished);
        EVP_CIPHER_CTX_free(ctx);
        out.resize(static_cast<std::size_t>(updated + finished));
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_AesDecryptEvp)->Arg(4096)->Arg(1 << 20);

void BM_Md5Helper(benchmark::State& state)
{
    const std::string data = Plain(state.range(0));
    for (auto _ : state) {
        benchmark::DoNotOptimize(zr::Md5(data.data(), data.size()));
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
// At 64 bytes the fixed cost of a call weighs heavily in the figure; at 1 MiB the hashing itself
// dominates.
BENCHMARK(BM_Md5Helper)->Arg(64)->Arg(1 << 20);

void BM_Md5Evp(benchmark::State& state)
{
    const std::string data = Plain(state.range(0));
    for (auto _ : state) {
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        EVP_Digest(data.data(), data.size(), digest, &length, EVP_md5(), nullptr);
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Md5Evp)->Arg(64)->Arg(1 << 20);

} // namespace

int main(int argc, char** argv)
{
    return RunWithRatios(argc, argv, [](const RatioReporter& reporter) {
        // Saving is held to the cost of durability itself: the same bytes written, synced and renamed.
        reporter.PrintRatio("BM_KvStoreSetAndSave1000Keys", "BM_SyncedRenameOfTheSameBytes", kKvStoreLimit);
        // These strings must spell out the registered arguments, 1 << 20 being 1048576. A name
        // that matches no result prints no ratio and raises no error.
        for (const char* size : {"4096", "1048576"}) {
            reporter.PrintRatio(std::string("BM_AesEncryptHelper/") + size, std::string("BM_AesEncryptEvp/") + size,
                                kCryptoLimit);
            reporter.PrintRatio(std::string("BM_AesDecryptHelper/") + size, std::string("BM_AesDecryptEvp/") + size,
                                kCryptoLimit);
        }
        for (const char* size : {"64", "1048576"}) {
            reporter.PrintRatio(std::string("BM_Md5Helper/") + size, std::string("BM_Md5Evp/") + size, kCryptoLimit);
        }
    });
}
