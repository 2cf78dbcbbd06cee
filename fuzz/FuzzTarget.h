#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

// One fuzz target per source file. Under libFuzzer (QUILLORY_LIBFUZZER) the body becomes the
// fuzzer's entry point; in the replay runner it is registered by name, so one executable
// replays every corpus with the normal compiler.
namespace quillory::fuzz {

using Entry = void (*)(const QByteArray& data);

bool registerTarget(const char* name, Entry entry);

// A broken property is a finding: stop the way a sanitizer would, so both drivers report it.
[[noreturn]] inline void fail(const char* target, const char* what) {
    std::fprintf(stderr, "fuzz target %s: %s\n", target, what);
    std::fflush(stderr);
    std::abort();
}

// Bytes without a copy; the input outlives every use inside one call.
inline QByteArray bytesOf(const uint8_t* data, size_t size) {
    return QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
}

// Whatever a reader accepts must survive being written and read again unchanged, or saving a
// file that loaded would change it. A value the writer refuses is left alone.
template <class T, class Decode>
void checkRewrite(const char* target, const T& value, Decode decode) {
    const auto bytes = value.encode();
    if (!bytes) return;
    const auto again = decode(*bytes);
    if (!again) fail(target, "the written form does not read back");
    if (!(*again == value)) fail(target, "the written form reads back different");
}

}  // namespace quillory::fuzz

#define QUILLORY_FUZZ_CHECK(target, condition) \
    do { \
        if (!(condition)) ::quillory::fuzz::fail(target, "check failed: " #condition); \
    } while (false)

#ifdef QUILLORY_LIBFUZZER
#define QUILLORY_FUZZ_TARGET(name) \
    static void quillory_fuzz_##name(const QByteArray& data); \
    extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { \
        quillory_fuzz_##name(::quillory::fuzz::bytesOf(data, size)); \
        return 0; \
    } \
    static void quillory_fuzz_##name(const QByteArray& data)
#else
#define QUILLORY_FUZZ_TARGET(name) \
    static void quillory_fuzz_##name(const QByteArray& data); \
    [[maybe_unused]] static const bool quillory_fuzz_registered_##name = \
        ::quillory::fuzz::registerTarget(#name, &quillory_fuzz_##name); \
    static void quillory_fuzz_##name(const QByteArray& data)
#endif
