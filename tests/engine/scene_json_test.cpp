/*
 * Holds Document, the scene reader, to the behaviour of nlohmann::json, which acts as the
 * reference. Accepted texts go through both parsers and the two trees are compared node by node,
 * number kinds included. Refused texts must make Document::parse return false, and the same text,
 * written to a scene file and loaded through SceneFiles, must raise a SceneError with the expected
 * words. Those words are either fixed in the case or taken at run time from the exception the
 * reference throws, so they follow the library in use.
 */
#include "engine/scene_json.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/component.hpp"
#include "engine/reflection.hpp"
#include "engine/scene_file.hpp"

namespace {

namespace fs = std::filesystem;
using engine::scenejson::Document;
using nlohmann::json;

// The same tree, down to the kind of each number (unsigned, signed or float).
::testing::AssertionResult sameTree(const json& got, const json& want, const std::string& at = "the top") {
    // The type is compared first because nlohmann's == treats 1 and 1.0 as equal, which would hide
    // a changed number kind. Equal sizes are also what lets the loops below index and step through
    // both sides together.
    if (got.type() != want.type() || got.size() != want.size())
        return ::testing::AssertionFailure() << at << ": got " << got.dump() << ", want " << want.dump();
    if (want.is_array()) {
        for (std::size_t i = 0; i < want.size(); ++i)
            if (auto r = sameTree(got[i], want[i], at + "[" + std::to_string(i) + "]"); !r) return r;
    } else if (want.is_object()) {
        // Both objects iterate in sorted key order, so one step on each side must land on the same
        // key. The size check above keeps g from running past its end while w still has members.
        auto g = got.begin();
        for (auto w = want.begin(); w != want.end(); ++w, ++g) {
            if (g.key() != w.key())
                return ::testing::AssertionFailure() << at << ": key " << g.key() << " for " << w.key();
            if (auto r = sameTree(g.value(), w.value(), at + "." + w.key()); !r) return r;
        }
    } else if (got != want) {
        return ::testing::AssertionFailure() << at << ": got " << got.dump() << ", want " << want.dump();
    }
    return ::testing::AssertionSuccess();
}

// The opening text is repeated first, then the closing one, so nested(2, "[", "]") gives "[[]]".
// With an opening such as {"a": the innermost object has no value, which is only fit for a text
// that is refused at its depth before that gap is reached.
std::string nested(int levels, const std::string& open, const std::string& close) {
    std::string s;
    for (int i = 0; i < levels; ++i) s += open;
    for (int i = 0; i < levels; ++i) s += close;
    return s;
}

std::string manyEscapedStrings() {
    // Enough that the unescaped copies outgrow any first buffer they were kept in.
    std::string s = "[";
    for (int i = 0; i < 300; ++i) s += (i ? "," : "") + std::string("\"tab\\t") + std::to_string(i) + "\\u00e9\"";
    return s + "]";
}

TEST(SceneJson, ReadsWhatTheStrictReaderReadsTheSameWay) {
    // The integer rows sit on both sides of the 64-bit limits: 18446744073709551615 still fits an
    // unsigned number while one more becomes a float, and -9223372036854775808 is the last signed
    // value before the same happens below zero. The 64 nested arrays are the deepest text
    // accepted; 65 are refused in the test of messages.
    const std::string cases[] = {
        R"({"objects": []})",
        " \t\r\n{ \"a\" : [ 1 , 2 ] , \"b\" : { } , \"c\" : [ ] } \n",
        R"("\" \\ \/ \b \f \n \r \t")",
        R"(["\u00e9\u20ac\ud83d\ude00", "a\u0000b", "\u0041\u005A"])",
        "[\"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\x7F\", \"\xED\x9F\xBF\xEF\xBF\xBF\xF4\x8F\xBF\xBF\"]",
        "\xEF\xBB\xBF{\"bom\": true}",
        "[0, -0, 7, -7, 1.5, -2.25e3, 1E-2, 3e+2, 0.0, 1.0]",
        "[18446744073709551615, 18446744073709551616, -9223372036854775808, -9223372036854775809]",
        "[999999999999999999, -999999999999999999, 1000000000000000000, -1000000000000000000, 0e0]",
        "[1e308, -1.7976931348623157e308, 1e-400, 123456789012345678901234567890]",
        R"([true, false, null, {"x": null}])",
        // An empty object before any member was read anywhere (the fuzzer's first find).
        R"([{}, {"a": {}}])",
        // Members come out in key order, escaped or not.
        R"({"b": 1, "a": 2, "ab": 3, "\u0041": 4, "": 5, "\u00e9": 6})",
        nested(64, "[", "]"),
        "42",
        manyEscapedStrings(),
    };
    for (const std::string& text : cases) {
        // Some texts are generated and long, so a failure shows 80 characters at most.
        SCOPED_TRACE(text.substr(0, 80));
        Document doc;
        // An ASSERT, since the root is only worth reading after a successful parse.
        ASSERT_TRUE(doc.parse(text));
        EXPECT_TRUE(sameTree(doc.root().toJson(), json::parse(text)));
    }
}

TEST(SceneJson, FindsMembersAndKeepsKeyOrder) {
    Document doc;
    // The members are written as b, a, c so that the sorted positions checked below differ from
    // the written ones.
    ASSERT_TRUE(doc.parse(R"({"b": {"x": [1, "two"]}, "a": true, "c\n": null})"));
    auto root = doc.root();
    ASSERT_EQ(root.size(), 3u);
    EXPECT_EQ(root.key(0), "a");
    EXPECT_EQ(root.key(1), "b");
    // Keys are compared after unescaping, so this one ends in a real newline.
    EXPECT_EQ(root.key(2), "c\n");
    // Positions mean the same for member() as for key(): 0 is "a", whose value is true.
    EXPECT_TRUE(root.member(0).boolean());
    auto x = root.find("b").find("x");
    ASSERT_TRUE(x.isArray());
    EXPECT_EQ(x[0].number(), 1.0);
    EXPECT_EQ(x[1].string(), "two");
    EXPECT_EQ(std::string(x[1].typeName()), "string");
    // A missing key gives an invalid value instead of an exception, so the caller has to ask
    // valid().
    EXPECT_FALSE(root.find("missing").valid());
    EXPECT_FALSE(x.find("b").valid());  // an array has no members
}

// A refused file gives the message the strict reader always gave: the parser's own for
// syntax and number overflow, ours for nesting and repeated keys.
TEST(SceneJson, RefusedFilesKeepTheirMessages) {
    const std::string own;  // the parser's own message, taken from it below
    // Some texts hold two faults and so fix which one is reported: {"a": 1, "a": 2 is cut short
    // and repeats a key, and the repeated key wins.
    struct Case {
        const char* what;
        // A std::string because one case contains a zero byte. Its length of 7 is given
        // explicitly, as a plain C string would end after "[1,".
        std::string text;
        std::string message;  // empty: "malformed JSON: " and the parser's own words
    } cases[] = {
        {"empty", "", own},
        {"truncated object", R"({"objects": [)", own},
        {"truncated key", R"({"objects")", own},
        {"truncated string", R"({"objects": ["abc)", own},
        {"truncated escape", "\"ab\\", own},
        {"trailing text", R"({"objects": []} x)", own},
        {"trailing comma", R"({"objects": [1,]})", own},
        {"missing value", R"({"a":})", own},
        {"comma only", "{,}", own},
        {"single quotes", "{'a': 1}", own},
        {"comment", "/* hi */ {}", own},
        {"bad literal", "[tru]", own},
        {"short null", "nul", own},
        {"unknown escape", R"(["\x41"])", own},
        {"short unicode escape", R"(["\u12"])", own},
        {"non-hex unicode escape", R"(["\u12G4"])", own},
        {"lone high surrogate", R"(["\ud800"])", own},
        {"high surrogate then a letter", R"(["\ud800\u0041"])", own},
        {"lone low surrogate", R"(["\udc00"])", own},
        {"control character in a string", "[\"a\tb\"]", own},
        {"leading zero", "[01]", own},
        {"bare point", "[1.]", own},
        {"point first", "[.5]", own},
        {"plus sign", "[+1]", own},
        {"minus alone", "[-]", own},
        {"empty exponent", "[1e]", own},
        {"number overflow", "[1e400]", own},
        {"negative overflow", R"({"objects": [{"name": "A", "position": [0, -1e309, 0]}]})", own},
        {"invalid byte", "[\"\xFF\"]", own},
        {"stray continuation byte", "[\"\x80\"]", own},
        {"overlong two bytes", "[\"\xC0\x80\"]", own},
        {"overlong three bytes", "[\"\xE0\x80\x80\"]", own},
        {"encoded surrogate", "[\"\xED\xA0\x80\"]", own},
        {"beyond U+10FFFF", "[\"\xF4\x90\x80\x80\"]", own},
        {"truncated sequence", "[\"\xE2\x82\"]", own},
        {"half a byte order mark", "\xEF\xBB{}", own},
        {"zero byte outside a string", std::string("[1,\0 2]", 7), own},
        {"arrays too deep", nested(65, "[", "]"),
         "nested deeper than 64 levels at " +
             [] {
                 // The path names the array that goes too deep: the 65th is reached by taking
                 // element 0 sixty-four times.
                 std::string s;
                 for (int i = 0; i < 64; ++i) s += "[0]";
                 return s;
             }()},
        {"objects too deep", nested(65, R"({"a":)", "}"),
         "nested deeper than 64 levels at " +
             [] {
                 // Also 64 steps, but names are joined by dots and the first has none, hence one
                 // "a" and 63 times ".a".
                 std::string s = "a";
                 for (int i = 1; i < 64; ++i) s += ".a";
                 return s;
             }()},
        {"key twice", R"({"objects": [{"name": "A", "tag": "x", "name": "B"}]})",
         "key 'name' appears twice in the object at objects[0]"},
        {"key twice, once escaped", R"({"objects": [], "\u006fbjects": []})",
         "key 'objects' appears twice in the object at the top"},
        {"key twice in a truncated file", R"({"a": 1, "a": 2)", "key 'a' appears twice in the object at the top"},
    };

    // The process id keeps test processes that run at the same time out of each other's files.
    auto dir = fs::temp_directory_path() / ("ss-scene-json-" + std::to_string(getpid()));
    fs::create_directories(dir / "scenes");
    engine::TypeRegistry types;
    const std::string file = (dir / "scenes" / "Case.json").string();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Document reports only that it refused; the wording is checked through loadScene below.
        EXPECT_FALSE(Document().parse(c.text));
        // Binary mode keeps the odd bytes as they are. The temporary stream closes at the end of
        // this statement, so the file is complete before it is loaded.
        std::ofstream(file, std::ios::binary | std::ios::trunc) << c.text;
        std::string want = c.message;
        if (want.empty()) {
            try {
                // The reference has to throw here. If it returns a value, the case itself is
                // wrong, and the tree it built is printed.
                json taken = json::parse(c.text);
                ADD_FAILURE() << "the parser takes it: " << taken.dump();
            } catch (const json::exception& e) {
                want = std::string("malformed JSON: ") + e.what();
            }
        }
        try {
            engine::SceneFiles(dir, types).loadScene("Case");
            ADD_FAILURE() << "accepted";
        } catch (const engine::SceneError& e) {
            // The whole message is compared, including the path of the file in front.
            EXPECT_EQ(std::string(e.what()), file + ": " + want);
        }
    }
    fs::remove_all(dir);
}

}  // namespace
