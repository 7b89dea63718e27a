// A TLS web server on 127.0.0.1 for tests: its own certificate (made at start, trusted only by the test's
// clients), one thread per connection, keep-alive, and a handler that chooses each answer.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testnet {

struct TRequest {
  std::string method;
  std::string path;
  std::string host;                            // without the port
  std::map<std::string, std::string> headers;  // names in lower case
  std::string body;
};

struct TResponse {
  enum Kind { Answer, Stall, Close };
  Kind kind = Answer;
  int status = 200;
  std::string reason = "OK";
  std::vector<std::string> headers;  // extra "Name: value" lines
  std::string body;
  // Answer: the body is sent in pieces of this size, each after the previous one was sent; 0 sends at once.
  size_t pieceSize = 0;
  // Called before each piece after the first (a handshake point for tests).
  std::function<void(size_t sent)> beforePiece;
};

class THttpsServer {
 public:
  using Handler = std::function<TResponse(const TRequest&)>;

  // hostNames: the names the certificate is valid for.
  explicit THttpsServer(const std::vector<std::string>& hostNames, Handler handler);
  ~THttpsServer();

  int Port() const { return port_; }
  const std::string& CertificatePem() const { return certPem_; }
  // A libcurl connect-to mapping of host:443 to this server.
  std::string ConnectTo(const std::string& host) const;
  // A port on 127.0.0.1 where nothing listens (connections are refused).
  static int ClosedPort();

  std::vector<TRequest> Requests();
  void ClearRequests();
  // Connections accepted so far.
  int Connections() const { return connections_.load(); }
  // Ends stalls and stops every connection; the destructor does it too.
  void Stop();

 private:
  void AcceptLoop();
  void Serve(int fd);

  Handler handler_;
  std::string certPem_;
  void* ctx_ = nullptr;  // SSL_CTX
  int listenFd_ = -1;
  int stopPipe_[2] = {-1, -1};
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::atomic<int> connections_{0};
  std::thread acceptThread_;
  std::mutex mutex_;
  std::vector<std::thread> workers_;
  std::vector<TRequest> requests_;
};

}  // namespace testnet
