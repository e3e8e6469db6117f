#pragma once
// A file written as one zstd stream. Write only buffers and compresses; Flush pushes everything
// written so far to the operating system, so a crash after it loses nothing already flushed.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>

namespace zq {

class CompressedFileWriter {
public:
    // Creates (or truncates) `path` with mode 0600 and writes `prefix` uncompressed before the
    // stream; throws std::runtime_error with the path and the reason when that fails.
    CompressedFileWriter(const std::filesystem::path& path, std::span<const std::uint8_t> prefix, int level = 3);
    ~CompressedFileWriter();
    CompressedFileWriter(const CompressedFileWriter&) = delete;
    CompressedFileWriter& operator=(const CompressedFileWriter&) = delete;

    // False once a write failed (disk full, ...); the reason is in ErrorText and later calls do nothing.
    bool Write(std::span<const std::uint8_t> bytes);
    bool Flush();
    // Ends the stream and closes the file; the destructor does it when not called.
    bool Close();

    bool IsOpen() const;
    const std::string& ErrorText() const { return error_; }
    // Compressed bytes handed to the file so far (prefix included).
    std::uint64_t BytesWritten() const { return written_; }

private:
    struct Impl;
    bool Pump(int mode, std::span<const std::uint8_t> bytes);
    void Fail(const std::string& why);

    std::unique_ptr<Impl> impl_;
    std::string error_;
    std::uint64_t written_ = 0;
};

}  // namespace zq
