// Files for download tests on the TLS test server, for one host name: "/f/slow.skn" is sent in pieces and
// holds after the first two until released, "/f/moved.skn" answers a redirect, "/f/missing.skn" and
// anything outside "/f/" and "/dl/" answer 404, every other path the body. HEAD answers carry the length.
#pragma once

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "tests/netsupport/https_server.h"

namespace testnet {

class TFileServer {
 public:
  TFileServer(const std::string& host, size_t size) : host_(host) {
    body.resize(size);
    for (size_t i = 0; i < size; ++i) body[i] = static_cast<char>('a' + i % 26);
  }
  ~TFileServer() {
    Release();
    server.Stop();
  }

  std::string Url(const std::string& path) const { return "https://" + host_ + path; }
  // Lets a held slow transfer go on.
  void Release() { release = true; }

  std::string body;
  std::atomic<bool> reachedSlow{false};

 private:
  TResponse Answer(const TRequest& r) {
    TResponse res;
    if (r.path == "/f/slow.skn") {
      res.body = body;
      res.pieceSize = 1000;
      res.beforePiece = [this](size_t sent) {
        if (sent < 2000) return;
        reachedSlow = true;
        while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(2));
      };
    } else if (r.path == "/f/moved.skn") {
      res.status = 302;
      res.reason = "Found";
      res.headers = {"Location: /f/a.skn"};
    } else if (r.path != "/f/missing.skn" && (r.path.starts_with("/f/") || r.path.starts_with("/dl/"))) {
      res.body = body;
    } else {
      res.status = 404;
      res.reason = "Not Found";
    }
    if (r.method == "HEAD") res.headers.push_back("Content-Length: " + std::to_string(res.body.size()));
    return res;
  }

  std::string host_;
  std::atomic<bool> release{false};

 public:
  // Last, so that it stops before what its handler reads goes.
  THttpsServer server{{host_}, [this](const TRequest& r) { return Answer(r); }};
};

}  // namespace testnet
