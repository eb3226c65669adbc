/*
 * Performs HTTP requests through libcurl and reports failures as UrlError. get() checks the
 * address and then runs one hop at a time; redirects are followed here rather than by curl, so
 * that a target passes checkUrl before it is contacted. A hop is driven through a multi handle in
 * a loop, which lets a stop request or the idle limit end it early, while the callbacks gather
 * headers and body into a Transfer. The deadline is computed once and shared by all hops of a
 * request.
 */
#include "web/curl_url_loader.h"

#include <curl/curl.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "web/url_error.h"
#include "web/web_address.h"

namespace orv {

namespace {

using SteadyClock = std::chrono::steady_clock;

// Loaders may be built on several threads at once; call_once keeps the global set-up to a single
// run, finished before any constructor returns.
void initialiseCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Returns a copy because the header views passed in point into curl's buffer, which is valid only
// during the callback. " text/html\r\n" becomes "text/html".
std::string trimmedAscii(std::string_view text) {
  auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
  return std::string(text);
}

// Checks that a URL may be loaded: https, or plain http to a loopback host
// when the settings allow it. Returns whether the host is a loopback one.
bool checkUrl(const std::string& url, bool allowLoopbackHttp) {
  const std::optional<WebAddress::SchemeAndHost> parts = WebAddress::schemeAndHost(url);
  if (!parts) throw UrlError(UrlErrorCode::badURL, addressWithoutQuery(url));
  const std::string& scheme = parts->scheme;
  const bool loopback = WebAddress::isLoopbackHost(parts->host);
  // The loopback flag matters for https too: runHop uses it to decide about the proxy.
  if (scheme == "https") return loopback;
  if (scheme != "http") throw UrlError(UrlErrorCode::unsupportedURL, addressWithoutQuery(url));
  if (!(allowLoopbackHttp && loopback)) {
    throw UrlError(UrlErrorCode::secureConnectionRequired, addressWithoutQuery(url));
  }
  return loopback;
}

// What one hop's callbacks collect.
struct Transfer {
  std::size_t maxBody = 0;
  std::vector<std::uint8_t> body;
  HttpHeaders headers;
  bool bodyTooLarge = false;
  // Set by both callbacks and read by the loop in runHop. Curl calls them from inside
  // curl_multi_perform, on the same thread, so no lock is needed.
  SteadyClock::time_point lastActivity;
};

// The limit is tested before the bytes are stored, so body never grows past maxBody. With maxBody
// 100 and 90 bytes held, a chunk of 10 is taken and one of 11 ends the transfer.
std::size_t onBody(char* data, std::size_t size, std::size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  std::size_t length = size * count;
  transfer->lastActivity = SteadyClock::now();
  if (transfer->body.size() + length > transfer->maxBody) {
    transfer->bodyTooLarge = true;
    return 0;  // makes curl fail the transfer
  }
  transfer->body.insert(transfer->body.end(), data, data + length);
  return length;
}

std::size_t onHeader(char* data, std::size_t size, std::size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  std::size_t length = size * count;
  transfer->lastActivity = SteadyClock::now();
  std::string_view line(data, length);
  if (line.starts_with("HTTP/")) {
    // A new response begins (after an interim 1xx answer, for example).
    transfer->headers.clear();
    return length;
  }
  auto colon = line.find(':');
  // The blank line that ends the headers has no colon and is passed over. Returning length still
  // matters, as any other count makes curl fail the transfer.
  if (colon == std::string_view::npos || colon == 0) return length;
  transfer->headers.emplace_back(trimmedAscii(line.substr(0, colon)),
                                 trimmedAscii(line.substr(colon + 1)));
  return length;
}

// The refusal made by onBody reaches curl as a write error, which would land in the default case;
// runHop therefore tests bodyTooLarge before it comes here.
UrlErrorCode codeFor(CURLcode result, long osErrno) {
  switch (result) {
    case CURLE_OPERATION_TIMEDOUT:
      return UrlErrorCode::timedOut;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
      return UrlErrorCode::cannotFindHost;
    case CURLE_COULDNT_CONNECT:
      if (osErrno == ENETUNREACH || osErrno == ENETDOWN)
        return UrlErrorCode::notConnectedToInternet;
      return UrlErrorCode::cannotConnectToHost;
    case CURLE_GOT_NOTHING:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_PARTIAL_FILE:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
      return UrlErrorCode::networkConnectionLost;
    case CURLE_FILESIZE_EXCEEDED:
      return UrlErrorCode::dataLengthExceedsMaximum;
    case CURLE_URL_MALFORMAT:
      return UrlErrorCode::badURL;
    case CURLE_UNSUPPORTED_PROTOCOL:
      return UrlErrorCode::unsupportedURL;
    case CURLE_SSL_CONNECT_ERROR:
      return UrlErrorCode::secureConnectionFailed;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
      return UrlErrorCode::serverCertificateUntrusted;
    case CURLE_BAD_CONTENT_ENCODING:
      return UrlErrorCode::cannotDecodeContentData;
    case CURLE_WEIRD_SERVER_REPLY:
      return UrlErrorCode::badServerResponse;
    case CURLE_TOO_MANY_REDIRECTS:
      return UrlErrorCode::httpTooManyRedirects;
    default:
      return UrlErrorCode::unknown;
  }
}

// Curl reads a timeout of 0 as "use the default" or "no limit", so the result is at least 1:
// 0.0004 s would truncate to 0 and becomes 1. The negated test also catches NaN, and the cap keeps
// the value within a 32-bit long.
long milliseconds(double seconds) {
  if (!(seconds > 0)) return 1;
  double ms = std::min(seconds * 1000.0, 1e9);
  return std::max(1L, static_cast<long>(ms));
}

struct EasyDeleter {
  void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct MultiDeleter {
  void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};
struct ListDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// redirectTo is set only for a followable status that came with a target; otherwise result is the
// final answer.
struct Hop {
  HttpResult result;
  std::optional<std::string> redirectTo;
};

// One request without following redirects.
Hop runHop(const std::string& url, bool loopback, curl_slist* headers, std::size_t maxBody,
           const CurlUrlLoader::Settings& settings, SteadyClock::time_point deadline,
           const std::stop_token& stop, const std::optional<std::string>& formBody) {
  std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
  std::unique_ptr<CURLM, MultiDeleter> multi(curl_multi_init());
  if (!easy || !multi) throw UrlError(UrlErrorCode::unknown, "cannot start a transfer");

  Transfer transfer;
  transfer.maxBody = maxBody;
  transfer.lastActivity = SteadyClock::now();
  char errorText[CURL_ERROR_SIZE] = {0};
  double remaining = std::chrono::duration<double>(deadline - SteadyClock::now()).count();
  if (!(remaining > 0)) throw UrlError(UrlErrorCode::timedOut);

  CURL* e = easy.get();
  curl_easy_setopt(e, CURLOPT_URL, url.c_str());
  if (formBody) {
    // The size has to be set before COPYPOSTFIELDS, which copies that many bytes at once; without
    // it curl would stop at the first zero byte.
    curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(formBody->size()));
    curl_easy_setopt(e, CURLOPT_COPYPOSTFIELDS, formBody->c_str());
  } else {
    curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
  }
  curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
  // Keeps curl from using signals for its timeouts, which is unsafe in a program with several
  // threads.
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  // The machine's own host is never reached through a proxy.
  if (loopback) curl_easy_setopt(e, CURLOPT_PROXY, "");
  curl_easy_setopt(e, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "");
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, onBody);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, onHeader);
  curl_easy_setopt(e, CURLOPT_HEADERDATA, &transfer);
  curl_easy_setopt(e, CURLOPT_ERRORBUFFER, errorText);
  curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS,
                   milliseconds(std::min(settings.requestTimeout, remaining)));
  curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, milliseconds(remaining));
  // Lets curl refuse early when the server announces a larger size; onBody covers answers whose
  // size is not announced.
  curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE,
                   static_cast<curl_off_t>(std::min<std::size_t>(maxBody, INT64_MAX)));
  curl_multi_add_handle(multi.get(), e);

  const auto idleLimit = std::chrono::duration_cast<SteadyClock::duration>(
      std::chrono::duration<double>(std::max(settings.requestTimeout, 0.001)));
  bool cancelled = false;
  bool idleTimedOut = false;
  {
    // Wakes the poll below as soon as the caller is cancelled.
    CURLM* m = multi.get();
    // curl_multi_wakeup may be called from another thread. The inner scope destroys the callback,
    // waiting for one that is running, before the multi handle is used further or freed.
    std::stop_callback wake(stop, [m] { curl_multi_wakeup(m); });
    for (;;) {
      if (stop.stop_requested()) {
        cancelled = true;
        break;
      }
      int running = 0;
      if (curl_multi_perform(m, &running) != CURLM_OK) break;
      if (running == 0) break;
      auto now = SteadyClock::now();
      if (now - transfer.lastActivity >= idleLimit) {
        idleTimedOut = true;
        break;
      }
      // Waits until the idle limit at most, in slices of up to 100 ms. With 50 ms left it waits
      // 51: the added 1 makes up for the truncation, so the loop does not wake just short of the
      // limit.
      auto untilIdle = idleLimit - (now - transfer.lastActivity);
      int waitMs = static_cast<int>(std::clamp<long long>(
          std::chrono::duration_cast<std::chrono::milliseconds>(untilIdle).count() + 1, 1, 100));
      curl_multi_poll(m, nullptr, 0, waitMs, nullptr);
    }
  }

  CURLcode result = CURLE_OK;
  bool finished = false;
  int queued = 0;
  // The messages have to be read before the handle is removed, since removal discards them.
  while (CURLMsg* message = curl_multi_info_read(multi.get(), &queued)) {
    if (message->msg == CURLMSG_DONE && message->easy_handle == e) {
      result = message->data.result;
      finished = true;
    }
  }
  long osErrno = 0;
  curl_easy_getinfo(e, CURLINFO_OS_ERRNO, &osErrno);
  curl_multi_remove_handle(multi.get(), e);

  // The loop's own reasons for stopping come first: a cancelled or idle transfer usually has no
  // result from curl and would otherwise be reported as unfinished.
  if (cancelled) throw UrlError(UrlErrorCode::cancelled);
  if (idleTimedOut) throw UrlError(UrlErrorCode::timedOut, "no data received in time");
  if (transfer.bodyTooLarge) throw UrlError(UrlErrorCode::dataLengthExceedsMaximum);
  if (!finished) throw UrlError(UrlErrorCode::unknown, "the transfer did not finish");
  if (result != CURLE_OK) {
    std::string detail = errorText[0] ? std::string(errorText) : curl_easy_strerror(result);
    throw UrlError(codeFor(result, osErrno), detail);
  }

  Hop hop;
  long status = 0;
  curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &status);
  char* effective = nullptr;
  curl_easy_getinfo(e, CURLINFO_EFFECTIVE_URL, &effective);
  hop.result.response.status = static_cast<int>(status);
  hop.result.response.url = effective ? std::string(effective) : url;
  hop.result.response.headers = std::move(transfer.headers);
  hop.result.body = Bytes(std::move(transfer.body));
  // Other 3xx answers, such as 304, go back to the caller as they are. Curl has already resolved a
  // relative Location against the request's address.
  if (status == 301 || status == 302 || status == 303 || status == 307 || status == 308) {
    char* location = nullptr;
    curl_easy_getinfo(e, CURLINFO_REDIRECT_URL, &location);
    if (location && *location) hop.redirectTo = std::string(location);
  }
  return hop;
}

}  // namespace

CurlUrlLoader::CurlUrlLoader() : CurlUrlLoader(Settings{}) {}

CurlUrlLoader::CurlUrlLoader(Settings settings) : settings_(settings) {
  initialiseCurlOnce();
}

HttpResult CurlUrlLoader::get(const HttpRequest& request, std::stop_token stop) {
  if (stop.stop_requested()) throw UrlError(UrlErrorCode::cancelled);
  bool loopback = checkUrl(request.url, settings_.allowLoopbackHttp);

  curl_slist* raw = nullptr;
  for (const auto& [name, value] : request.headers) {
    std::string line = name + ": " + value;
    // A header holding a line break would smuggle another header in.
    if (line.find_first_of("\r\n") != std::string::npos) continue;
    // A failed append returns null and leaves the old list intact, so raw is still the one to
    // free.
    curl_slist* next = curl_slist_append(raw, line.c_str());
    if (!next) {
      curl_slist_free_all(raw);
      throw UrlError(UrlErrorCode::unknown, "out of memory");
    }
    raw = next;
  }
  // Curl keeps only a pointer to the list, so it has to outlive the hops below.
  std::unique_ptr<curl_slist, ListDeleter> headers(raw);

  // The cap keeps a huge timeout from overflowing the clock's integer duration.
  auto deadline = SteadyClock::now() +
                  std::chrono::duration_cast<SteadyClock::duration>(
                      std::chrono::duration<double>(std::min(settings_.resourceTimeout, 1e7)));
  // A request can lower the configured limit but not raise it; 0 means it sets none of its own.
  const std::size_t maxBody = request.maxBodyBytes > 0
                                  ? std::min(request.maxBodyBytes, settings_.maxBodyBytes)
                                  : settings_.maxBodyBytes;
  std::string url = request.url;
  // With maxRedirects 1 the first redirect is followed and a second one throws; with 0 the first
  // already does.
  for (int redirects = 0;; ++redirects) {
    Hop hop =
        runHop(url, loopback, headers.get(), maxBody, settings_, deadline, stop, request.formBody);
    // A form is sent once: its answer is returned even when it is a redirect, so the body is not
    // posted to another address.
    if (!hop.redirectTo || request.formBody) return std::move(hop.result);
    if (redirects >= settings_.maxRedirects) throw UrlError(UrlErrorCode::httpTooManyRedirects);
    loopback = checkUrl(*hop.redirectTo, settings_.allowLoopbackHttp);
    url = *hop.redirectTo;
  }
}

}  // namespace orv
