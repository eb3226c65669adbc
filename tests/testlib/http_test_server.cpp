/*
 * Serves HTTP on a loopback port from a background thread and answers from scripted replies, then
 * from answerers by path prefix, then with 404. GET and POST alike end in State::handle, which
 * logs the request, waits while the server is held, picks a reply under the lock and sends it
 * outside the lock. One mutex guards the routes, the log and the flags; one condition variable
 * announces new requests, release and stop. Stopping raises its flag first, so that waiting
 * handlers finish before the thread is joined.
 */
#include "testlib/http_test_server.h"

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace orv::test {

namespace {

using Steady = std::chrono::steady_clock;

// Header names ignore case. Lowering by hand keeps the comparison independent of the process
// locale, which tests may change.
bool sameAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A form field as sent: '+' for a space, %XX for a byte.
std::string decodeFormText(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // An incomplete or malformed escape such as "%4" or "%zz" is kept as it stands.
    if (text[i] == '+') {
      out += ' ';
    } else if (text[i] == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 &&
               hexValue(text[i + 2]) >= 0) {
      // "%2B" gives 2 * 16 + 11 = 43, a '+'. Decoded bytes are not looked at again, so it does not
      // turn into a space.
      out += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// Splits before decoding, so an escaped '&' or '=' stays inside its value. "a=1&&b" gives a with
// "1" and b with an empty value; order and repeated names are kept.
std::vector<std::pair<std::string, std::string>> formFields(std::string_view body) {
  std::vector<std::pair<std::string, std::string>> fields;
  while (!body.empty()) {
    const std::size_t amp = body.find('&');
    const std::string_view field = body.substr(0, amp);
    const std::size_t eq = field.find('=');
    if (!field.empty()) {
      fields.emplace_back(decodeFormText(field.substr(0, eq)),
                          eq == std::string_view::npos ? "" : decodeFormText(field.substr(eq + 1)));
    }
    if (amp == std::string_view::npos) break;
    body.remove_prefix(amp + 1);
  }
  return fields;
}

}  // namespace

std::optional<std::string> HttpTestServer::Request::formItem(std::string_view name) const {
  for (const auto& [key, value] : formItems) {
    // The first of several fields with the same name wins.
    if (key == name) return value;
  }
  return std::nullopt;
}

std::optional<std::string> HttpTestServer::Request::header(std::string_view name) const {
  for (const auto& [key, value] : headers) {
    if (sameAsciiCase(key, name)) return value;
  }
  return std::nullopt;
}

std::optional<std::string> HttpTestServer::Request::queryItem(std::string_view name) const {
  for (const auto& [key, value] : queryItems) {
    if (key == name) return value;
  }
  return std::nullopt;
}

// Shared by the caller's threads and the server's. `port` is written before the serving thread
// starts; the flags, routes and log need the mutex.
struct HttpTestServer::State {
  httplib::Server server;
  std::thread thread;
  int port = 0;
  Steady::time_point started = Steady::now();

  mutable std::mutex mutex;
  mutable std::condition_variable changed;
  bool stopping = false;
  bool held = false;
  struct Script {
    std::vector<Reply> replies;
    // Counts the requests served and may run past the end of `replies`.
    std::size_t next = 0;
  };
  std::map<std::string, Script> scripts;
  std::map<std::string, Answerer> answerers;  // by path prefix
  std::vector<Request> log;

  // Waits `seconds` unless the server stops first.
  void pause(double seconds) {
    std::unique_lock lock(mutex);
    // News of a request or a release also wakes this wait, but the condition sends it back; only
    // stopping or the time ends it.
    changed.wait_for(lock, std::chrono::duration<double>(seconds), [&] { return stopping; });
  }

  void handle(const httplib::Request& request, httplib::Response& response) {
    Request entry;
    entry.method = request.method;
    entry.body = request.body;
    // Compares just the beginning, as a charset may follow the type.
    if (request.get_header_value("Content-Type").starts_with("application/x-www-form-urlencoded")) {
      entry.formItems = formFields(request.body);
    }
    entry.path = request.path;
    entry.target = request.target;
    for (const auto& [key, value] : request.headers) entry.headers.emplace_back(key, value);
    for (const auto& [key, value] : request.params) entry.queryItems.emplace_back(key, value);
    entry.time = std::chrono::duration<double>(Steady::now() - started).count();

    std::optional<Reply> reply;
    Answerer answerer;
    {
      std::unique_lock lock(mutex);
      // Logged before the hold, so that waitForRequests() can see a request that is still
      // unanswered.
      log.push_back(entry);
      changed.notify_all();
      changed.wait(lock, [&] { return !held || stopping; });
      // A route for the whole target (path and query) wins over the path's.
      auto script = scripts.find(request.target);
      if (script == scripts.end()) script = scripts.find(request.path);
      // A script without replies counts as no route and leaves the request to the answerers.
      if (script != scripts.end() && !script->second.replies.empty()) {
        auto& s = script->second;
        // The last reply repeats: with two replies, the third request uses min(2, 1) = 1, the
        // second one again.
        reply = s.replies[std::min(s.next, s.replies.size() - 1)];
        ++s.next;
      } else {
        std::size_t longest = 0;
        for (const auto& [prefix, candidate] : answerers) {
          // The longest matching prefix wins: "/ws/2" beats "/ws" for "/ws/2/recording". Comparing
          // with >= lets an empty prefix serve as a catch-all.
          if (request.path.starts_with(prefix) && prefix.size() >= longest) {
            longest = prefix.size();
            answerer = candidate;
          }
        }
      }
    }
    // Called on a copy and without the lock, so a slow answerer holds up no other request and may
    // itself use the server's methods. Requests can run it at the same time, so it must guard its
    // own state.
    if (answerer) reply = answerer(entry);
    if (!reply) {
      response.status = 404;
      response.set_content("not found", "text/plain");
      return;
    }
    if (reply->delay > 0) pause(reply->delay);
    response.status = reply->status;
    for (const auto& [name, value] : reply->headers) response.set_header(name.c_str(), value);
    if (reply->drop) {
      // Promise a body, then close the connection without sending it.
      response.set_content_provider(
          reply->body.size() + 64, reply->contentType,
          [](std::size_t, std::size_t, httplib::DataSink&) { return false; });
      return;
    }
    if (reply->endless) {
      // The same piece is sent until the client goes away or the server stops. The flag is read
      // before each piece, under a lock that is dropped before the write, which may block.
      const std::string piece = reply->body.empty() ? std::string(4096, 'x') : reply->body;
      response.set_chunked_content_provider(reply->contentType,
                                            [this, piece](std::size_t, httplib::DataSink& sink) {
                                              {
                                                std::lock_guard lock(mutex);
                                                if (stopping) return false;
                                              }
                                              return sink.write(piece.data(), piece.size());
                                            });
      return;
    }
    response.set_content(reply->body, reply->contentType.c_str());
  }
};

// Wraps an answerer so that some questions fail once and succeed when asked again. With `every` 3
// and two faults, the 1st, 4th and 7th new questions get the first, second and first fault.
HttpTestServer::Answerer HttpTestServer::withFaults(Answerer answerer, QuestionOf question,
                                                    std::size_t every, std::vector<Reply> faults) {
  struct Schedule {
    std::mutex mutex;
    std::map<std::string, std::size_t> asked;  // requests so far, by question
    std::size_t questions = 0;
    std::size_t faultsGiven = 0;
  };
  // Held by pointer because the returned function is copied for each request; all copies must
  // count together.
  auto schedule = std::make_shared<Schedule>();
  return [=](const Request& request) -> Reply {
    const std::string asked = question(request);
    {
      std::lock_guard lock(schedule->mutex);
      const std::size_t before = schedule->asked[asked]++;
      // Only the first request of a question advances the question count, so retries do not shift
      // the schedule. Zero for `every` or an empty fault list turns the faults off, and the test
      // order avoids a division by zero.
      if (before == 0 && every > 0 && !faults.empty() && schedule->questions++ % every == 0) {
        return faults[schedule->faultsGiven++ % faults.size()];
      }
    }
    return answerer(request);
  };
}

HttpTestServer::HttpTestServer() : state_(std::make_shared<State>()) {
  State* state = state_.get();
  // One request per connection, so stopping never waits for idle keep-alives.
  state->server.set_keep_alive_max_count(1);
  // A POST goes through the server's routing, which reads its body first.
  state->server.set_pre_routing_handler(
      [state](const httplib::Request& request, httplib::Response& response) {
        if (request.method == "POST") return httplib::Server::HandlerResponse::Unhandled;
        state->handle(request, response);
        return httplib::Server::HandlerResponse::Handled;
      });
  state->server.Post(".*", [state](const httplib::Request& request, httplib::Response& response) {
    state->handle(request, response);
  });
  // Binding here rather than in the thread makes the port known at once and lets a failure throw
  // before there is a thread to join.
  state->port = state->server.bind_to_any_port("127.0.0.1");
  if (state->port <= 0) throw std::runtime_error("the test server could not bind a port");
  // The wait below returns only when the server runs, so neither a first request nor an early
  // stop() can come before it listens.
  state->thread = std::thread([state] { state->server.listen_after_bind(); });
  while (!state->server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

HttpTestServer::~HttpTestServer() {
  stop();
}

int HttpTestServer::port() const {
  return state_->port;
}

std::string HttpTestServer::url(std::string_view pathAndQuery) const {
  // The argument is pasted right after the port, so it has to begin with '/'.
  return "http://127.0.0.1:" + std::to_string(state_->port) + std::string(pathAndQuery);
}

void HttpTestServer::route(const std::string& path, Reply reply) {
  script(path, {std::move(reply)});
}

void HttpTestServer::script(const std::string& path, std::vector<Reply> replies) {
  std::lock_guard lock(state_->mutex);
  // Replacing a script also starts it over at its first reply.
  state_->scripts[path] = State::Script{std::move(replies), 0};
}

void HttpTestServer::answer(const std::string& pathPrefix, Answerer answerer) {
  std::lock_guard lock(state_->mutex);
  state_->answerers[pathPrefix] = std::move(answerer);
}

void HttpTestServer::redirect(const std::string& path, const std::string& location, int status) {
  Reply reply;
  reply.status = status;
  reply.contentType = "text/plain";
  reply.headers.emplace_back("Location", location);
  route(path, std::move(reply));
}

void HttpTestServer::hold() {
  std::lock_guard lock(state_->mutex);
  state_->held = true;
}

void HttpTestServer::release() {
  {
    std::lock_guard lock(state_->mutex);
    // The flag changes under the lock, so a handler about to wait cannot miss the notification.
    state_->held = false;
  }
  state_->changed.notify_all();
}

std::vector<HttpTestServer::Request> HttpTestServer::requests() const {
  std::lock_guard lock(state_->mutex);
  // A copy, which the caller can read while further requests arrive.
  return state_->log;
}

std::vector<HttpTestServer::Request> HttpTestServer::requests(const std::string& path) const {
  std::vector<Request> matching;
  for (auto& request : requests()) {
    // Moves out of that copy, not out of the log. The path is compared without its query.
    if (request.path == path) matching.push_back(std::move(request));
  }
  return matching;
}

bool HttpTestServer::waitForRequests(const std::string& path, std::size_t count,
                                     double timeout) const {
  std::unique_lock lock(state_->mutex);
  // Requests logged before the call count too, so this may return at once; false means that the
  // time ran out.
  return state_->changed.wait_for(lock, std::chrono::duration<double>(timeout), [&] {
    std::size_t seen = 0;
    for (const auto& request : state_->log) seen += request.path == path ? 1 : 0;
    return seen >= count;
  });
}

void HttpTestServer::stop() {
  {
    std::lock_guard lock(state_->mutex);
    // A second call, such as the destructor's after an explicit stop, has nothing left to do.
    if (state_->stopping) return;
    state_->stopping = true;
  }
  // Wakes held and delayed handlers before the server is stopped; otherwise the join could wait
  // for them.
  state_->changed.notify_all();
  state_->server.stop();
  if (state_->thread.joinable()) state_->thread.join();
}

int closedLoopbackPort() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) throw std::runtime_error("socket() failed");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the system pick a free one, which getsockname() then reads back. The socket never
  // listens, and once it is closed a connection to the port is refused until something else takes
  // it.
  address.sin_port = 0;
  socklen_t length = sizeof address;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    ::close(fd);
    throw std::runtime_error("could not find a free port");
  }
  ::close(fd);
  return ntohs(address.sin_port);
}

}  // namespace orv::test
