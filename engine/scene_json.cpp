/*
 * Turns JSON text into flat arrays in one recursive pass and reads values back out of them.
 * Document::parse keeps the text, clears the last results and runs a Parser, which appends one
 * node per value. Arrays and objects point at ranges in two further arrays, filled when the
 * container closes. Strings without escapes stay views into the kept text, so a Value, a document
 * pointer with a node index, is usable only until its Document goes away or parses again. A syntax
 * error ends in a bare false, without position or message.
 */
#include "engine/scene_json.hpp"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace engine::scenejson {

// Recursive descent over the text with p_ as the one cursor. A method that returns true leaves p_
// just behind what it read; after a false the cursor and the stacks are left as they are, so a
// Parser serves for one run.
class Parser {
public:
    Parser(Document& d) : d_(d), p_(d.text_.data()), end_(d.text_.data() + d.text_.size()) {}

    bool document() {
        // A byte order mark is skipped, as the strict reader skips it.
        if (end_ - p_ >= 3 && p_[0] == '\xEF' && p_[1] == '\xBB' && p_[2] == '\xBF') p_ += 3;
        // The index is not needed afterwards: a container takes its node before its children do,
        // so the root is node 0.
        std::uint32_t root;
        if (!value(root, 0)) return false;
        space();
        // Anything but white space behind the root value is refused, so "{} x" fails here.
        return p_ == end_;
    }

private:
    using Type = Value::Type;

    void space() {
        while (p_ != end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
    }

    // Hands out an index, not a reference, because nodes_ may move its elements when it grows.
    std::uint32_t node(Type t) {
        d_.nodes_.emplace_back();
        d_.nodes_.back().type = t;
        return static_cast<std::uint32_t>(d_.nodes_.size() - 1);
    }

    // Checks the remaining length first, so a text ending in "tru" is not read past its end.
    // Letters behind the word are left for the caller, which finds no comma, bracket or end there
    // and refuses them.
    bool literal(std::string_view word) {
        if (static_cast<std::size_t>(end_ - p_) < word.size() || std::string_view(p_, word.size()) != word)
            return false;
        p_ += word.size();
        return true;
    }

    // depth is the number of containers around this value, 0 for the root. Only arrays and objects
    // test it, so a plain value may sit inside the deepest container allowed.
    bool value(std::uint32_t& out, std::size_t depth) {
        space();
        if (p_ == end_) return false;
        switch (*p_) {
            case '{':
                return object(out, depth);
            case '[':
                return array(out, depth);
            case '"': {
                std::string_view s;
                if (!string(s)) return false;
                out = node(Type::String);
                // Points into the text or, for a string with escapes, into unescaped_; the
                // characters are not terminated, so the length has to go with them.
                d_.nodes_[out].text = s.data();
                d_.nodes_[out].length = static_cast<std::uint32_t>(s.size());
                return true;
            }
            case 't':
            case 'f': {
                bool v = *p_ == 't';
                if (!literal(v ? "true" : "false")) return false;
                out = node(Type::Boolean);
                d_.nodes_[out].num.b = v;
                return true;
            }
            case 'n':
                if (!literal("null")) return false;
                out = node(Type::Null);
                return true;
            default:
                // Any other character ends up here too, such as the ']' after a trailing comma,
                // and is refused because no number starts with it.
                return number(out);
        }
    }

    bool array(std::uint32_t& out, std::size_t depth) {
        if (depth >= kMaxDepth) return false;
        ++p_;
        out = node(Type::Array);
        // Outer arrays still being read have their elements below base; this array owns only what
        // lies above it.
        std::size_t base = elemStack_.size();
        space();
        if (p_ != end_ && *p_ == ']') {
            ++p_;
        } else {
            for (;;) {
                std::uint32_t v;
                if (!value(v, depth + 1)) return false;
                elemStack_.push_back(v);
                space();
                if (p_ == end_) return false;
                if (*p_ == ',') {
                    ++p_;
                    continue;
                }
                if (*p_ != ']') return false;
                ++p_;
                break;
            }
        }
        // Looked up only now, since parsing the children may have moved the nodes.
        auto& n = d_.nodes_[out];
        n.first = static_cast<std::uint32_t>(d_.elems_.size());
        n.count = static_cast<std::uint32_t>(elemStack_.size() - base);
        // Copying at the close keeps one array's elements side by side even when arrays nest. For
        // [1,[2,3]] the inner array closes first and puts nodes 3 and 4 at elems_ 0 and 1; the
        // outer one then adds nodes 1 and 2, with first = 2 and count = 2.
        d_.elems_.insert(d_.elems_.end(), elemStack_.begin() + static_cast<std::ptrdiff_t>(base), elemStack_.end());
        elemStack_.resize(base);
        return true;
    }

    bool object(std::uint32_t& out, std::size_t depth) {
        if (depth >= kMaxDepth) return false;
        ++p_;
        out = node(Type::Object);
        std::size_t base = memberStack_.size();
        space();
        if (p_ != end_ && *p_ == '}') {
            ++p_;
        } else {
            for (;;) {
                space();
                if (p_ == end_ || *p_ != '"') return false;
                std::string_view key;
                if (!string(key)) return false;
                space();
                if (p_ == end_ || *p_ != ':') return false;
                ++p_;
                std::uint32_t v;
                if (!value(v, depth + 1)) return false;
                memberStack_.push_back({key, v});
                space();
                if (p_ == end_) return false;
                if (*p_ == ',') {
                    ++p_;
                    continue;
                }
                if (*p_ != '}') return false;
                ++p_;
                break;
            }
        }
        auto begin = memberStack_.begin() + static_cast<std::ptrdiff_t>(base);
        // Key order, as the loader walks an object; equal neighbours are a key given twice.
        std::sort(begin, memberStack_.end(), [](const auto& a, const auto& b) { return a.key < b.key; });
        // (An empty object's range may sit on an empty stack: no stepping past its end.)
        if (std::adjacent_find(begin, memberStack_.end(),
                               [](const auto& a, const auto& b) { return a.key == b.key; }) != memberStack_.end())
            return false;
        auto& n = d_.nodes_[out];
        n.first = static_cast<std::uint32_t>(d_.members_.size());
        n.count = static_cast<std::uint32_t>(memberStack_.size() - base);
        d_.members_.insert(d_.members_.end(), begin, memberStack_.end());
        memberStack_.resize(base);
        return true;
    }

    static int hex(char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    }

    // Reads four hex digits without moving p_; the caller steps over them. "00e9" gives 14 * 16 +
    // 9 = 233.
    bool codeUnit(const char* at, unsigned& out) const {
        if (end_ - at < 4) return false;
        out = 0;
        for (int k = 0; k < 4; ++k) {
            int h = hex(at[k]);
            if (h < 0) return false;
            out = out * 16 + static_cast<unsigned>(h);
        }
        return true;
    }

    // The length of the UTF-8 sequence at p_, 0 when it is not well formed (overlong forms,
    // surrogates and code points beyond U+10FFFF included).
    std::size_t utf8() const {
        auto b = [&](std::ptrdiff_t k) { return static_cast<unsigned char>(p_[k]); };
        auto cont = [&](std::ptrdiff_t k, unsigned lo, unsigned hi) {
            return end_ - p_ > k && b(k) >= lo && b(k) <= hi;
        };
        // Expects p_ before the end. The first byte fixes the length and the range of the second
        // byte: after E0 it starts at A0 to shut out overlong forms, after ED it stops at 9F, just
        // before the surrogates, and after F4 at 8F, which ends at U+10FFFF.
        unsigned c = b(0);
        if (c >= 0xC2 && c <= 0xDF) return cont(1, 0x80, 0xBF) ? 2 : 0;
        if (c == 0xE0) return cont(1, 0xA0, 0xBF) && cont(2, 0x80, 0xBF) ? 3 : 0;
        if ((c >= 0xE1 && c <= 0xEC) || c == 0xEE || c == 0xEF)
            return cont(1, 0x80, 0xBF) && cont(2, 0x80, 0xBF) ? 3 : 0;
        if (c == 0xED) return cont(1, 0x80, 0x9F) && cont(2, 0x80, 0xBF) ? 3 : 0;
        if (c == 0xF0) return cont(1, 0x90, 0xBF) && cont(2, 0x80, 0xBF) && cont(3, 0x80, 0xBF) ? 4 : 0;
        if (c >= 0xF1 && c <= 0xF3) return cont(1, 0x80, 0xBF) && cont(2, 0x80, 0xBF) && cont(3, 0x80, 0xBF) ? 4 : 0;
        if (c == 0xF4) return cont(1, 0x80, 0x8F) && cont(2, 0x80, 0xBF) && cont(3, 0x80, 0xBF) ? 4 : 0;
        return 0;
    }

    // Writes cp as UTF-8, six bits to each byte after the first: U+00E9 becomes C3 A9. The caller
    // has already refused lone surrogates and joined pairs.
    static void append(std::string& s, unsigned cp) {
        if (cp < 0x80) {
            s += static_cast<char>(cp);
        } else if (cp < 0x800) {
            s += static_cast<char>(0xC0 | (cp >> 6));
            s += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            s += static_cast<char>(0xE0 | (cp >> 12));
            s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            s += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            s += static_cast<char>(0xF0 | (cp >> 18));
            s += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            s += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }

    // At the opening quote. A string without escapes stays in the text.
    bool string(std::string_view& out) {
        const char* start = ++p_;
        std::string* buf = nullptr;
        const char* run = start;  // the part not yet copied into buf
        while (p_ != end_) {
            auto c = static_cast<unsigned char>(*p_);
            if (c == '"') {
                if (buf) {
                    buf->append(run, p_);
                    // The view refers to the string inside unescaped_, so that string must stay at
                    // its address while further ones are added.
                    out = *buf;
                } else {
                    out = std::string_view(start, static_cast<std::size_t>(p_ - start));
                }
                ++p_;
                return true;
            }
            // JSON allows control characters in a string only as escapes, so a raw line break or
            // tab is refused.
            if (c < 0x20) return false;
            if (c < 0x80 && c != '\\') {
                ++p_;
                continue;
            }
            if (c >= 0x80) {
                std::size_t n = utf8();
                if (n == 0) return false;
                p_ += n;
                continue;
            }
            // The first escape starts the copy. For a\nb the buffer gets "a" here, then the line
            // break, and "b" at the closing quote.
            if (!buf) buf = &d_.unescaped_.emplace_back();
            buf->append(run, p_);
            if (end_ - p_ < 2) return false;
            char e = p_[1];
            p_ += 2;
            switch (e) {
                case '"':
                    *buf += '"';
                    break;
                case '\\':
                    *buf += '\\';
                    break;
                case '/':
                    *buf += '/';
                    break;
                case 'b':
                    *buf += '\b';
                    break;
                case 'f':
                    *buf += '\f';
                    break;
                case 'n':
                    *buf += '\n';
                    break;
                case 'r':
                    *buf += '\r';
                    break;
                case 't':
                    *buf += '\t';
                    break;
                case 'u': {
                    unsigned cp;
                    if (!codeUnit(p_, cp)) return false;
                    p_ += 4;
                    // A low surrogate is valid only as the second half of a pair, which is read
                    // below.
                    if (cp >= 0xDC00 && cp <= 0xDFFF) return false;
                    if (cp >= 0xD800 && cp <= 0xDBFF) {
                        unsigned low;
                        if (end_ - p_ < 2 || p_[0] != '\\' || p_[1] != 'u' || !codeUnit(p_ + 2, low)) return false;
                        if (low < 0xDC00 || low > 0xDFFF) return false;
                        p_ += 6;
                        // Each half carries ten bits: D83D and DE00 give 0x10000 + 0xF400 + 0x200
                        // = 0x1F600.
                        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                    }
                    append(*buf, cp);
                    break;
                }
                default:
                    return false;
            }
            // The next run starts behind the escape; otherwise its raw characters would be copied
            // as well.
            run = p_;
        }
        return false;
    }

    bool digits() {
        const char* s = p_;
        while (p_ != end_ && *p_ >= '0' && *p_ <= '9') ++p_;
        return p_ != s;
    }

    // Follows the JSON grammar by hand before converting, since the C conversions accept more,
    // such as hex or "inf". After a leading 0 no digit is taken, so "01" leaves the 1 behind and
    // the caller refuses it.
    bool number(std::uint32_t& out) {
        const char* s = p_;
        bool negative = p_ != end_ && *p_ == '-';
        if (negative) ++p_;
        if (p_ == end_) return false;
        if (*p_ == '0')
            ++p_;
        else if (*p_ >= '1' && *p_ <= '9')
            digits();
        else
            return false;
        bool whole = true;
        if (p_ != end_ && *p_ == '.') {
            ++p_;
            whole = false;
            if (!digits()) return false;
        }
        if (p_ != end_ && (*p_ == 'e' || *p_ == 'E')) {
            ++p_;
            whole = false;
            if (p_ != end_ && (*p_ == '+' || *p_ == '-')) ++p_;
            if (!digits()) return false;
        }
        std::size_t len = static_cast<std::size_t>(p_ - s);
        // Whole numbers are read as the strict reader reads them: unsigned, or signed when
        // negative, and as a double when they do not fit.
        // Up to 18 digits always fit; summed here, they give what the conversion would.
        if (whole && len - negative <= 18) {
            out = node(Type::Unsigned);
            auto& n = d_.nodes_[out];
            std::uint64_t v = 0;
            for (const char* c = s + negative; c != p_; ++c) v = v * 10 + static_cast<std::uint64_t>(*c - '0');
            if (negative) {
                n.type = Type::Integer;
                // v is below 10^18, so cast and negation stay in range. "-0" becomes the integer 0
                // and loses its sign, while "-0.0" is read as a double.
                n.num.i = -static_cast<std::int64_t>(v);
            } else {
                n.type = Type::Unsigned;
                n.num.u = v;
            }
            return true;
        }
        // The conversions want a terminated copy; numbers are short.
        char small[64];
        std::string large;
        const char* z = small;
        // At most 63 characters go into the buffer, leaving one for the terminator.
        if (len < sizeof small) {
            std::copy(s, p_, small);
            small[len] = '\0';
        } else {
            large.assign(s, p_);
            z = large.c_str();
        }
        out = node(Type::Float);
        auto& n = d_.nodes_[out];
        if (whole) {
            char* stop = nullptr;
            // The conversions set errno on overflow but do not reset it on success, so an old
            // value would look like a failure.
            errno = 0;
            if (negative) {
                long long v = std::strtoll(z, &stop, 10);
                if (errno == 0 && stop == z + len) {
                    n.type = Type::Integer;
                    n.num.i = v;
                    return true;
                }
            } else {
                unsigned long long v = std::strtoull(z, &stop, 10);
                // 18446744073709551615 still fits; one more sets errno and falls through to the
                // double below, where the node keeps its type Float.
                if (errno == 0 && stop == z + len) {
                    n.type = Type::Unsigned;
                    n.num.u = v;
                    return true;
                }
            }
        }
        double d = std::strtod(z, nullptr);
        // An overflow such as 1e999 comes back infinite and is refused; a number too small for a
        // double is accepted as converted.
        if (!std::isfinite(d)) return false;
        n.num.d = d;
        return true;
    }

    Document& d_;
    const char* p_;
    const char* end_;
    // Children of the containers still open, shared by all nesting levels. A container cuts its
    // stack back to its own base when it closes.
    std::vector<std::uint32_t> elemStack_;
    std::vector<Document::Member> memberStack_;
};

bool Document::parse(std::string text) {
    text_ = std::move(text);
    nodes_.clear();
    elems_.clear();
    members_.clear();
    unescaped_.clear();
    // Roughly one value in every dozen bytes of a scene file.
    nodes_.reserve(text_.size() / 12 + 1);
    // Must come after the text has been moved in, because the Parser takes its pointers into text_
    // when it is built.
    Parser p(*this);
    if (p.document()) return true;
    // Drops the half-built tree, so no node remains after a failure.
    nodes_.clear();
    return false;
}

// Gives 0 for anything that is not a number, so check the type where that matters. Whole numbers
// beyond 2^53 may be rounded.
double Value::number() const {
    const auto& n = doc_->nodes_[node_];
    switch (n.type) {
        case Type::Integer:
            return static_cast<double>(n.num.i);
        case Type::Unsigned:
            return static_cast<double>(n.num.u);
        case Type::Float:
            return n.num.d;
        default:
            return 0;
    }
}

// Yields a default Value both for a missing key and for a node that is no object. Keys are unique
// within an object, so the first match is the only one.
Value Value::find(std::string_view key) const {
    const auto& n = doc_->nodes_[node_];
    if (n.type != Type::Object) return {};
    for (std::uint32_t k = 0; k < n.count; ++k) {
        const auto& m = doc_->members_[n.first + k];
        if (m.key == key) return Value(doc_, m.value);
    }
    return {};
}

// Makes a deep copy that owns its strings and no longer depends on the Document. Signed, unsigned
// and floating numbers keep their kind.
nlohmann::json Value::toJson() const {
    const auto& n = doc_->nodes_[node_];
    switch (n.type) {
        case Type::Null:
            return nullptr;
        case Type::Boolean:
            return n.num.b;
        case Type::Integer:
            return n.num.i;
        case Type::Unsigned:
            return n.num.u;
        case Type::Float:
            return n.num.d;
        case Type::String:
            return std::string(n.text, n.length);
        case Type::Array: {
            nlohmann::json out = nlohmann::json::array();
            out.get_ref<nlohmann::json::array_t&>().reserve(n.count);
            for (std::uint32_t k = 0; k < n.count; ++k) out.push_back((*this)[k].toJson());
            return out;
        }
        case Type::Object: {
            nlohmann::json out = nlohmann::json::object();
            for (std::uint32_t k = 0; k < n.count; ++k) out.emplace(std::string(key(k)), member(k).toJson());
            return out;
        }
    }
    return nullptr;
}

// The three number types share one name, through the default case.
const char* Value::typeName() const {
    switch (type()) {
        case Type::Null:
            return "null";
        case Type::Boolean:
            return "boolean";
        case Type::String:
            return "string";
        case Type::Array:
            return "array";
        case Type::Object:
            return "object";
        default:
            return "number";
    }
}

}  // namespace engine::scenejson
