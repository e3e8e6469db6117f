/*
 * Splits a file into a plain prefix and the zstd stream after it, and decompresses that stream in
 * memory. ReadFile loads the whole file in blocks and passes it to Decompress, which does the
 * rest. Failures are reported in the Result instead of thrown, and data decoded before a failure
 * stays in it, so a caller can use the start of a damaged file.
 */
#include "runtime/CompressedData.h"

#include <zstd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <system_error>

namespace zq {

namespace {
struct StreamFree {
    void operator()(ZSTD_DCtx* d) const { ZSTD_freeDCtx(d); }
};
struct FileClose {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
}  // namespace

CompressedData::Result CompressedData::ReadFile(const std::filesystem::path& path, std::size_t prefixSize, std::size_t maxBytes) {
    Result result;
    std::error_code ec;
    // Opening a directory for reading can succeed on Linux and fail only at the first read, so it
    // is caught here. A missing path gives false and is reported by fopen below.
    if (std::filesystem::is_directory(path, ec)) {
        result.unreadable = true;
        result.error = "it is a directory";
        return result;
    }
    std::unique_ptr<std::FILE, FileClose> file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        result.unreadable = true;
        result.error = std::strerror(errno);
        return result;
    }
    std::vector<std::uint8_t> bytes;
    std::vector<std::uint8_t> block(64 * 1024);
    for (;;) {
        const std::size_t n = std::fread(block.data(), 1, block.size(), file.get());
        if (n == 0) break;
        // Tested before the block is added, so the buffer never holds more than maxBytes. The
        // prefix counts too: with a limit of 100000, blocks of 65536 and 34464 bytes just fit.
        if (bytes.size() + n > maxBytes) {
            result.unreadable = true;
            result.error = "the file is larger than " + std::to_string(maxBytes) + " bytes";
            return result;
        }
        bytes.insert(bytes.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(n));
    }
    // fread returns 0 at the end of the file and on an error alike; only ferror tells them apart.
    if (std::ferror(file.get())) {
        result.unreadable = true;
        result.error = std::string("read failed: ") + std::strerror(errno);
        return result;
    }
    return Decompress(bytes, prefixSize, maxBytes);
}

CompressedData::Result CompressedData::Decompress(std::span<const std::uint8_t> file, std::size_t prefixSize,
                                                  std::size_t maxBytes) {
    Result result;
    // A short file still hands over what it has: 5 bytes with a prefixSize of 8 give a 5-byte
    // prefix and an error.
    if (file.size() < prefixSize) {
        result.prefix.assign(file.begin(), file.end());
        result.error = file.empty() ? "the file is empty" : "the file ends before its header";
        return result;
    }
    result.prefix.assign(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(prefixSize));
    const auto rest = file.subspan(prefixSize);
    if (rest.empty()) {
        result.error = "the file ends before its header";
        return result;
    }
    std::unique_ptr<ZSTD_DCtx, StreamFree> stream(ZSTD_createDCtx());
    if (!stream) {
        result.error = "cannot start decompressing";
        return result;
    }
    std::vector<std::uint8_t> out(ZSTD_DStreamOutSize());
    ZSTD_inBuffer input{rest.data(), rest.size(), 0};
    // The decoder returns 0 once a frame is complete and written out, and otherwise a nonzero
    // guess at the input it wants next. The last value therefore tells after the loop whether the
    // stream was cut short.
    std::size_t hint = 1;
    while (input.pos < input.size) {
        ZSTD_outBuffer output{out.data(), out.size(), 0};
        hint = ZSTD_decompressStream(stream.get(), &output, &input);
        if (ZSTD_isError(hint)) {
            result.error = std::string("damaged compressed data: ") + ZSTD_getErrorName(hint);
            return result;
        }
        if (result.data.size() + output.pos > maxBytes) {
            result.error = "more than " + std::to_string(maxBytes) + " bytes of data";
            return result;
        }
        result.data.insert(result.data.end(), out.data(), out.data() + output.pos);
    }
    // Whatever the decoder still holds for a stream cut short comes out now.
    for (;;) {
        ZSTD_outBuffer output{out.data(), out.size(), 0};
        ZSTD_inBuffer none{nullptr, 0, 0};
        const std::size_t more = ZSTD_decompressStream(stream.get(), &output, &none);
        // No output means the decoder is drained. Leaving before `hint` is updated matters: after
        // a complete frame this call already asks for the next frame's header, and that nonzero
        // value would make a whole file look cut short.
        if (ZSTD_isError(more) || output.pos == 0) break;
        if (result.data.size() + output.pos > maxBytes) break;
        result.data.insert(result.data.end(), out.data(), out.data() + output.pos);
        hint = more;
    }
    if (hint != 0) result.error = "the file ends inside the compressed stream";
    return result;
}

}  // namespace zq
