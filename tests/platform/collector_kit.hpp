/*
 * Runs collectors for tests over HTTP and shows a test what reached them. One class starts the
 * real program as a child process, takes its address from the first line it prints and reads
 * stored events straight from its database. The other listens on a thread of its own, which takes
 * one connection at a time, records each whole request under a mutex and then treats the client
 * according to its mode. A condition variable wakes tests waiting for requests, and a byte on a
 * pipe ends the thread.
 */
#pragma once
// Collectors for the analytics delivery tests, all on 127.0.0.1 at ports the system picks:
// the studio's real one (tools/collector, its events read back from its SQLite file), and a
// misbehaving stand-in that answers 500, answers nonsense or too much, holds the request
// without answering, or passes it on to the real one and then holds the answer back.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sqlite3.h>
#include <sys/socket.h>
#include <unistd.h>

#include "tests/platform/child_process.hpp"

namespace platform::testing {

using Clock = std::chrono::steady_clock;

// A port on 127.0.0.1 that nothing listens on just now.
inline int freeLoopbackPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The port stays zero here, which makes bind choose a free one; getsockname then writes the
    // chosen port back into the same struct.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0)
        throw std::runtime_error("no free port on 127.0.0.1");
    ::close(fd);
    return ntohs(a.sin_port);
}

inline std::string eventsUrl(int port) { return "http://127.0.0.1:" + std::to_string(port) + "/events"; }

#ifdef SS_COLLECTOR
// tools/collector as the studio runs it (SS_PYTHON SS_COLLECTOR). Port 0: one the system picks.
class RealCollector {
public:
    // Blocks until the child prints its first line. If the body throws, child_ is already built,
    // so its destructor still kills and reaps the process.
    RealCollector(const std::filesystem::path& db, const std::filesystem::path& log, int port = 0)
        : db_(db),
          child_({SS_PYTHON, SS_COLLECTOR, "--listen", "127.0.0.1:" + std::to_string(port), "--db", db.string()}, log) {
        auto line = child_.readLine();  // "collector listening on http://127.0.0.1:PORT/events"
        const std::string prefix = "collector listening on ";
        // Searching backwards from position 0 can match only at the start, so this is a
        // starts-with test.
        if (!line || line->rfind(prefix, 0) != 0) throw std::runtime_error("the collector did not start");
        url_ = line->substr(prefix.size());
        port_ = std::stoi(url_.substr(url_.rfind(':') + 1));
    }
    const std::string& url() const { return url_; }
    int port() const { return port_; }

    // Every stored event's id, name and params, in the order the device numbered them.
    struct Row {
        std::string id, name, params, session;
        long long seq = 0;
    };
    // Opens its own read-only connection on each call, so it can look while the collector is
    // running. An empty result may also mean that the database could not be opened or the query
    // not prepared.
    std::vector<Row> rows() const {
        std::vector<Row> out;
        sqlite3* db = nullptr;
        if (sqlite3_open_v2(db_.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
            // SQLite usually hands out a handle even when opening fails, and it has to be closed
            // all the same.
            sqlite3_close(db);
            return out;
        }
        // Waits up to five seconds for a lock held by the collector instead of failing at once.
        sqlite3_busy_timeout(db, 5000);
        sqlite3_stmt* st = nullptr;
        // Sorting by session first means that seq orders events only within their session.
        if (sqlite3_prepare_v2(db, "SELECT id, name, params, session, seq FROM events ORDER BY session, seq", -1, &st,
                               nullptr) == SQLITE_OK) {
            auto text = [&](int c) {
                const unsigned char* t = sqlite3_column_text(st, c);
                // A NULL column comes back as a null pointer, which std::string must not be given.
                return t ? std::string(reinterpret_cast<const char*>(t)) : std::string();
            };
            while (sqlite3_step(st) == SQLITE_ROW)
                out.push_back({text(0), text(1), text(2), text(3), sqlite3_column_int64(st, 4)});
        }
        sqlite3_finalize(st);
        sqlite3_close(db);
        return out;
    }

private:
    std::filesystem::path db_;
    ChildProcess child_;
    std::string url_;
    int port_ = 0;
};
#endif

// A collector that does not do its job.
class BadCollector {
public:
    // The first four send one reply and close the connection; the last two send nothing and keep
    // it open.
    enum class Mode { Status500, NotJson, WrongCount, HugeReply, Hang, StoreThenHang };

    // StoreThenHang passes each request on to the collector at `forwardPort` and holds its
    // answer back, as if the answer were lost on the way.
    explicit BadCollector(Mode mode, int forwardPort = 0) : mode_(mode), forwardPort_(forwardPort) {
        listen_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (listen_ < 0 || ::bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
            ::listen(listen_, 16) != 0 || ::getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &len) != 0 ||
            ::pipe2(stop_, O_CLOEXEC) != 0)
            throw std::runtime_error("the stand-in collector cannot listen");
        port_ = ntohs(a.sin_port);
        // Started last, because serve uses the listening socket and the stop pipe. Clients may
        // connect as soon as the constructor returns: the kernel queues them until the thread
        // accepts.
        thread_ = std::thread([this] { serve(); });
    }
    ~BadCollector() {
        // The byte is never read, so the pipe stays readable: it ends a readMessage in progress
        // and then the loop in serve as well.
        char c = 0;
        (void)!::write(stop_[1], &c, 1);
        // Joining comes before the closes, since the thread uses these descriptors and adds to
        // held_.
        thread_.join();
        for (int fd : held_) ::close(fd);
        ::close(listen_);
        ::close(stop_[0]);
        ::close(stop_[1]);
    }
    BadCollector(const BadCollector&) = delete;
    BadCollector& operator=(const BadCollector&) = delete;

    std::string url() const { return eventsUrl(port_); }

    // When each whole request arrived, and its body.
    struct Request {
        Clock::time_point at;
        std::string body;
    };
    // Returns a copy, so the caller can go through it while the thread adds more.
    std::vector<Request> requests() const {
        std::lock_guard lock(mutex_);
        return requests_;
    }
    // Counts all requests since construction, not just new ones, so it returns true at once if n
    // have already come. False means the limit passed first.
    bool waitRequests(std::size_t n, std::chrono::milliseconds limit) const {
        std::unique_lock lock(mutex_);
        return arrived_.wait_for(lock, limit, [&] { return requests_.size() >= n; });
    }

private:
    // Reads a whole HTTP message (headers and Content-Length body) from fd; empty on stop or EOF.
    std::string readMessage(int fd) {
        // Serves for clients' requests and for the real collector's answer alike. Thirty seconds
        // of silence also give an empty result, and a partly read message is dropped.
        std::string data;
        for (;;) {
            const auto end = data.find("\r\n\r\n");
            if (end != std::string::npos) {
                std::size_t length = 0;
                // Both spellings are 15 characters long, hence the offset below; stoul skips the
                // space after the colon and stops at the line's end. Without the header the length
                // stays 0.
                for (const char* h : {"Content-Length:", "content-length:"})
                    if (auto at = data.find(h); at != std::string::npos && at < end)
                        length = std::stoul(data.substr(at + 15));
                // With the blank line at offset 100 and a length of 20, the message is whole at
                // 124 bytes.
                if (data.size() >= end + 4 + length) return data;
            }
            pollfd p[2] = {{fd, POLLIN, 0}, {stop_[0], POLLIN, 0}};
            if (::poll(p, 2, 30'000) <= 0 || (p[1].revents & POLLIN)) return {};
            char buf[65536];
            const ssize_t n = ::read(fd, buf, sizeof buf);
            if (n <= 0) return {};
            data.append(buf, static_cast<std::size_t>(n));
        }
    }
    static void sendAll(int fd, const std::string& s) {
        for (std::size_t at = 0; at < s.size();) {
            // One send may take only part of the data, hence the loop. MSG_NOSIGNAL turns a closed
            // peer into an error return, where SIGPIPE would kill the test program.
            const ssize_t n = ::send(fd, s.data() + at, s.size() - at, MSG_NOSIGNAL);
            if (n <= 0) return;
            at += static_cast<std::size_t>(n);
        }
    }
    // The length always matches the body, so the framing is correct in each mode and only the
    // status or body is wrong.
    static std::string reply(const std::string& status, const std::string& body) {
        return "HTTP/1.1 " + status +
               "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
               "\r\nConnection: close\r\n\r\n" + body;
    }
    void forward(const std::string& request) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(static_cast<std::uint16_t>(forwardPort_));
        // If the connection fails, nothing is passed on, yet serve still records the request.
        if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
            sendAll(fd, request);
            readMessage(fd);  // the collector has stored the batch once it answers
        }
        if (fd >= 0) ::close(fd);
    }
    void serve() {
        for (;;) {
            pollfd p[2] = {{listen_, POLLIN, 0}, {stop_[0], POLLIN, 0}};
            if (::poll(p, 2, -1) < 0) continue;
            if (p[1].revents & POLLIN) return;
            const int fd = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) continue;
            const std::string request = readMessage(fd);
            // Nothing whole arrived, so nothing is recorded. After a stop, the next poll sees the
            // same byte and returns.
            if (request.empty()) {
                ::close(fd);
                continue;
            }
            if (mode_ == Mode::StoreThenHang) forward(request);
            {
                // Recorded after forwarding is over and before any reply, so a client that has its
                // answer can already find its request in requests().
                std::lock_guard lock(mutex_);
                requests_.push_back({Clock::now(), request.substr(request.find("\r\n\r\n") + 4)});
            }
            arrived_.notify_all();
            switch (mode_) {
                case Mode::Status500:
                    sendAll(fd, reply("500 Internal Server Error", "{}"));
                    break;
                case Mode::NotJson:
                    sendAll(fd, reply("200 OK", "thanks"));
                    break;
                case Mode::WrongCount:
                    sendAll(fd, reply("200 OK", "{\"received\":1}"));
                    break;
                case Mode::HugeReply:
                    // 1 << 20 is 1,048,576 spaces.
                    sendAll(fd, reply("200 OK", std::string(1 << 20, ' ')));
                    break;
                case Mode::Hang:
                case Mode::StoreThenHang:
                    // The continue goes on with the outer loop and skips the close below, so the
                    // client keeps waiting until the destructor closes the socket.
                    held_.push_back(fd);
                    continue;
            }
            ::close(fd);
        }
    }

    Mode mode_;
    int forwardPort_;
    int listen_ = -1;
    int stop_[2] = {-1, -1};
    int port_ = 0;
    // Needs no lock: the thread alone uses it until the destructor has joined that thread.
    std::vector<int> held_;
    mutable std::mutex mutex_;
    mutable std::condition_variable arrived_;
    std::vector<Request> requests_;
    std::thread thread_;
};

}  // namespace platform::testing
