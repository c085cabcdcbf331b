// A small HTTP server on 127.0.0.1 for the web service's Windows tests: it answers every
// request with one fixed body and counts the requests. Windows only.
#pragma once
#ifdef _WIN32

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

class LoopbackHttpServer {
public:
    LoopbackHttpServer(std::string contentType, std::string body);
    ~LoopbackHttpServer();
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    bool listening() const { return port_ != 0; }
    uint16_t port() const { return port_; }
    int requests() const { return requests_; }
    std::string url(const std::string& path) const;

private:
    void serve();

    std::string contentType_;
    std::string body_;
    uintptr_t listener_ = ~uintptr_t{0};
    uint16_t port_ = 0;
    std::atomic<int> requests_{0};
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

#endif
