/*
 * Reads the delivery settings, vets and prints the collector's address, and carries one batch at a
 * time to it over HTTP. The settings reader either fills the whole settings object or hands back
 * the defaults, which name no collector. A link is driven by polling: start() hands over a body,
 * poll() is called until it yields a result, and that result frees the link for the next start().
 * Both builds share judge(), which decides from status and reply whether a batch was taken; the
 * transport beneath is the page's fetch under Emscripten and curl's multi interface elsewhere,
 * each with its own Curl struct behind the same class.
 */
#include "platform/analytics_upload.hpp"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#else
#include <curl/curl.h>
#endif

#include <algorithm>
#include <cctype>
#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

namespace platform {

std::optional<std::string> collectorAddressProblem(const std::string& address) {
    std::string scheme = address.substr(0, address.find(':'));
    std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return std::tolower(c); });
    if (address.find("://") == std::string::npos || (scheme != "http" && scheme != "https"))
        return "the address does not start with http:// or https://";
#ifdef __EMSCRIPTEN__
    // No curl to read it with: a host after the scheme is all this build asks for.
    const std::size_t hostAt = address.find("://") + 3;
    if (hostAt >= address.size() || address[hostAt] == '/') return std::string("the address has no host");
    return std::nullopt;
#else
    CURLU* url = curl_url();
    if (!url) return std::string("no memory to read the address");
    CURLUcode rc = curl_url_set(url, CURLUPART_URL, address.c_str(), 0);
    char* host = nullptr;
    // rc keeps the first failure, so the message built below names the step that went wrong,
    // parsing or finding the host.
    if (rc == CURLUE_OK) rc = curl_url_get(url, CURLUPART_HOST, &host, 0);
    const bool hasHost = rc == CURLUE_OK && host && *host;
    // curl allocated the host string, so curl_free must release it; hasHost is worked out first
    // because it reads that string.
    curl_free(host);
    curl_url_cleanup(url);
    if (!hasHost) return "the address is not a usable one (" + std::string(curl_url_strerror(rc)) + ")";
    return std::nullopt;
#endif
}

std::string collectorAddressShown(const std::string& address) {
#ifdef __EMSCRIPTEN__
    // Without user, password or query, as the desktop build shows it.
    std::string shown = address.substr(0, address.find_first_of("?#"));
    const std::size_t hostAt = shown.find("://");
    if (const std::size_t at = shown.find('@', hostAt);
        hostAt != std::string::npos && at != std::string::npos && at < shown.find('/', hostAt + 3))
        shown.erase(hostAt + 3, at - hostAt - 2);
    return shown;
#else
    CURLU* url = curl_url();
    // Stays as the result when the address cannot be parsed, so that nothing of the raw text is
    // printed.
    std::string shown = "the collector";
    if (url && curl_url_set(url, CURLUPART_URL, address.c_str(), 0) == CURLUE_OK) {
        char *scheme = nullptr, *host = nullptr, *port = nullptr, *path = nullptr;
        if (curl_url_get(url, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
            curl_url_get(url, CURLUPART_HOST, &host, 0) == CURLUE_OK) {
            shown = std::string(scheme) + "://" + host;
            // With no flags, curl reports a port only when the address spells one out, so a
            // default port is not added to the text.
            if (curl_url_get(url, CURLUPART_PORT, &port, 0) == CURLUE_OK) shown += std::string(":") + port;
            if (curl_url_get(url, CURLUPART_PATH, &path, 0) == CURLUE_OK) shown += path;
        }
        for (char* p : {scheme, host, port, path}) curl_free(p);
    }
    curl_url_cleanup(url);
    return shown;
#endif
}

AnalyticsUpload readAnalyticsUpload(const std::filesystem::path& dataDir,
                                    const std::function<void(const std::string&)>& log) {
    AnalyticsUpload upload;
    const std::filesystem::path file = dataDir / AnalyticsUpload::kConfigFileName;
    std::error_code ec;
    // The error_code overload does not throw; a path that cannot be examined is treated like a
    // missing file and gives the defaults without a log line.
    if (!std::filesystem::exists(file, ec)) return upload;
    // Returns a fresh object rather than the half-filled `upload`, so a collector read before the
    // bad key does not survive the refusal.
    auto refuse = [&](const std::string& why) {
        if (log) log("analytics: " + file.string() + " is not used, nothing will be sent: " + why);
        return AnalyticsUpload{};
    };
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    if (!in && !in.eof()) return refuse("it cannot be read");
    // With exceptions turned off a syntax error gives a discarded value, which is not an object,
    // so broken or empty text is refused by the next check.
    nlohmann::json j = nlohmann::json::parse(text.str(), nullptr, false);
    if (!j.is_object()) return refuse("expected one JSON object");
    // Leaves `into` at its default when the key is absent and returns a reason when the value is
    // out of range. The test is written as "not above 0", so 0 and negatives fail while 0.5 and
    // 86400 pass.
    auto seconds = [&](const char* key, double& into) -> std::optional<std::string> {
        if (!j.contains(key)) return std::nullopt;
        const auto& v = j[key];
        if (!v.is_number() || !(v.get<double>() > 0) || v.get<double>() > 86400)
            return std::string(key) + " must be a number of seconds above 0 and at most 86400";
        into = v.get<double>();
        return std::nullopt;
    };
    // One bad or unknown key refuses the whole file, so a misspelt setting shows up in the log
    // instead of being ignored. The three durations are only recognised here; their values are
    // read in the loop after this one.
    for (auto& [key, value] : j.items()) {
        if (key == "collector") {
            if (!value.is_string()) return refuse("collector must be a text address");
            upload.collector = value.get<std::string>();
            if (auto why = collectorAddressProblem(upload.collector)) return refuse(*why);
        } else if (key == "batchEvents") {
            if (!value.is_number_integer() || value.get<long long>() < 1 || value.get<long long>() > 5000)
                return refuse("batchEvents must be a whole number from 1 to 5000");
            upload.batchEvents = value.get<std::size_t>();
        } else if (key != "retryMinSeconds" && key != "retryMaxSeconds" && key != "requestTimeoutSeconds") {
            return refuse("unknown key '" + key + "'");
        }
    }
    for (auto [key, into] :
         {std::pair{"retryMinSeconds", &upload.retryMinSeconds}, std::pair{"retryMaxSeconds", &upload.retryMaxSeconds},
          std::pair{"requestTimeoutSeconds", &upload.requestTimeoutSeconds}})
        if (auto why = seconds(key, *into)) return refuse(*why);
    // Checked after both values are settled, since either may still be its default: a file with
    // only "retryMinSeconds": 900 is refused, because the default maximum is 600.
    if (upload.retryMaxSeconds < upload.retryMinSeconds) return refuse("retryMaxSeconds is below retryMinSeconds");
    return upload;
}

// Any status but 200 is Refused without reading the reply, other 2xx codes included. The count
// must be a non-negative JSON integer equal to `events`: for a batch of 3, {"received":2},
// {"received":3.0} and {"received":"3"} are all Malformed. Extra keys in the object do no harm.
CollectorLink::Result CollectorLink::judge(long status, const std::string& reply, std::size_t events) {
    if (status != 200) return {Outcome::Refused, "status " + std::to_string(status)};
    nlohmann::json j = nlohmann::json::parse(reply, nullptr, false);
    const bool ok = j.is_object() && j.contains("received") && j["received"].is_number_unsigned() &&
                    j["received"].get<std::uint64_t>() == events;
    if (ok) return {Outcome::Acknowledged, {}};
    return {Outcome::Malformed, "a reply that is not {\"received\":" + std::to_string(events) + "}"};
}

#ifdef __EMSCRIPTEN__
// The browser's fetch, one request at a time, kept on the page's side; the outbox asks each
// frame whether it has ended (there are no threads to wait on). The reply is read in chunks
// and given up past the bound, so a huge one never sits in memory whole.
EM_JS(int, ss_fetch_start, (const char* url, const char* body, int bodyLength, int timeoutMs, int maxReply), {
    var all = Module.ssFetches || (Module.ssFetches = {next : 1, live : {}});
    var id = all.next++;
    var f = {done : false, status : 0, reply : "", problem : "", tooLarge : false};
    all.live[id] = f;
    f.abort = typeof AbortController != "undefined" ? new AbortController() : null;
    var timer = setTimeout(
        function() {
            // Set before the abort, so that the catch handler reports "timed out" rather than the
            // browser's own abort message.
            f.timedOut = true;
            if (f.abort) f.abort.abort();
        },
        timeoutMs);
    var read = function(r) {
        if (!r.body || !r.body.getReader) return r.text();
        var reader = r.body.getReader(), parts = [], total = 0;
        var more = function() {
            return reader.read().then(function(c) {
                if (c.done) {
                    // The chunks are joined before decoding because a multi-byte UTF-8 character
                    // may be split between two of them.
                    var all = new Uint8Array(total), at = 0;
                    parts.forEach(function(p) {
                        all.set(p, at);
                        at += p.length;
                    });
                    return new TextDecoder().decode(all);
                }
                total += c.value.length;
                // Counts bytes, not characters, and includes the chunk just read: with a bound of
                // 16384, 16000 bytes held and 500 more arriving give 16500, so reading stops and
                // that chunk is not kept.
                if (total > maxReply) {
                    f.tooLarge = true;
                    reader.cancel();
                    return "";
                }
                parts.push(c.value);
                return more();
            });
        };
        return more();
    };
    fetch(UTF8ToString(url), {
        method : "POST",
        body : HEAPU8.slice(body, body + bodyLength),
        headers : {"Content-Type" : "application/x-ndjson"},
        cache : "no-store",
        credentials : "omit",
        redirect : "error",
        signal : f.abort ? f.abort.signal : undefined
    })
        .then(function(r) {
            f.status = r.status;
            return read(r);
        })
        .then(function(text) {
            // Covers the r.text() path, where no chunks were counted. A stream cut short arrives
            // here as an empty string, with tooLarge already set.
            if (lengthBytesUTF8(text) > maxReply) f.tooLarge = true;
            if (!f.tooLarge) f.reply = text;
        })
        .catch(function(e) {
            // The headers may already have set a status such as 200 before the body failed.
            // Clearing it makes ss_fetch_ended give -3, so half an answer is not judged as a whole
            // one.
            f.status = 0;
            f.problem = f.timedOut ? "timed out" : String((e && e.message) || e);
        })
        .then(function() {
            clearTimeout(timer);
            // Set last, after the catch, so success and failure both end here and poll() sees
            // `done` only once status, reply and problem are final.
            f.done = true;
        });
    return id;
});
// 0 while under way; else the status, 0 for no answer, -1 for a reply past the bound.
EM_JS(int, ss_fetch_ended, (int id), {
    var f = Module.ssFetches && Module.ssFetches.live[id];
    if (!f) return -2;
    if (!f.done) return 0;
    return f.tooLarge ? -1 : (f.status || -3);
});
// Copies the reply (what = 0) or the reason there was none (1); returns its length in bytes.
EM_JS(int, ss_fetch_text, (int id, int what, char* out, int capacity), {
    var f = Module.ssFetches && Module.ssFetches.live[id];
    var text = f ? (what ? f.problem : f.reply) : "";
    if (capacity > 0) stringToUTF8(text, out, capacity);
    return lengthBytesUTF8(text);
});
// Forgets the request, aborting it if it is still running. Its callbacks hold their own reference
// to the record, so a late one writes to an object that can no longer be looked up by id.
EM_JS(void, ss_fetch_drop, (int id), {
    var f = Module.ssFetches && Module.ssFetches.live[id];
    if (!f) return;
    if (!f.done && f.abort) f.abort.abort();
    delete Module.ssFetches.live[id];
});

struct CollectorLink::Curl {
    std::string address;
    int timeoutMs = 0;
    std::size_t maxReply = 0;
    std::string body;
    std::size_t events = 0;
    int fetch = 0;  // the page's id of the request under way
};

CollectorLink::CollectorLink(std::string address, double timeoutSeconds, std::size_t maxReplyBytes)
    : curl_(std::make_unique<Curl>()) {
    curl_->address = std::move(address);
    // Whole milliseconds for setTimeout, held between 1 ms and one hour: 20 seconds becomes 20000.
    curl_->timeoutMs = static_cast<int>(std::clamp(timeoutSeconds * 1000.0, 1.0, 3600000.0));
    curl_->maxReply = maxReplyBytes;
    usable_ = true;
}

CollectorLink::~CollectorLink() { abandon(); }

void CollectorLink::start(std::string body, std::size_t events) {
    if (!usable_ || busy_) return;
    Curl& c = *curl_;
    c.body = std::move(body);
    c.events = events;
    // The page takes its own copy of the body's bytes and turns the address into a script string
    // during this call, so the request does not depend on this memory afterwards.
    c.fetch = ss_fetch_start(c.address.c_str(), c.body.data(), static_cast<int>(c.body.size()), c.timeoutMs,
                             static_cast<int>(c.maxReply));
    // Ids start at 1, which leaves 0 free to mean that no request is held.
    busy_ = c.fetch > 0;
}

std::optional<CollectorLink::Result> CollectorLink::poll() {
    if (!busy_) return std::nullopt;
    Curl& c = *curl_;
    const int ended = ss_fetch_ended(c.fetch);
    if (ended == 0) return std::nullopt;
    // Asks for the length first, then copies with one byte more for the terminator stringToUTF8
    // writes, and drops that byte again: "abc" needs a buffer of 4 and ends as a string of 3.
    auto text = [&](int what) {
        std::string s(static_cast<std::size_t>(ss_fetch_text(c.fetch, what, nullptr, 0)) + 1, '\0');
        ss_fetch_text(c.fetch, what, s.data(), static_cast<int>(s.size()));
        s.pop_back();
        return s;
    };
    Result r;
    if (ended == -1) {
        r = {Outcome::TooLarge, "a reply larger than " + std::to_string(c.maxReply) + " bytes"};
    } else if (ended < 0) {
        const std::string why = text(1);
        r = {Outcome::Unreachable, why.empty() ? std::string("no answer") : why};
    } else {
        r = judge(ended, text(0), c.events);
    }
    // Must follow the reads above, since it deletes the page's record along with the reply and the
    // reason.
    abandon();
    return r;
}

void CollectorLink::abandon() {
    if (curl_->fetch > 0) ss_fetch_drop(curl_->fetch);
    curl_->fetch = 0;
    busy_ = false;
}

// Nothing waits in the page: the outbox is pumped once a frame instead.
void CollectorLink::wait(double) {}
void CollectorLink::wake() {}
#else
struct CollectorLink::Curl {
    CURLM* multi = nullptr;
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    std::string address;
    long timeoutMs = 0;
    std::size_t maxReply = 0;
    // curl reads the posted bytes straight from here and keeps no copy, so this must not change or
    // move until the easy handle is gone.
    std::string body;
    std::string reply;
    std::size_t events = 0;
    bool replyTooLarge = false;
    bool globalInit = false;

    // Called by curl, from within curl_multi_perform, for each piece of the reply. Returning fewer
    // bytes than were offered makes curl fail the transfer, so the stored reply does not grow past
    // maxReply.
    static std::size_t onData(char* data, std::size_t size, std::size_t n, void* self) {
        auto* c = static_cast<Curl*>(self);
        const std::size_t bytes = size * n;
        if (c->reply.size() + bytes > c->maxReply) {
            c->replyTooLarge = true;
            return 0;  // curl ends the transfer with a write error
        }
        c->reply.append(data, bytes);
        return bytes;
    }

    // The handle has to leave the multi handle before it is cleaned up. Calling this with no
    // transfer under way does nothing, which lets abandon() and the destructor call it freely.
    void dropEasy() {
        if (!easy) return;
        curl_multi_remove_handle(multi, easy);
        curl_easy_cleanup(easy);
        easy = nullptr;
    }
};

CollectorLink::CollectorLink(std::string address, double timeoutSeconds, std::size_t maxReplyBytes)
    : curl_(std::make_unique<Curl>()) {
    curl_->address = std::move(address);
    // curl takes a timeout of 0 as no limit at all, so a tiny setting is raised to 1 ms: 0.0004
    // seconds rounds to 0 and becomes 1.
    curl_->timeoutMs = std::max(1L, static_cast<long>(std::lround(timeoutSeconds * 1000)));
    curl_->maxReply = maxReplyBytes;
    // On failure the object still exists but usable_ stays false, which turns start(), wait() and
    // wake() into no-ops and keeps them away from a null multi handle.
    if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
        problem_ = "curl could not start";
        return;
    }
    curl_->globalInit = true;
    curl_->multi = curl_multi_init();
    curl_->headers = curl_slist_append(nullptr, "Content-Type: application/x-ndjson");
    if (!curl_->multi || !curl_->headers) {
        problem_ = "curl could not start";
        return;
    }
    usable_ = true;
}

// Takes things down in reverse order of use: the transfer first, as it refers to the header list
// and the multi handle, and curl's global state last. Copes with a constructor that stopped
// halfway.
CollectorLink::~CollectorLink() {
    curl_->dropEasy();
    if (curl_->multi) curl_multi_cleanup(curl_->multi);
    curl_slist_free_all(curl_->headers);
    if (curl_->globalInit) curl_global_cleanup();
}

// Only sets the transfer up; bytes begin to move when poll() runs it. A call while busy is
// ignored, and a failure inside leaves busy() false with no result to poll, so busy() is how a
// caller learns whether the batch is under way.
void CollectorLink::start(std::string body, std::size_t events) {
    if (!usable_ || busy_) return;
    Curl& c = *curl_;
    c.body = std::move(body);
    c.reply.clear();
    c.replyTooLarge = false;
    c.events = events;
    c.easy = curl_easy_init();
    if (!c.easy) return;
    CURL* e = c.easy;
    curl_easy_setopt(e, CURLOPT_URL, c.address.c_str());
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    // A redirect is not followed, so a 301 reaches judge() as it is and counts as Refused.
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    // Ending the game must not wait for a name lookup still under way.
    curl_easy_setopt(e, CURLOPT_QUICK_EXIT, 1L);
    // The loopback never goes through a proxy, whatever the environment says.
    curl_easy_setopt(e, CURLOPT_NOPROXY, "127.0.0.1,localhost,::1");
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, c.headers);
    curl_easy_setopt(e, CURLOPT_POST, 1L);
    curl_easy_setopt(e, CURLOPT_POSTFIELDS, c.body.data());
    // The length is given explicitly because curl would otherwise measure the body as a C string.
    curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(c.body.size()));
    curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, c.timeoutMs);
    // Connecting may take at most 10 seconds of the total: a 20 second timeout allows 10 for it, a
    // 5 second one allows all 5.
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, std::min(c.timeoutMs, 10000L));
    curl_easy_setopt(e, CURLOPT_USERAGENT, "silent-siege-analytics/1");
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Curl::onData);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &c);
    if (curl_multi_add_handle(c.multi, e) != CURLM_OK) {
        c.dropEasy();
        return;
    }
    busy_ = true;
}

std::optional<CollectorLink::Result> CollectorLink::poll() {
    if (!busy_) return std::nullopt;
    Curl& c = *curl_;
    int running = 0;
    curl_multi_perform(c.multi, &running);
    int left = 0;
    CURLMsg* msg = nullptr;
    std::optional<Result> result;
    while ((msg = curl_multi_info_read(c.multi, &left))) {
        if (msg->msg != CURLMSG_DONE || msg->easy_handle != c.easy) continue;
        const CURLcode code = msg->data.result;
        Result r;
        long status = 0;
        curl_easy_getinfo(c.easy, CURLINFO_RESPONSE_CODE, &status);
        // Tested before the curl code: onData stopping the transfer also shows up as a write
        // error, which would otherwise be reported as Unreachable.
        if (c.replyTooLarge) {
            r = {Outcome::TooLarge, "a reply larger than " + std::to_string(c.maxReply) + " bytes"};
        } else if (code != CURLE_OK) {
            r = {Outcome::Unreachable, curl_easy_strerror(code)};
        } else {
            r = judge(status, c.reply, c.events);
        }
        result = std::move(r);
    }
    // The handle is dropped only after the loop, because the message and the status are read
    // through it and removing it invalidates curl's messages.
    if (result) {
        c.dropEasy();
        busy_ = false;
    }
    return result;
}

void CollectorLink::abandon() {
    curl_->dropEasy();
    busy_ = false;
}

// Returns early on socket activity or a wake(), and does not say which, so the caller has to
// poll() and look at its own state again. It sleeps even with no transfer under way; one call
// lasts at most 60 seconds, and 0 or less does not sleep.
void CollectorLink::wait(double seconds) {
    if (!usable_) return;
    const int ms = static_cast<int>(std::clamp(seconds * 1000.0, 0.0, 60000.0));
    curl_multi_poll(curl_->multi, nullptr, 0, ms, nullptr);
}

// curl_multi_wakeup is the one multi call curl allows from another thread while this one is in
// use. A wake-up sent just before wait() is not lost: the next curl_multi_poll returns at once.
void CollectorLink::wake() {
    if (usable_) curl_multi_wakeup(curl_->multi);
}

#endif

}  // namespace platform
