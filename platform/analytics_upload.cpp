#include "platform/analytics_upload.hpp"

#ifndef __EMSCRIPTEN__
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
    if (rc == CURLUE_OK) rc = curl_url_get(url, CURLUPART_HOST, &host, 0);
    const bool hasHost = rc == CURLUE_OK && host && *host;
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
    std::string shown = "the collector";
    if (url && curl_url_set(url, CURLUPART_URL, address.c_str(), 0) == CURLUE_OK) {
        char *scheme = nullptr, *host = nullptr, *port = nullptr, *path = nullptr;
        if (curl_url_get(url, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
            curl_url_get(url, CURLUPART_HOST, &host, 0) == CURLUE_OK) {
            shown = std::string(scheme) + "://" + host;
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
    if (!std::filesystem::exists(file, ec)) return upload;
    auto refuse = [&](const std::string& why) {
        if (log) log("analytics: " + file.string() + " is not used, nothing will be sent: " + why);
        return AnalyticsUpload{};
    };
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    if (!in && !in.eof()) return refuse("it cannot be read");
    nlohmann::json j = nlohmann::json::parse(text.str(), nullptr, false);
    if (!j.is_object()) return refuse("expected one JSON object");
    auto seconds = [&](const char* key, double& into) -> std::optional<std::string> {
        if (!j.contains(key)) return std::nullopt;
        const auto& v = j[key];
        if (!v.is_number() || !(v.get<double>() > 0) || v.get<double>() > 86400)
            return std::string(key) + " must be a number of seconds above 0 and at most 86400";
        into = v.get<double>();
        return std::nullopt;
    };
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
    if (upload.retryMaxSeconds < upload.retryMinSeconds) return refuse("retryMaxSeconds is below retryMinSeconds");
    return upload;
}

#ifdef __EMSCRIPTEN__
// The page has no threads and no curl: the outbox writes inline and delivers nothing here.
struct CollectorLink::Curl {};

CollectorLink::CollectorLink(std::string, double, std::size_t) : curl_(std::make_unique<Curl>()) {
    problem_ = "this build has no HTTP client";
}
CollectorLink::~CollectorLink() = default;
void CollectorLink::start(std::string, std::size_t) {}
std::optional<CollectorLink::Result> CollectorLink::poll() { return std::nullopt; }
void CollectorLink::abandon() {}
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
    std::string body;
    std::string reply;
    std::size_t events = 0;
    bool replyTooLarge = false;
    bool globalInit = false;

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
    curl_->timeoutMs = std::max(1L, static_cast<long>(std::lround(timeoutSeconds * 1000)));
    curl_->maxReply = maxReplyBytes;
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

CollectorLink::~CollectorLink() {
    curl_->dropEasy();
    if (curl_->multi) curl_multi_cleanup(curl_->multi);
    curl_slist_free_all(curl_->headers);
    if (curl_->globalInit) curl_global_cleanup();
}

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
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    // Ending the game must not wait for a name lookup still under way.
    curl_easy_setopt(e, CURLOPT_QUICK_EXIT, 1L);
    // The loopback never goes through a proxy, whatever the environment says.
    curl_easy_setopt(e, CURLOPT_NOPROXY, "127.0.0.1,localhost,::1");
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, c.headers);
    curl_easy_setopt(e, CURLOPT_POST, 1L);
    curl_easy_setopt(e, CURLOPT_POSTFIELDS, c.body.data());
    curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(c.body.size()));
    curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, c.timeoutMs);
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
        if (c.replyTooLarge) {
            r = {Outcome::TooLarge, "a reply larger than " + std::to_string(c.maxReply) + " bytes"};
        } else if (code != CURLE_OK) {
            r = {Outcome::Unreachable, curl_easy_strerror(code)};
        } else if (status != 200) {
            r = {Outcome::Refused, "status " + std::to_string(status)};
        } else {
            nlohmann::json j = nlohmann::json::parse(c.reply, nullptr, false);
            const bool ok = j.is_object() && j.contains("received") && j["received"].is_number_unsigned() &&
                            j["received"].get<std::uint64_t>() == c.events;
            r = ok ? Result{Outcome::Acknowledged, {}}
                   : Result{Outcome::Malformed, "a reply that is not {\"received\":" + std::to_string(c.events) + "}"};
        }
        result = std::move(r);
    }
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

void CollectorLink::wait(double seconds) {
    if (!usable_) return;
    const int ms = static_cast<int>(std::clamp(seconds * 1000.0, 0.0, 60000.0));
    curl_multi_poll(curl_->multi, nullptr, 0, ms, nullptr);
}

void CollectorLink::wake() {
    if (usable_) curl_multi_wakeup(curl_->multi);
}

#endif

}  // namespace platform
