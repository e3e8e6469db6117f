#pragma once
// Writes one JSON line per decoded server message, right after it was applied, so that runs
// of different versions can be compared line by line.
#include <cstdio>
#include <memory>
#include <string>

namespace zq {

class Engine;
class MessageProcessor;
class Texture;

class TraceWriter {
public:
    // Throws std::runtime_error when the file cannot be created.
    TraceWriter(const std::string& path, bool withPortions);
    ~TraceWriter();
    TraceWriter(const TraceWriter&) = delete;
    TraceWriter& operator=(const TraceWriter&) = delete;

    void Write(const Engine& engine, const MessageProcessor& processor, const Texture* miniMap, int type, bool complete);
    // The line Write would produce.
    static std::string Line(const Engine& engine, const MessageProcessor& processor, const Texture* miniMap, int type,
                            bool complete, bool withPortions);

private:
    struct Closer {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    std::unique_ptr<std::FILE, Closer> file_;
    bool withPortions_;
};

}  // namespace zq
