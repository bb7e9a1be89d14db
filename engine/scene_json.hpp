#pragma once
// A read-only JSON document for scene and template files, parsed in one pass over the file's
// bytes into a few flat arrays: no allocation per value, strings without escapes left in the
// text, and each object's members in key order, as the scene loader walks them.
//
// It takes exactly the texts the loader's strict reader takes (and nesting up to 64 levels,
// no key twice in one object) and refuses the rest without a word: the loader then asks the
// strict reader, which is slow but says what is wrong and where.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace engine::scenejson {

// Deeper nesting is refused; the loader's strict reader gives the same limit its message.
constexpr std::size_t kMaxDepth = 64;

class Document;

class Value {
public:
    enum class Type : std::uint8_t { Null, Boolean, Integer, Unsigned, Float, String, Array, Object };

    Value() = default;
    bool valid() const { return doc_ != nullptr; }
    Type type() const;
    bool isNull() const { return type() == Type::Null; }
    bool isBoolean() const { return type() == Type::Boolean; }
    bool isNumber() const { return type() == Type::Integer || type() == Type::Unsigned || type() == Type::Float; }
    bool isString() const { return type() == Type::String; }
    bool isArray() const { return type() == Type::Array; }
    bool isObject() const { return type() == Type::Object; }

    bool boolean() const;
    double number() const;  // any number, as a double
    std::string_view string() const;

    // Elements of an array, or members of an object.
    std::size_t size() const;
    Value operator[](std::size_t i) const;      // an array's element
    std::string_view key(std::size_t i) const;  // an object's member, in key order
    Value member(std::size_t i) const;
    Value find(std::string_view key) const;  // invalid when the object has no such key

    // The same value as the strict reader would have built it.
    nlohmann::json toJson() const;
    // "null", "boolean", "number", "string", "array" or "object".
    const char* typeName() const;

private:
    friend class Document;
    Value(const Document* doc, std::uint32_t node) : doc_(doc), node_(node) {}
    const Document* doc_ = nullptr;
    std::uint32_t node_ = 0;
};

class Document {
public:
    // False when the text is not one the strict reader takes, or nests deeper than kMaxDepth,
    // or gives a key twice in one object, or holds a number beyond a double.
    bool parse(std::string text);
    Value root() const { return Value(this, 0); }
    // The text last given to parse, kept for a refused one's message.
    const std::string& text() const { return text_; }

private:
    friend class Value;
    friend class Parser;
    struct Node {
        Value::Type type = Value::Type::Null;
        std::uint32_t count = 0;     // elements or members
        std::uint32_t first = 0;     // first of them in elems_ or members_
        std::uint32_t length = 0;    // of a string
        const char* text = nullptr;  // of a string
        union {
            bool b;
            std::int64_t i;
            std::uint64_t u;
            double d;
        } num{};
    };
    struct Member {
        std::string_view key;
        std::uint32_t value;
    };

    std::string text_;
    std::vector<Node> nodes_;
    std::vector<std::uint32_t> elems_;
    std::vector<Member> members_;
    // Strings that held escapes, unescaped; a deque never moves what it holds.
    std::deque<std::string> unescaped_;
};

// Read once per value by the loader: kept inline.
inline Value::Type Value::type() const { return doc_->nodes_[node_].type; }
inline bool Value::boolean() const { return doc_->nodes_[node_].num.b; }
inline std::string_view Value::string() const {
    const auto& n = doc_->nodes_[node_];
    return {n.text, n.length};
}
inline std::size_t Value::size() const {
    const auto& n = doc_->nodes_[node_];
    return n.type == Type::Array || n.type == Type::Object ? n.count : 0;
}
inline Value Value::operator[](std::size_t i) const { return Value(doc_, doc_->elems_[doc_->nodes_[node_].first + i]); }
inline std::string_view Value::key(std::size_t i) const { return doc_->members_[doc_->nodes_[node_].first + i].key; }
inline Value Value::member(std::size_t i) const {
    return Value(doc_, doc_->members_[doc_->nodes_[node_].first + i].value);
}

}  // namespace engine::scenejson
