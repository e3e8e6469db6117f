/*
 * Compresses bytes into one zstd stream behind a plain prefix. Write, Flush and Close all go
 * through Pump, which differs only in the directive it gives zstd, and moves the output to the
 * file through one reused buffer. The file pointer doubles as the state: it is null after Close or
 * a failure, and Pump then refuses further work.
 */
#include "runtime/CompressedFileWriter.h"

#include <fcntl.h>
#include <unistd.h>
#include <zstd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace zq {

struct CompressedFileWriter::Impl {
    struct StreamFree {
        void operator()(ZSTD_CCtx* c) const { ZSTD_freeCCtx(c); }
    };
    struct FileClose {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    std::unique_ptr<ZSTD_CCtx, StreamFree> stream;
    std::unique_ptr<std::FILE, FileClose> file;
    std::vector<std::uint8_t> out;
};

CompressedFileWriter::CompressedFileWriter(const std::filesystem::path& path, std::span<const std::uint8_t> prefix, int level)
    : impl_(std::make_unique<Impl>()) {
    // open rather than fopen, because it takes the mode, which applies only when the file is
    // created. O_CLOEXEC keeps the descriptor out of programs this process starts.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) throw std::runtime_error("cannot create " + path.string() + ": " + std::strerror(errno));
    impl_->file.reset(::fdopen(fd, "wb"));
    // Until fdopen succeeds nothing owns the descriptor, so it is closed by hand here.
    if (!impl_->file) {
        ::close(fd);
        throw std::runtime_error("cannot open " + path.string() + ": " + std::strerror(errno));
    }
    impl_->stream.reset(ZSTD_createCCtx());
    if (!impl_->stream) throw std::runtime_error("cannot start compressing " + path.string());
    ZSTD_CCtx_setParameter(impl_->stream.get(), ZSTD_c_compressionLevel, level);
    // Adds a checksum to the end of the frame, which lets the decoder notice altered content.
    ZSTD_CCtx_setParameter(impl_->stream.get(), ZSTD_c_checksumFlag, 1);
    impl_->out.resize(ZSTD_CStreamOutSize());
    if (!prefix.empty() && std::fwrite(prefix.data(), 1, prefix.size(), impl_->file.get()) != prefix.size())
        throw std::runtime_error("cannot write " + path.string() + ": " + std::strerror(errno));
    written_ = prefix.size();
}

CompressedFileWriter::~CompressedFileWriter() { Close(); }

bool CompressedFileWriter::IsOpen() const { return impl_->file != nullptr; }

// Keeps the first reason, since later ones would only be consequences. The file is closed without
// ending the frame, so a reader finds a stream that was cut short.
void CompressedFileWriter::Fail(const std::string& why) {
    if (error_.empty()) error_ = why;
    impl_->file.reset();
}

bool CompressedFileWriter::Pump(int mode, std::span<const std::uint8_t> bytes) {
    if (!impl_->file) return false;
    ZSTD_inBuffer in{bytes.data(), bytes.size(), 0};
    const auto directive = static_cast<ZSTD_EndDirective>(mode);
    for (;;) {
        ZSTD_outBuffer out{impl_->out.data(), impl_->out.size(), 0};
        const std::size_t left = ZSTD_compressStream2(impl_->stream.get(), &out, &in, directive);
        if (ZSTD_isError(left)) {
            Fail(std::string("compression failed: ") + ZSTD_getErrorName(left));
            return false;
        }
        if (out.pos > 0) {
            if (std::fwrite(impl_->out.data(), 1, out.pos, impl_->file.get()) != out.pos) {
                Fail(std::string("write failed: ") + std::strerror(errno));
                return false;
            }
            written_ += out.pos;
        }
        // When continuing, it is enough that zstd took all the input; it may hold the output back
        // for later. Flushing and ending go on until `left` is 0, as one output buffer may not
        // hold everything pending.
        const bool done = directive == ZSTD_e_continue ? in.pos == in.size : left == 0;
        if (done) return true;
    }
}

bool CompressedFileWriter::Write(std::span<const std::uint8_t> bytes) { return Pump(ZSTD_e_continue, bytes); }

bool CompressedFileWriter::Flush() {
    if (!Pump(ZSTD_e_flush, {})) return false;
    // Pump leaves the bytes in stdio's buffer; fflush passes them on to the operating system.
    if (std::fflush(impl_->file.get()) != 0) {
        Fail(std::string("write failed: ") + std::strerror(errno));
        return false;
    }
    return true;
}

bool CompressedFileWriter::Close() {
    if (!impl_->file) return error_.empty();
    const bool ended = Pump(ZSTD_e_end, {});
    // A failed Pump has already closed the file through Fail, and fclose must not be given the
    // null pointer left behind.
    if (!impl_->file) return false;
    // release gives up ownership first, so the deleter cannot close the file a second time. fclose
    // also writes out what stdio still buffers, so its result counts.
    const bool closed = std::fclose(impl_->file.release()) == 0;
    if (!closed && error_.empty()) error_ = std::string("close failed: ") + std::strerror(errno);
    return ended && closed;
}

}  // namespace zq
