#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orv::test {

// A loopback HTTP server for web tests: listens on 127.0.0.1 at a free port
// from construction to destruction (or stop()). Paths get canned replies,
// either one reply for every request or a script of replies in turn; every
// request is logged with the time it arrived. Requests for a path without a
// reply get 404.
//
// Where a method takes a path, a whole target (path and query exactly as the
// client sends it, percent-encoding included) may be given instead: its
// replies go to requests for that target only and win over the path's.
class HttpTestServer {
 public:
  struct Reply {
    int status = 200;
    std::string body;
    std::string contentType = "application/json";
    std::vector<std::pair<std::string, std::string>> headers;
    double delay = 0;      // seconds before the reply goes out
    bool drop = false;     // the connection closes after the headers, before the body
    bool endless = false;  // the body never ends: `body` is sent again and again

    static Reply ok(std::string body) { return withStatus(200, std::move(body)); }
    static Reply withStatus(int status, std::string body = {}) {
      Reply reply;
      reply.status = status;
      reply.body = std::move(body);
      return reply;
    }
    Reply&& header(std::string name, std::string value) && {
      headers.emplace_back(std::move(name), std::move(value));
      return std::move(*this);
    }
    Reply&& after(double seconds) && {
      delay = seconds;
      return std::move(*this);
    }
    static Reply dropped() {
      Reply reply;
      reply.drop = true;
      return reply;
    }
    // A body without end (chunked), until the client hangs up or the server stops.
    static Reply endlessBody(std::string piece, std::string contentType) {
      Reply reply;
      reply.body = std::move(piece);
      reply.contentType = std::move(contentType);
      reply.endless = true;
      return reply;
    }
  };

  struct Request {
    std::string method;  // "GET", "POST", ...
    std::string path;    // without the query
    std::string target;  // as sent: path and query
    std::vector<std::pair<std::string, std::string>> headers;
    std::vector<std::pair<std::string, std::string>> queryItems;  // decoded, by name
    std::string body;                                             // as sent (the form of a POST)
    // The fields of a form body (application/x-www-form-urlencoded), decoded.
    std::vector<std::pair<std::string, std::string>> formItems;
    double time = 0;  // seconds since the server started, on a monotonic clock
    std::optional<std::string> header(std::string_view name) const;
    // The first query item of that name, decoded.
    std::optional<std::string> queryItem(std::string_view name) const;
    // The first form field of that name, decoded.
    std::optional<std::string> formItem(std::string_view name) const;
  };
  // Makes the reply to a request; called on the server's threads, possibly
  // for several requests at once.
  using Answerer = std::function<Reply(const Request&)>;
  // Names the question a request asks, so that a request sent again for it
  // is known as the same question.
  using QuestionOf = std::function<std::string(const Request&)>;

  // A flaky service: `answerer` answers, except that one question in `every`
  // (the first, then every `every`-th new question in the order they first
  // arrive) meets the next of `faults` in turn on its first request; asked
  // again, it is answered. Safe for requests that arrive at once.
  static Answerer withFaults(Answerer answerer, QuestionOf question, std::size_t every,
                             std::vector<Reply> faults);

  HttpTestServer();
  ~HttpTestServer();
  HttpTestServer(const HttpTestServer&) = delete;
  HttpTestServer& operator=(const HttpTestServer&) = delete;

  int port() const;
  // "http://127.0.0.1:<port>" followed by `pathAndQuery` (which starts with "/").
  std::string url(std::string_view pathAndQuery) const;

  // Every request for `path` gets `reply`.
  void route(const std::string& path, Reply reply);
  // Requests for `path` get the replies in turn; the last one repeats.
  void script(const std::string& path, std::vector<Reply> replies);
  // Requests for `path` are sent on to `location`.
  void redirect(const std::string& path, const std::string& location, int status = 302);
  // Requests whose path starts with `pathPrefix` and that no route or script
  // answers get the reply `answerer` makes (the longest prefix wins): a
  // service with contents of its own rather than canned replies.
  void answer(const std::string& pathPrefix, Answerer answerer);

  // While held, requests are logged on arrival and then wait, unanswered,
  // until release() (or stop()).
  void hold();
  void release();

  std::vector<Request> requests() const;
  std::vector<Request> requests(const std::string& path) const;
  // Waits until at least `count` requests for `path` arrived; false when that
  // did not happen within `timeout` seconds.
  bool waitForRequests(const std::string& path, std::size_t count, double timeout = 10) const;

  // Stops listening and ends pending delays and holds. Called by the destructor.
  void stop();

 private:
  struct State;
  std::shared_ptr<State> state_;
};

// A port on 127.0.0.1 where nothing listens (bound once, then closed).
int closedLoopbackPort();

}  // namespace orv::test
