/*
 * Parses JSON text into an immutable tree of Nodes and hands out light views into it. Parse feeds
 * nlohmann's SAX events to a Builder, which assembles the tree bottom-up, and the resulting root
 * view shares ownership of that Builder. Views made by lookups and iteration copy the same owner
 * and point at a Node inside the tree, so a view of one member keeps the whole document in memory.
 * Lookups fall back to a null view, while the typed readers check the kind first and throw
 * JsonError.
 */
#include "runtime/Json.h"

#include <limits>
#include <vector>

#include <nlohmann/json.hpp>

namespace zq {

namespace {

// The document model: built once by the SAX reader below, never changed afterwards, so views may
// point into it. Object members keep document order; lookups scan (objects bound by name are
// small; the big maps are only ever iterated).
struct Node {
    // Integers keep the two forms the parser reports: 5 arrives as UInt, -5 as Int. Code that
    // accepts integers has to handle both, while 5.0 is a Float and does not count as one.
    enum class Kind : std::uint8_t { Null, Bool, Int, UInt, Float, String, Array, Object };
    Kind kind = Kind::Null;
    bool b = false;
    std::int64_t i = 0;
    std::uint64_t u = 0;
    double d = 0;
    std::string s;
    std::vector<Node> items;        // array elements or object values
    std::vector<std::string> keys;  // object keys, parallel to items
};

// Json holds its node as const void* so that its header needs no Node type; this is the one place
// that casts it back. The pointer must not be null.
const Node& N(const void* p) { return *static_cast<const Node*>(p); }

const char* KindName(Node::Kind k) {
    switch (k) {
        case Node::Kind::Null: return "null";
        case Node::Kind::Bool: return "boolean";
        case Node::Kind::Int:
        case Node::Kind::UInt:
        case Node::Kind::Float: return "number";
        case Node::Kind::String: return "string";
        case Node::Kind::Array: return "array";
        case Node::Kind::Object: return "object";
    }
    return "?";
}

// Builds Nodes from nlohmann's SAX events. Open containers live on a stack by value and move
// into their parent when they close, so no pointer into a growing vector is ever held.
class Builder : public nlohmann::json::json_sax_t {
public:
    Node root;
    std::string error;

    bool null() override { return Value(Node{}); }
    bool boolean(bool v) override {
        Node n;
        n.kind = Node::Kind::Bool;
        n.b = v;
        return Value(std::move(n));
    }
    bool number_integer(number_integer_t v) override {
        Node n;
        n.kind = Node::Kind::Int;
        n.i = v;
        return Value(std::move(n));
    }
    bool number_unsigned(number_unsigned_t v) override {
        Node n;
        n.kind = Node::Kind::UInt;
        n.u = v;
        return Value(std::move(n));
    }
    bool number_float(number_float_t v, const string_t&) override {
        Node n;
        n.kind = Node::Kind::Float;
        n.d = v;
        return Value(std::move(n));
    }
    bool string(string_t& v) override {
        Node n;
        n.kind = Node::Kind::String;
        n.s = std::move(v);
        return Value(std::move(n));
    }
    bool binary(binary_t&) override { return Fail("binary values are not JSON"); }
    bool start_object(std::size_t) override { return Open(Node::Kind::Object); }
    bool key(string_t& k) override {
        // The key waits here until its value is complete. A scalar takes it at once in Value,
        // while a container carries it in its Frame until Close.
        pendingKey_ = std::move(k);
        return true;
    }
    bool end_object() override { return Close(); }
    bool start_array(std::size_t) override { return Open(Node::Kind::Array); }
    bool end_array() override { return Close(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& ex) override {
        return Fail(ex.what());
    }

private:
    struct Frame {
        Node node;
        std::string key;  // the key this container goes under in its parent object
    };

    bool Fail(std::string why) {
        // The first reason is kept. Returning false from a SAX callback makes the parser stop, and
        // Parse then reports this text.
        if (error.empty()) error = std::move(why);
        return false;
    }
    // Attaches a finished value to the innermost open container, or makes it the root when none is
    // open. Under an object, the key and the value are pushed together, which keeps keys and items
    // the same length. Duplicate keys are both stored.
    bool Value(Node n) {
        if (stack_.empty()) {
            root = std::move(n);
            return true;
        }
        Node& parent = stack_.back().node;
        if (parent.kind == Node::Kind::Object) parent.keys.push_back(std::move(pendingKey_));
        parent.items.push_back(std::move(n));
        return true;
    }
    bool Open(Node::Kind kind) {
        // The stack size is the number of containers already open, so 64 nested levels pass and
        // the 65th is refused. This also bounds the recursion in DumpTo and in the destruction of
        // nested Nodes.
        if (static_cast<int>(stack_.size()) >= Json::MAX_DEPTH)
            return Fail("JSON nested deeper than " + std::to_string(Json::MAX_DEPTH));
        Frame f;
        f.node.kind = kind;
        f.key = std::move(pendingKey_);
        stack_.push_back(std::move(f));
        return true;
    }
    bool Close() {
        // The frame must leave the stack before Value runs, so that Value sees the parent on top.
        // Its key is put back first, because keys inside the container have overwritten
        // pendingKey_. For {"a":{"b":1}}, closing the inner object restores "a" and files it under
        // that key.
        Frame f = std::move(stack_.back());
        stack_.pop_back();
        pendingKey_ = std::move(f.key);
        return Value(std::move(f.node));
    }

    std::vector<Frame> stack_;
    std::string pendingKey_;
};

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Folds A to Z and leaves other bytes alone, so non-ASCII letters must match byte for byte
        // and the result does not depend on the locale.
        auto lo = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lo(a[i]) != lo(b[i])) return false;
    }
    return true;
}

[[noreturn]] void TypeError(const char* wanted, const Json& got) {
    throw JsonError(std::string("expected ") + wanted + ", got " + got.TypeName());
}

void DumpTo(const Node& n, std::string& out) {
    using K = Node::Kind;
    auto quote = [&](const std::string& s) { out += Json::Quote(s); };
    switch (n.kind) {
        case K::Null: out += "null"; break;
        case K::Bool: out += n.b ? "true" : "false"; break;
        case K::Int: out += std::to_string(n.i); break;
        case K::UInt: out += std::to_string(n.u); break;
        // nlohmann's writer gives digits that read back as the same double and keeps 1.0 as "1.0",
        // so it parses as a Float again; std::to_string would fix six decimals.
        case K::Float: out += nlohmann::json(n.d).dump(); break;
        case K::String: quote(n.s); break;
        case K::Array:
            out += '[';
            for (std::size_t i = 0; i < n.items.size(); ++i) {
                if (i) out += ',';
                DumpTo(n.items[i], out);
            }
            out += ']';
            break;
        case K::Object:
            out += '{';
            for (std::size_t i = 0; i < n.items.size(); ++i) {
                if (i) out += ',';
                quote(n.keys[i]);
                out += ':';
                DumpTo(n.items[i], out);
            }
            out += '}';
            break;
    }
}

}  // namespace

Json::Json() = default;

Json Json::Parse(std::string_view text) {
    // Shared from the start because the tree lives inside the Builder, which must survive as long
    // as a view does.
    auto builder = std::make_shared<Builder>();
    bool ok = false;
    try {
        ok = nlohmann::json::sax_parse(text.begin(), text.end(), builder.get());
    } catch (const std::exception& e) {
        throw JsonError(e.what());
    }
    if (!ok) throw JsonError(builder->error.empty() ? "malformed JSON" : builder->error);
    // The aliasing constructor points at the root member but counts references on the Builder, so
    // the tree is neither copied nor moved and Node addresses stay fixed.
    std::shared_ptr<const Node> root(builder, &builder->root);
    // A document that is just null becomes a view with no node. Nulls inside containers keep their
    // Node, so IsNull has to test for both.
    const void* node = root->kind == Node::Kind::Null ? nullptr : root.get();
    return Json(std::shared_ptr<const void>(root, root.get()), node);
}

bool Json::IsNull() const { return node_ == nullptr || N(node_).kind == Node::Kind::Null; }
bool Json::IsObject() const { return node_ && N(node_).kind == Node::Kind::Object; }
bool Json::IsArray() const { return node_ && N(node_).kind == Node::Kind::Array; }
bool Json::IsString() const { return node_ && N(node_).kind == Node::Kind::String; }
bool Json::IsBool() const { return node_ && N(node_).kind == Node::Kind::Bool; }
bool Json::IsNumber() const {
    return node_ && (N(node_).kind == Node::Kind::Int || N(node_).kind == Node::Kind::UInt ||
                     N(node_).kind == Node::Kind::Float);
}
bool Json::IsInteger() const { return node_ && (N(node_).kind == Node::Kind::Int || N(node_).kind == Node::Kind::UInt); }

std::string Json::TypeName() const { return node_ ? KindName(N(node_).kind) : "null"; }

// With duplicate keys the first in document order wins.
Json Json::GetExact(std::string_view key) const {
    if (!IsObject()) return {};
    const Node& d = N(node_);
    for (std::size_t i = 0; i < d.keys.size(); ++i)
        if (d.keys[i] == key) return Json(root_, &d.items[i]);
    return {};
}

Json Json::Get(std::string_view key) const {
    if (!IsObject()) return {};
    Json exact = GetExact(key);
    // Tests for the node and not IsNull, so an exact key whose value is null still beats a match
    // that differs in case: on {"a":1,"A":null}, "A" gives null, not 1.
    if (exact.node_) return exact;
    const Node& d = N(node_);
    for (std::size_t i = 0; i < d.keys.size(); ++i)
        if (EqualsIgnoreCase(d.keys[i], key)) return Json(root_, &d.items[i]);
    return {};
}

std::size_t Json::Size() const {
    if (IsArray() || IsObject()) return N(node_).items.size();
    return 0;
}

Json Json::At(std::size_t index) const {
    if (!IsArray() || index >= N(node_).items.size()) return {};
    return Json(root_, &N(node_).items[index]);
}

// Duplicate keys are visited one by one, unlike in lookups. The view passed to f is a temporary,
// but a copy of it may be kept, since it shares ownership of the document.
void Json::ForEachMember(const std::function<void(const std::string&, const Json&)>& f) const {
    if (!IsObject()) return;
    const Node& d = N(node_);
    for (std::size_t i = 0; i < d.items.size(); ++i) f(d.keys[i], Json(root_, &d.items[i]));
}

void Json::ForEachElement(const std::function<void(const Json&)>& f) const {
    if (!IsArray()) return;
    for (const auto& v : N(node_).items) f(Json(root_, &v));
}

std::int64_t Json::AsInt64() const {
    if (!IsInteger()) TypeError("integer", *this);
    const Node& d = N(node_);
    if (d.kind == Node::Kind::UInt) {
        // Checked before the cast, which would turn 9223372036854775808 into a negative number.
        if (d.u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            throw JsonError("integer out of range: " + std::to_string(d.u));
        return static_cast<std::int64_t>(d.u);
    }
    return d.i;
}

std::int32_t Json::AsInt32() const {
    // Reading through 64 bits leaves the sign and kind handling in one place, with just the
    // narrower range to check here: 2147483648 throws.
    std::int64_t v = AsInt64();
    if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max())
        throw JsonError("integer out of 32-bit range: " + std::to_string(v));
    return static_cast<std::int32_t>(v);
}

// Accepts the three number kinds. Integers beyond 2^53 in size may be rounded to the nearest
// double.
double Json::AsDouble() const {
    if (!IsNumber()) TypeError("number", *this);
    const Node& d = N(node_);
    switch (d.kind) {
        case Node::Kind::Int: return static_cast<double>(d.i);
        case Node::Kind::UInt: return static_cast<double>(d.u);
        default: return d.d;
    }
}

float Json::AsFloat() const { return static_cast<float>(AsDouble()); }

bool Json::AsBool() const {
    if (!IsBool()) TypeError("boolean", *this);
    return N(node_).b;
}

std::string Json::AsString() const {
    if (!IsString()) TypeError("string", *this);
    return N(node_).s;
}

std::string Json::Dump() const {
    if (!node_) return "null";
    std::string out;
    DumpTo(N(node_), out);
    return out;
}

std::string Json::Quote(std::string_view text) {
    // No indent, and non-ASCII text is left unescaped. The replace handler puts U+FFFD in place of
    // invalid UTF-8, where the default would throw.
    return nlohmann::json(std::string(text)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace zq
