#pragma once
// Reads a file holding a prefix and then a zstd stream, as CompressedFileWriter writes it.
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace zq {

class CompressedData {
public:
    struct Result {
        std::vector<std::uint8_t> prefix;
        // What could be decompressed: all of it, or everything before the damage.
        std::vector<std::uint8_t> data;
        // Empty when the whole stream was read; else why it stopped ("the file ends inside the
        // compressed stream", "damaged compressed data: ...", "more than N bytes").
        std::string error;
        // The file could not be read at all (missing, a directory, unreadable); `error` says why.
        bool unreadable = false;
    };

    // Reads `prefixSize` bytes as they are, then decompresses the rest, stopping at `maxBytes`
    // of output (and of file) so that no file can make it allocate without bound.
    static Result ReadFile(const std::filesystem::path& path, std::size_t prefixSize, std::size_t maxBytes);
    // The same for a file's bytes in memory.
    static Result Decompress(std::span<const std::uint8_t> file, std::size_t prefixSize, std::size_t maxBytes);
};

}  // namespace zq
