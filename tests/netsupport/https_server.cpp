/*
 * Runs a small HTTPS server on the loopback interface inside the test program. The constructor
 * makes a self-signed certificate for the given host names, listens on a port the system picks and
 * starts a thread that accepts connections. Each connection gets its own thread, which reads
 * requests, records them and sends what the handler answers until one side ends it. The mutex
 * guards the recorded requests and the list of threads. Stop writes one byte to a pipe that the
 * waiting threads also poll, then joins them.
 */
#include "tests/netsupport/https_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace testnet {

namespace {

void Check(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string("test server: ") + what);
}

std::string Lower(std::string s) {
  // The lambda takes unsigned char because std::tolower is undefined for negative values, which a
  // plain char may hold.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t");
  // The carriage return is stripped at the end only: " close \r" gives "close". A value of blanks
  // alone gives an empty string.
  size_t e = s.find_last_not_of(" \t\r");
  return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

}  // namespace

THttpsServer::THttpsServer(const std::vector<std::string>& hostNames, Handler handler)
    : handler_(std::move(handler)) {
  // A client that goes away mid-answer must not end the test program.
  signal(SIGPIPE, SIG_IGN);
  EVP_PKEY* key = EVP_EC_gen("P-256");
  Check(key, "key");
  X509* cert = X509_new();
  // The stored number is one less than the version: 2 means version 3, which extensions require.
  X509_set_version(cert, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
  // Validity starts an hour in the past, so a small clock difference does no harm, and ends a day
  // from now.
  X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert), 86400);
  X509_set_pubkey(cert, key);
  X509_NAME* name = X509_get_subject_name(cert);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("test server"),
                             -1, -1, 0);
  // Issuer and subject are the same, and the certificate is signed with its own key, so a client
  // can verify it by trusting certPem_ itself.
  X509_set_issuer_name(cert, name);
  std::string san;
  // Two hosts "a.test" and "b.test" give "DNS:a.test,DNS:b.test".
  for (const std::string& h : hostNames) san += (san.empty() ? "DNS:" : ",DNS:") + h;
  X509V3_CTX v3;
  X509V3_set_ctx_nodb(&v3);
  X509V3_set_ctx(&v3, cert, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &v3, NID_subject_alt_name, san.c_str());
  Check(ext, "subject alternative names");
  X509_add_ext(cert, ext, -1);
  X509_EXTENSION_free(ext);
  // Signing comes after the last change to the certificate, because the signature covers all the
  // fields set above.
  Check(X509_sign(cert, key, EVP_sha256()) > 0, "sign");

  BIO* bio = BIO_new(BIO_s_mem());
  PEM_write_bio_X509(bio, cert);
  char* data = nullptr;
  long len = BIO_get_mem_data(bio, &data);
  // The text belongs to the BIO, so it is copied before the BIO is freed.
  certPem_.assign(data, static_cast<size_t>(len));
  BIO_free(bio);

  SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
  Check(ctx && SSL_CTX_use_certificate(ctx, cert) == 1 && SSL_CTX_use_PrivateKey(ctx, key) == 1, "context");
  // The context holds its own references to certificate and key, so these can go.
  X509_free(cert);
  EVP_PKEY_free(key);
  ctx_ = ctx;

  Check(pipe(stopPipe_) == 0, "pipe");
  listenFd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  Check(listenFd_ >= 0, "socket");
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  Check(bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0, "bind");
  Check(listen(listenFd_, 64) == 0, "listen");
  // The address was bound with port 0, so the real port is known only by asking the socket.
  socklen_t alen = sizeof addr;
  getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &alen);
  port_ = ntohs(addr.sin_port);
  // The thread starts last because it uses the pipe, the socket and the context.
  acceptThread_ = std::thread([this] { AcceptLoop(); });
}

THttpsServer::~THttpsServer() {
  Stop();
  SSL_CTX_free(static_cast<SSL_CTX*>(ctx_));
  close(stopPipe_[0]);
  close(stopPipe_[1]);
}

void THttpsServer::Stop() {
  // Only the first call does the work, so the destructor may follow an explicit Stop.
  if (stopping_.exchange(true)) return;
  char c = 0;
  (void)!write(stopPipe_[1], &c, 1);
  // The accept thread ends first, after which no worker can be added. A handler that blocks must
  // be released before Stop, or the joins below wait for it.
  if (acceptThread_.joinable()) acceptThread_.join();
  std::vector<std::thread> workers;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // The workers are taken out under the lock but joined without it, since a worker needs the
    // same mutex to record a request.
    workers.swap(workers_);
  }
  for (std::thread& t : workers) t.join();
  close(listenFd_);
}

std::string THttpsServer::ConnectTo(const std::string& host) const {
  // This is the form of libcurl's connect-to entries: requests for the host at port 443 go to this
  // server's port instead.
  return host + ":443:127.0.0.1:" + std::to_string(port_);
}

// Binds a port without listening, notes its number and closes it, so that a connection to it finds
// nobody. The port is not reserved afterwards.
int THttpsServer::ClosedPort() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t alen = sizeof addr;
  getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &alen);
  close(fd);
  return ntohs(addr.sin_port);
}

std::vector<TRequest> THttpsServer::Requests() {
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_;
}

void THttpsServer::ClearRequests() {
  std::lock_guard<std::mutex> lock(mutex_);
  requests_.clear();
}

void THttpsServer::AcceptLoop() {
  while (true) {
    pollfd fds[2] = {{listenFd_, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) continue;
    // The byte in the pipe is never read, so it stays visible to this thread and to every worker.
    if (fds[1].revents) return;
    int fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    ++connections_;
    std::lock_guard<std::mutex> lock(mutex_);
    workers_.emplace_back([this, fd] { Serve(fd); });
  }
}

void THttpsServer::Serve(int fd) {
  SSL* ssl = SSL_new(static_cast<SSL_CTX*>(ctx_));
  SSL_set_fd(ssl, fd);
  // Waits until the socket can be read; False when the server stops first or the peer went away.
  auto wait = [&]() {
    // Bytes already decrypted inside the SSL object do not show on the socket, and poll could wait
    // for them in vain.
    if (SSL_pending(ssl) > 0) return true;
    pollfd fds[2] = {{fd, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) return false;
    return fds[1].revents == 0;
  };
  auto readSome = [&](std::string& buf) {
    if (!wait()) return false;
    char tmp[16384];
    int n = SSL_read(ssl, tmp, sizeof tmp);
    if (n <= 0) return false;
    buf.append(tmp, static_cast<size_t>(n));
    return true;
  };
  auto sendAll = [&](const std::string& s) {
    return s.empty() || SSL_write(ssl, s.data(), int(s.size())) > 0;
  };

  // Waiting before the handshake lets Stop end a connection whose client never sends anything.
  if (wait() && SSL_accept(ssl) == 1) {
    std::string buf;
    bool open = true;
    while (open) {
      size_t end;
      while ((end = buf.find("\r\n\r\n")) == std::string::npos)
        if (!readSome(buf)) goto done;
      TRequest req;
      {
        std::string head = buf.substr(0, end);
        // What follows the blank line stays in buf: it is the start of the body or of the next
        // request.
        buf.erase(0, end + 4);
        size_t lineEnd = head.find("\r\n");
        std::string first = head.substr(0, lineEnd);
        size_t sp1 = first.find(' '), sp2 = first.rfind(' ');
        req.method = first.substr(0, sp1);
        // In "GET /f/a.skn HTTP/1.1" the spaces are at 3 and 12, so the path is the 8 characters
        // from 4.
        req.path = first.substr(sp1 + 1, sp2 - sp1 - 1);
        size_t pos = lineEnd == std::string::npos ? head.size() : lineEnd + 2;
        while (pos < head.size()) {
          size_t e = head.find("\r\n", pos);
          if (e == std::string::npos) e = head.size();
          std::string line = head.substr(pos, e - pos);
          size_t colon = line.find(':');
          if (colon != std::string::npos)
            req.headers[Lower(line.substr(0, colon))] = Trim(line.substr(colon + 1));
          pos = e + 2;
        }
        // Drops the port: "a.test:443" becomes "a.test". Without a host header the result is
        // empty.
        req.host = req.headers["host"].substr(0, req.headers["host"].find(':'));
      }
      size_t length = req.headers.count("content-length") ? std::stoul(req.headers["content-length"]) : 0;
      while (buf.size() < length)
        if (!readSome(buf)) goto done;
      req.body = buf.substr(0, length);
      buf.erase(0, length);
      {
        std::lock_guard<std::mutex> lock(mutex_);
        // Recorded before the handler runs, so a client that has its answer finds the request
        // listed. The lock is gone by then, and handlers of several connections may run at once.
        requests_.push_back(req);
      }
      TResponse res = handler_(req);
      if (res.kind == TResponse::Close) break;
      if (res.kind == TResponse::Stall) {
        // Sends nothing and holds the connection until the client hangs up or the server stops;
        // further data from the client does not end the wait.
        pollfd fds[2] = {{fd, POLLRDHUP, 0}, {stopPipe_[0], POLLIN, 0}};
        poll(fds, 2, -1);
        break;
      }
      std::string out = "HTTP/1.1 " + std::to_string(res.status) + " " + res.reason + "\r\n";
      for (const std::string& h : res.headers) out += h + "\r\n";
      out += "Content-Length: " + std::to_string(res.body.size()) + "\r\n\r\n";
      if (req.method == "HEAD") {
        open = sendAll(out);
        continue;
      }
      size_t piece = res.pieceSize ? res.pieceSize : res.body.size();
      out += res.body.substr(0, piece);
      open = sendAll(out);
      // The first piece went out with the headers. A body of 2500 in pieces of 1000 calls
      // beforePiece with 1000 and 2000, each time with the bytes already sent.
      for (size_t sent = piece; open && sent < res.body.size(); sent += piece) {
        if (stopping_) goto done;
        if (res.beforePiece) res.beforePiece(sent);
        open = sendAll(res.body.substr(sent, piece));
      }
    }
  }
done:
  // SSL_free leaves a descriptor given by SSL_set_fd open, so it is closed separately.
  SSL_free(ssl);
  close(fd);
}

}  // namespace testnet
