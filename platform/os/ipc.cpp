#include "platform/os/ipc.h"

#include <dirent.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "platform/os/named_mutex.h"
#include "platform/os/process.h"

namespace os {

namespace {

using Clock = std::chrono::steady_clock;
using Deadline = std::optional<Clock::time_point>;  // none: wait as long as it takes

// ---- The wire: one request per connection, one reply -----------------------------------------------------
// Both ends run on the same machine, so numbers go in the machine's own byte order, and a sender's deadline
// goes as a time of the monotonic clock, which all processes share: the receiver withdraws a message exactly
// when its sender stops waiting.

constexpr uint32_t kMagic = 0x5A54574Du;
constexpr size_t kMaxNameUnits = 255;    // a registered message name, as Windows limits atom names
constexpr size_t kMaxKeyUnits = 4096;    // a class name or a title
constexpr int kMaxPendingSends = 64;     // sends waiting for the window's thread, per listener
constexpr int kRequestReadMs = 5000;     // a peer gets this long to hand over its request
constexpr size_t kMaxReadingPeers = 64;  // connections whose requests are still coming in, per listener
constexpr int kQueryMs = 3000;           // how long FindWindows waits for each listener to describe itself
constexpr char kSocketPrefix[] = "window-";
constexpr char kSocketSuffix[] = ".sock";
// Of a socket bound but not yet listening; as long as kSocketSuffix, so both names fit alike.
constexpr char kUnpublishedSuffix[] = ".bind";

enum class Op : uint8_t { Describe = 1, Post = 2, Send = 3 };

struct RequestHeader {
  uint32_t magic = kMagic;
  uint8_t op = 0;
  uint8_t reserved[3] = {};
  uint32_t msg = 0;  // 0: a registered message, named after the header
  uint32_t reserved2 = 0;
  int64_t deadlineNs = 0;  // the sender's deadline on the monotonic clock; 0: none
  uint64_t wParam = 0;
  int64_t lParam = 0;
  uint64_t dwData = 0;
  uint32_t nameUnits = 0;
  uint32_t payloadBytes = 0;
};

struct Reply {
  uint8_t status = 0;  // 1: delivered
  uint8_t reserved[7] = {};
  int64_t result = 0;
};

struct DescribeTail {
  uint32_t classUnits = 0;
  uint32_t titleUnits = 0;
};

int RemainingMs(const Deadline& deadline) {
  if (!deadline) return -1;
  auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now()).count();
  return left <= 0 ? 0 : static_cast<int>(std::min<int64_t>(left, 1 << 30));
}

bool Expired(const Deadline& deadline) { return deadline && Clock::now() >= *deadline; }

int64_t ToWire(const Deadline& deadline) {
  return deadline ? std::max<int64_t>(1, deadline->time_since_epoch() / std::chrono::nanoseconds(1)) : 0;
}

Deadline FromWire(int64_t ns) {
  if (ns <= 0) return std::nullopt;
  return Clock::time_point(std::chrono::duration_cast<Clock::duration>(std::chrono::nanoseconds(ns)));
}

Deadline After(int ms) { return Clock::now() + std::chrono::milliseconds(ms); }

// Reads exactly n bytes; false on end of stream, error, the deadline or a signal on wakeFd.
bool ReadAll(int fd, void* buf, size_t n, const Deadline& deadline, int wakeFd = -1) {
  auto* p = static_cast<char*>(buf);
  while (n > 0) {
    pollfd fds[2] = {{fd, POLLIN, 0}, {wakeFd, POLLIN, 0}};
    int r = poll(fds, wakeFd >= 0 ? 2 : 1, RemainingMs(deadline));
    if ((r < 0 && errno == EINTR) || (r == 0 && !Expired(deadline))) continue;
    if (r <= 0 || (wakeFd >= 0 && fds[1].revents)) return false;
    ssize_t got = recv(fd, p, n, MSG_DONTWAIT);
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (got <= 0) return false;
    p += got;
    n -= static_cast<size_t>(got);
  }
  return true;
}

bool WriteAll(int fd, const void* buf, size_t n, const Deadline& deadline) {
  auto* p = static_cast<const char*>(buf);
  while (n > 0) {
    pollfd pfd{fd, POLLOUT, 0};
    int r = poll(&pfd, 1, RemainingMs(deadline));
    if ((r < 0 && errno == EINTR) || (r == 0 && !Expired(deadline))) continue;
    if (r <= 0) return false;
    ssize_t put = send(fd, p, n, MSG_DONTWAIT | MSG_NOSIGNAL);
    if (put < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (put <= 0) return false;
    p += put;
    n -= static_cast<size_t>(put);
  }
  return true;
}

void SendReply(int fd, bool delivered, ui::LRESULT result) {
  Reply reply;
  reply.status = delivered ? 1 : 0;
  reply.result = result;
  WriteAll(fd, &reply, sizeof reply, After(kRequestReadMs));
}

bool ReadUnits(int fd, uint32_t count, rtl::String& out, const Deadline& deadline, int wakeFd = -1) {
  out.assign(count, u'\0');
  return count == 0 || ReadAll(fd, out.data(), count * sizeof(char16_t), deadline, wakeFd);
}

bool MakeSocketAddress(const std::string& path, sockaddr_un& addr) {
  addr = {};
  addr.sun_family = AF_UNIX;
  if (path.empty() || path.size() >= sizeof addr.sun_path || path.find('\0') != std::string::npos)
    return false;
  std::memcpy(addr.sun_path, path.data(), path.size());
  return true;
}

// The number this process gave a registered message name; 0 when it never registered the name (no window of
// this process can be waiting for that message then). Looks without registering, so that a peer cannot use
// up the numbers.
ui::UINT LocalRegisteredMessage(rtl::StringView name) {
  for (uint32_t msg = ui::kFirstRegisteredMessage; msg <= 0xFFFF; ++msg) {
    rtl::String known = ui::RegisteredMessageName(msg);
    if (known.empty()) return 0;
    if (rtl::SameText(known, name)) return msg;
  }
  return 0;
}

// ---- This process's listeners, for sends to them that must not go round through the socket ------------

struct LocalListener {
  ui::HWND window;
  int pid;
};

std::mutex g_localLock;
std::map<std::string, LocalListener> g_local;

std::optional<ui::HWND> LocalWindow(const std::string& address) {
  std::lock_guard lock(g_localLock);
  auto it = g_local.find(address);
  // A forked child inherits the map but not the listener's thread.
  if (it == g_local.end() || it->second.pid != getpid()) return std::nullopt;
  return it->second.window;
}

}  // namespace

// ---- Text of WM_COPYDATA -------------------------------------------------------------------------------

bool CopyDataText(const ui::COPYDATASTRUCT* data, rtl::String& text) {
  text.clear();
  if (!data || !data->lpData || data->cbData == 0) return true;
  if (data->cbData > kMaxCopyDataBytes) return false;
  const size_t units = data->cbData / sizeof(char16_t);
  const auto* bytes = static_cast<const unsigned char*>(data->lpData);
  for (size_t i = 0; i < units; ++i) {
    char16_t c;
    std::memcpy(&c, bytes + i * sizeof c, sizeof c);  // the sender's buffer need not be aligned
    if (c == u'\0') break;
    text.push_back(c);
  }
  return true;
}

// ---- Listener ------------------------------------------------------------------------------------------

namespace {

// A sent message waiting for the window's thread. It owns the connection, so the sender hears end of stream
// whenever the request is dropped unanswered.
struct PendingSend {
  int fd = -1;
  ui::UINT msg = 0;
  ui::WPARAM wParam = 0;
  ui::LPARAM lParam = 0;
  uintptr_t dwData = 0;
  std::vector<unsigned char> payload;
  Deadline deadline;

  ~PendingSend() {
    if (fd >= 0) close(fd);
  }
};

constexpr ui::UINT kRunPendingSend = ui::WM_USER + 1;

}  // namespace

struct TWindowListener::State {
  ui::HWND window = 0;
  ui::HWND relay = 0;  // a window of the same thread through which sends reach it
  std::string address;
  int listenFd = -1;
  int wakeFd = -1;
  std::thread thread;
  std::atomic<bool> foreignPeerLogged{false};

  std::mutex m;
  rtl::String className;
  rtl::String title;
  std::map<uint64_t, std::shared_ptr<PendingSend>> pending;
  uint64_t nextId = 1;

  ~State() {
    if (listenFd >= 0) close(listenFd);
    if (wakeFd >= 0) close(wakeFd);
  }

  // A connection whose request is still coming in. Requests are read as their bytes arrive, beside each
  // other, so a peer that is slow or silent holds up no one else.
  struct Incoming {
    int fd = -1;
    Clock::time_point deadline;
    std::vector<unsigned char> bytes;
    size_t needed = sizeof(RequestHeader);
  };

  void Serve() {
    std::vector<Incoming> incoming;
    auto drop = [&](size_t i) {
      close(incoming[i].fd);
      incoming.erase(incoming.begin() + static_cast<std::ptrdiff_t>(i));
    };
    for (;;) {
      std::vector<pollfd> fds = {{listenFd, POLLIN, 0}, {wakeFd, POLLIN, 0}};
      Deadline first;
      for (const Incoming& c : incoming) {
        fds.push_back({c.fd, POLLIN, 0});
        if (!first || c.deadline < *first) first = c.deadline;
      }
      int r = poll(fds.data(), fds.size(), RemainingMs(first));
      if (r < 0 && errno == EINTR) continue;
      if (r < 0 || fds[1].revents) {
        for (const Incoming& c : incoming) close(c.fd);
        return;
      }
      // Backwards, as served connections leave the list; fds holds them at the same places, two further on.
      for (size_t i = incoming.size(); i-- > 0;) {
        Incoming& c = incoming[i];
        if (fds[i + 2].revents && !ReadMore(c)) {
          drop(i);
        } else if (c.bytes.size() == c.needed) {
          Finish(c);
          incoming.erase(incoming.begin() + static_cast<std::ptrdiff_t>(i));
        } else if (Clock::now() >= c.deadline) {
          drop(i);
        }
      }
      if (!fds[0].revents) continue;
      int fd = accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd >= 0) {
        if (!FromThisUser(fd)) {
          close(fd);
          continue;
        }
        // Past the limit the peer that has waited longest gives way.
        if (incoming.size() >= kMaxReadingPeers) drop(0);
        incoming.push_back({fd, Clock::now() + std::chrono::milliseconds(kRequestReadMs), {}});
      } else if (errno != EINTR && errno != ECONNABORTED) {
        // Out of descriptors, say: the connection stays waiting, so pause before trying again.
        pollfd wake{wakeFd, POLLIN, 0};
        if (poll(&wake, 1, 100) > 0) {
          for (const Incoming& c : incoming) close(c.fd);
          return;
        }
      }
    }
  }

  // Takes what has arrived, up to the end of the request; false when the connection is to be dropped (end of
  // stream, an error, a request that can only be refused).
  static bool ReadMore(Incoming& c) {
    for (;;) {
      const size_t had = c.bytes.size();
      c.bytes.resize(c.needed);
      ssize_t got = recv(c.fd, c.bytes.data() + had, c.needed - had, MSG_DONTWAIT);
      c.bytes.resize(had + static_cast<size_t>(std::max<ssize_t>(got, 0)));
      if (got < 0) return errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK;
      if (got == 0) return false;
      if (c.bytes.size() < c.needed) continue;
      if (c.needed > sizeof(RequestHeader)) return true;
      RequestHeader h;
      std::memcpy(&h, c.bytes.data(), sizeof h);
      size_t tail = 0;
      if (!RequestTail(h, tail)) return false;
      c.needed += tail;
      if (tail == 0) return true;
    }
  }

  // The bytes that follow a header: its name and payload; false for a request that is refused unread.
  static bool RequestTail(const RequestHeader& h, size_t& bytes) {
    if (h.magic != kMagic) return false;
    const auto op = static_cast<Op>(h.op);
    bytes = 0;
    if (op == Op::Describe) return true;
    if (op != Op::Post && op != Op::Send) return false;
    // Only a registered message (by name) or a sent WM_COPYDATA crosses; bytes come only with WM_COPYDATA.
    const bool copyData = h.msg == ui::WM_COPYDATA;
    if (h.msg != 0 && !(copyData && op == Op::Send)) return false;
    if (copyData ? h.nameUnits != 0 : (h.nameUnits == 0 || h.nameUnits > kMaxNameUnits)) return false;
    if (h.payloadBytes > (copyData ? kMaxCopyDataBytes : 0)) return false;
    bytes = h.nameUnits * sizeof(char16_t) + h.payloadBytes;
    return true;
  }

  // Serves a whole request and closes its connection (or hands it to the window's thread).
  void Finish(Incoming& c) {
    RequestHeader h;
    std::memcpy(&h, c.bytes.data(), sizeof h);
    rtl::String name(h.nameUnits, u'\0');
    if (h.nameUnits) std::memcpy(name.data(), c.bytes.data() + sizeof h, h.nameUnits * sizeof(char16_t));
    const unsigned char* payload = c.bytes.data() + sizeof h + h.nameUnits * sizeof(char16_t);
    Handle(c.fd, h, name, std::vector<unsigned char>(payload, payload + h.payloadBytes));
  }

  bool FromThisUser(int fd) {
    ucred peer{};
    socklen_t len = sizeof peer;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &len) != 0 || len != sizeof peer) return false;
    if (peer.uid == geteuid()) return true;
    if (!foreignPeerLogged.exchange(true))
      std::fprintf(stderr,
                   "Ignored a window message from user %u: only the same user's programs may send them\n",
                   static_cast<unsigned>(peer.uid));
    return false;
  }

  // Takes the connection, whose whole request (checked by RequestTail) has been read.
  void Handle(int fd, const RequestHeader& h, const rtl::String& name, std::vector<unsigned char> payload) {
    auto pendingSend = std::make_shared<PendingSend>();
    pendingSend->fd = fd;
    const auto op = static_cast<Op>(h.op);
    if (op == Op::Describe) {
      Describe(fd);
      return;
    }
    const bool copyData = h.msg == ui::WM_COPYDATA;
    pendingSend->payload = std::move(payload);

    const ui::UINT msg = copyData ? ui::WM_COPYDATA : LocalRegisteredMessage(name);
    if (msg == 0) {
      // No window of this process knows the name: what the window would answer to it.
      SendReply(fd, true, 0);
      return;
    }
    if (op == Op::Post) {
      SendReply(
          fd,
          ui::PostMessage(window, msg, static_cast<ui::WPARAM>(h.wParam), static_cast<ui::LPARAM>(h.lParam)),
          0);
      return;
    }
    pendingSend->msg = msg;
    pendingSend->wParam = static_cast<ui::WPARAM>(h.wParam);
    pendingSend->lParam = static_cast<ui::LPARAM>(h.lParam);
    pendingSend->dwData = static_cast<uintptr_t>(h.dwData);
    pendingSend->deadline = FromWire(h.deadlineNs);
    uint64_t id;
    {
      std::lock_guard lock(m);
      if (static_cast<int>(pending.size()) >= kMaxPendingSends) return;
      id = nextId++;
      pending.emplace(id, pendingSend);
    }
    if (!ui::PostMessage(relay, kRunPendingSend, static_cast<ui::WPARAM>(id))) {
      std::lock_guard lock(m);
      pending.erase(id);
    }
  }

  void Describe(int fd) {
    rtl::String cls, ttl;
    {
      std::lock_guard lock(m);
      cls = className;
      ttl = title;
    }
    Reply reply;
    reply.status = 1;
    const DescribeTail tail{static_cast<uint32_t>(cls.size()), static_cast<uint32_t>(ttl.size())};
    std::string bytes;
    bytes.append(reinterpret_cast<const char*>(&reply), sizeof reply);
    bytes.append(reinterpret_cast<const char*>(&tail), sizeof tail);
    bytes.append(reinterpret_cast<const char*>(cls.data()), cls.size() * sizeof(char16_t));
    bytes.append(reinterpret_cast<const char*>(ttl.data()), ttl.size() * sizeof(char16_t));
    WriteAll(fd, bytes.data(), bytes.size(), After(kRequestReadMs));
  }

  // On the window's thread.
  static ui::LRESULT RunPendingSend(const std::weak_ptr<State>& weak, ui::UINT msg, ui::WPARAM id) {
    if (msg != kRunPendingSend) return ui::DefWindowProc(0, msg, id, 0);
    std::shared_ptr<State> self = weak.lock();  // the window's procedure may end the listener
    if (!self) return 0;
    std::shared_ptr<PendingSend> send;
    {
      std::lock_guard lock(self->m);
      auto it = self->pending.find(static_cast<uint64_t>(id));
      if (it == self->pending.end()) return 0;
      send = std::move(it->second);
      self->pending.erase(it);
    }
    if (Expired(send->deadline)) return 0;  // the sender has stopped waiting
    ui::LRESULT result;
    if (send->msg == ui::WM_COPYDATA) {
      ui::COPYDATASTRUCT data;
      data.dwData = send->dwData;
      data.cbData = static_cast<uint32_t>(send->payload.size());
      data.lpData = send->payload.empty() ? nullptr : send->payload.data();
      result =
          ui::SendMessage(self->window, ui::WM_COPYDATA, send->wParam, reinterpret_cast<ui::LPARAM>(&data));
    } else {
      result = ui::SendMessage(self->window, send->msg, send->wParam, send->lParam);
    }
    SendReply(send->fd, true, result);
    return 0;
  }
};

TWindowListener::TWindowListener(std::shared_ptr<State> state) : state_(std::move(state)) {}

std::unique_ptr<TWindowListener> TWindowListener::Open(ui::HWND window, rtl::StringView className,
                                                       rtl::StringView title) {
  if (!ui::IsWindow(window)) return nullptr;
  const std::string folder = RuntimeFolder();
  if (folder.empty()) return nullptr;
  // Killed programs cannot remove their sockets; the next listener does.
  RemoveLeftoversOfEndedRuns(folder, kSocketPrefix);
  uint64_t token = 0;
  if (getrandom(&token, sizeof token, 0) != static_cast<ssize_t>(sizeof token)) return nullptr;
  char name[64];
  std::snprintf(name, sizeof name, "%s%d-%016llx", kSocketPrefix, static_cast<int>(getpid()),
                static_cast<unsigned long long>(token));

  auto state = std::make_shared<State>();
  state->window = window;
  state->address = folder + "/" + name + kSocketSuffix;
  state->className = rtl::String(className.substr(0, kMaxKeyUnits));
  state->title = rtl::String(title.substr(0, kMaxKeyUnits));
  // Bound under a name that scans skip and given its own name once it listens: a scan that met the socket
  // between the two would find it refusing and remove it as a dead one's.
  const std::string unpublished = folder + "/" + name + kUnpublishedSuffix;
  sockaddr_un addr;
  if (!MakeSocketAddress(unpublished, addr)) return nullptr;
  state->listenFd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (state->listenFd < 0 ||
      bind(state->listenFd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0)
    return nullptr;
  std::weak_ptr<State> weak = state;
  if (listen(state->listenFd, 16) == 0 && rename(unpublished.c_str(), state->address.c_str()) == 0 &&
      (state->wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) >= 0)
    state->relay = ui::CreateMessageWindow(
        [weak](ui::UINT msg, ui::WPARAM w, ui::LPARAM) { return State::RunPendingSend(weak, msg, w); },
        u"TWindowListenerRelay");
  if (!state->relay) {
    unlink(unpublished.c_str());
    unlink(state->address.c_str());
    return nullptr;
  }
  state->thread = std::thread([raw = state.get()] { raw->Serve(); });
  {
    std::lock_guard lock(g_localLock);
    g_local[state->address] = LocalListener{window, static_cast<int>(getpid())};
  }
  return std::unique_ptr<TWindowListener>(new TWindowListener(std::move(state)));
}

TWindowListener::~TWindowListener() {
  {
    std::lock_guard lock(g_localLock);
    g_local.erase(state_->address);
  }
  // An eventfd write fails only when its counter is full, and then the thread is woken already.
  const uint64_t one = 1;
  [[maybe_unused]] ssize_t woken = write(state_->wakeFd, &one, sizeof one);
  state_->thread.join();
  ui::DestroyWindow(state_->relay);  // its waiting posted messages go with it
  {
    std::lock_guard lock(state_->m);
    state_->pending.clear();
  }
  unlink(state_->address.c_str());
}

const std::string& TWindowListener::Address() const { return state_->address; }
ui::HWND TWindowListener::Window() const { return state_->window; }

void TWindowListener::SetTitle(rtl::StringView title) {
  std::lock_guard lock(state_->m);
  state_->title = rtl::String(title.substr(0, kMaxKeyUnits));
}

// ---- Sending -------------------------------------------------------------------------------------------

namespace {

// Connects without waiting for a listener that is too busy to take the connection. errorCode: errno.
int Connect(const std::string& address, int& errorCode) {
  errorCode = 0;
  sockaddr_un addr;
  if (!MakeSocketAddress(address, addr)) {
    errorCode = ENAMETOOLONG;
    return -1;
  }
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) {
    errorCode = errno;
    return -1;
  }
  if (connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
    errorCode = errno;
    close(fd);
    return -1;
  }
  return fd;
}

class Connection {
 public:
  explicit Connection(int fd) : fd_(fd) {}
  ~Connection() {
    if (fd_ >= 0) close(fd_);
  }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

bool Query(const std::string& address, TRemoteWindow& window, bool& stale) {
  stale = false;
  int err = 0;
  Connection c(Connect(address, err));
  if (c.fd() < 0) {
    stale = err == ECONNREFUSED;
    return false;
  }
  const Deadline deadline = After(kQueryMs);
  RequestHeader h;
  h.op = static_cast<uint8_t>(Op::Describe);
  Reply reply;
  DescribeTail tail;
  if (!WriteAll(c.fd(), &h, sizeof h, deadline) || !ReadAll(c.fd(), &reply, sizeof reply, deadline) ||
      reply.status != 1 || !ReadAll(c.fd(), &tail, sizeof tail, deadline) || tail.classUnits > kMaxKeyUnits ||
      tail.titleUnits > kMaxKeyUnits)
    return false;
  TRemoteWindow w;
  if (!ReadUnits(c.fd(), tail.classUnits, w.ClassName, deadline) ||
      !ReadUnits(c.fd(), tail.titleUnits, w.Title, deadline))
    return false;
  ucred peer{};
  socklen_t len = sizeof peer;
  if (getsockopt(c.fd(), SOL_SOCKET, SO_PEERCRED, &peer, &len) == 0) w.ProcessId = peer.pid;
  w.Address = address;
  window = std::move(w);
  return true;
}

// Builds and runs one post or send; the caller has checked that the message crosses.
// A post waits for its delivery only as long as a peer gets to hand over a request.
bool Exchange(const TRemoteWindow& window, Op op, ui::UINT msg, ui::WPARAM wParam, ui::LPARAM lParam,
              const Deadline& deadline, ui::LRESULT* result) {
  RequestHeader h;
  h.op = static_cast<uint8_t>(op);
  h.wParam = wParam;
  if (op == Op::Send) h.deadlineNs = ToWire(deadline);
  rtl::String name;
  const void* payload = nullptr;
  if (msg == ui::WM_COPYDATA) {
    const auto* data = reinterpret_cast<const ui::COPYDATASTRUCT*>(lParam);
    h.msg = ui::WM_COPYDATA;
    if (data) {
      if (data->cbData > kMaxCopyDataBytes) return false;
      h.dwData = data->dwData;
      if (data->lpData && data->cbData) {
        h.payloadBytes = data->cbData;
        payload = data->lpData;
      }
    }
  } else {
    name = ui::RegisteredMessageName(msg);
    if (name.empty() || name.size() > kMaxNameUnits) return false;
    h.nameUnits = static_cast<uint32_t>(name.size());
    h.lParam = lParam;
  }
  int err = 0;
  Connection c(Connect(window.Address, err));
  Reply reply;
  if (c.fd() < 0 || !WriteAll(c.fd(), &h, sizeof h, deadline) ||
      !WriteAll(c.fd(), name.data(), name.size() * sizeof(char16_t), deadline) ||
      !WriteAll(c.fd(), payload, h.payloadBytes, deadline) ||
      !ReadAll(c.fd(), &reply, sizeof reply, deadline) || reply.status != 1)
    return false;
  if (result) *result = static_cast<ui::LRESULT>(reply.result);
  return true;
}

bool Crosses(ui::UINT msg) { return msg == ui::WM_COPYDATA || msg >= ui::kFirstRegisteredMessage; }

bool Send(const TRemoteWindow& window, ui::UINT msg, ui::WPARAM wParam, ui::LPARAM lParam,
          std::optional<uint32_t> timeoutMs, ui::LRESULT* result) {
  if (result) *result = 0;
  if (!Crosses(msg)) return false;
  if (msg == ui::WM_COPYDATA) {
    const auto* data = reinterpret_cast<const ui::COPYDATASTRUCT*>(lParam);
    if (data && data->cbData > kMaxCopyDataBytes) return false;
  }
  if (std::optional<ui::HWND> local = LocalWindow(window.Address)) {
    if (!timeoutMs) {
      if (!ui::IsWindow(*local)) return false;
      ui::LRESULT r = ui::SendMessage(*local, msg, wParam, lParam);
      if (result) *result = r;
      return true;
    }
    return ui::SendMessageTimeout(*local, msg, wParam, lParam, *timeoutMs, result);
  }
  const Deadline deadline = timeoutMs ? After(static_cast<int>(std::min(*timeoutMs, 1u << 30))) : Deadline();
  return Exchange(window, Op::Send, msg, wParam, lParam, deadline, result);
}

}  // namespace

bool QueryWindow(const std::string& address, TRemoteWindow& window) {
  bool stale = false;
  return Query(address, window, stale);
}

std::vector<TRemoteWindow> FindWindows(rtl::StringView className, rtl::StringView title) {
  std::vector<TRemoteWindow> found;
  const std::string folder = RuntimeFolder();
  if (folder.empty()) return found;
  std::vector<std::string> names;
  if (DIR* dir = opendir(folder.c_str())) {
    while (dirent* e = readdir(dir)) {
      std::string_view n(e->d_name);
      if (n.starts_with(kSocketPrefix) && n.ends_with(kSocketSuffix)) names.emplace_back(n);
    }
    closedir(dir);
  }
  std::sort(names.begin(), names.end());
  for (const std::string& n : names) {
    const std::string address = folder + "/" + n;
    TRemoteWindow w;
    bool stale = false;
    if (!Query(address, w, stale)) {
      if (stale) unlink(address.c_str());  // no one listens there any more
      continue;
    }
    if ((className.empty() || w.ClassName == className) && (title.empty() || w.Title == title))
      found.push_back(std::move(w));
  }
  return found;
}

bool PostWindowMessage(const TRemoteWindow& window, ui::UINT msg, ui::WPARAM wParam, ui::LPARAM lParam) {
  if (msg < ui::kFirstRegisteredMessage) return false;
  if (std::optional<ui::HWND> local = LocalWindow(window.Address))
    return ui::PostMessage(*local, msg, wParam, lParam);
  return Exchange(window, Op::Post, msg, wParam, lParam, After(kRequestReadMs), nullptr);
}

bool SendWindowMessage(const TRemoteWindow& window, ui::UINT msg, ui::WPARAM wParam, ui::LPARAM lParam,
                       ui::LRESULT* result) {
  return Send(window, msg, wParam, lParam, std::nullopt, result);
}

bool SendWindowMessageTimeout(const TRemoteWindow& window, ui::UINT msg, ui::WPARAM wParam, ui::LPARAM lParam,
                              uint32_t timeoutMs, ui::LRESULT* result) {
  return Send(window, msg, wParam, lParam, timeoutMs, result);
}

}  // namespace os
