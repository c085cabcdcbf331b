/*
 * Answers HTTP connections on a loopback port, one after another, with the same 200 response. The
 * constructor opens the listener and starts the accept thread only once every socket call has
 * succeeded. The destructor closes the listener to end the accept loop, then joins the thread. The
 * request counter and the stop flag are atomic because the thread and the owner both use them.
 */
#ifdef _WIN32
#include "tests/session/backend/loopback_http_server.h"

#include <winsock2.h>
#include <ws2tcpip.h>

LoopbackHttpServer::LoopbackHttpServer(std::string contentType, std::string body)
    : contentType_(std::move(contentType)), body_(std::move(body))
{
    WSADATA data;
    if (WSAStartup(MAKEWORD(2, 2), &data) != 0)
        return;
    SOCKET listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (listener == INVALID_SOCKET)
        return;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets Windows pick a free port; getsockname below reads back which one it was.
    address.sin_port = 0;
    int length = sizeof address;
    if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(listener, 8) != 0 ||
        getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        closesocket(listener);
        return;
    }
    // Set before the thread starts, since serve() reads it without a lock. After an early return
    // above, port_ stays 0 and listening() is false.
    listener_ = listener;
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { serve(); });
}

LoopbackHttpServer::~LoopbackHttpServer()
{
    stopping_ = true;
    // This makes a blocked accept fail, so it has to come before the join.
    if (listener_ != ~uintptr_t{0})
        closesocket(static_cast<SOCKET>(listener_));
    if (thread_.joinable())
        thread_.join();
    WSACleanup();
}

std::string LoopbackHttpServer::url(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

void LoopbackHttpServer::serve()
{
    while (!stopping_) {
        SOCKET client = accept(static_cast<SOCKET>(listener_), nullptr, nullptr);
        if (client == INVALID_SOCKET)
            return;
        std::string request;
        char buffer[4096];
        // The request may arrive in pieces; the blank line ends its headers.
        while (request.find("\r\n\r\n") == std::string::npos) {
            const int got = recv(client, buffer, sizeof buffer, 0);
            if (got <= 0)
                break;
            request.append(buffer, static_cast<size_t>(got));
        }
        ++requests_;
        const std::string answer = "HTTP/1.1 200 OK\r\nContent-Type: " + contentType_ +
                                   "\r\nContent-Length: " + std::to_string(body_.size()) +
                                   "\r\nConnection: close\r\n\r\n" + body_;
        size_t sent = 0;
        // send may take only part of the data, so continue from where it stopped.
        while (sent < answer.size()) {
            const int n = send(client, answer.data() + sent, static_cast<int>(answer.size() - sent), 0);
            if (n <= 0)
                break;
            sent += static_cast<size_t>(n);
        }
        shutdown(client, SD_SEND);
        closesocket(client);
    }
}
#endif
