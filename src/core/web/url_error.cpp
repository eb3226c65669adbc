/*
 * Turns a failure code into an English sentence and builds the exception text from it. The
 * UrlError constructor passes code and detail through describeWith(), which extends the sentence
 * from describe(), and the result becomes what().
 */
#include "web/url_error.h"

namespace orv {

std::string describe(UrlErrorCode code) {
  // There is no default case, so a compiler that checks enum switches can point out a code added
  // without a sentence.
  switch (code) {
    case UrlErrorCode::unknown:
      return "An unknown error occurred.";
    case UrlErrorCode::cancelled:
      return "The request was cancelled.";
    case UrlErrorCode::badURL:
      return "The URL is not valid.";
    case UrlErrorCode::timedOut:
      return "The request timed out.";
    case UrlErrorCode::unsupportedURL:
      return "The URL is not supported.";
    case UrlErrorCode::cannotFindHost:
      return "A server with the specified host name could not be found.";
    case UrlErrorCode::cannotConnectToHost:
      return "Could not connect to the server.";
    case UrlErrorCode::networkConnectionLost:
      return "The network connection was lost.";
    case UrlErrorCode::httpTooManyRedirects:
      return "Too many HTTP redirects.";
    case UrlErrorCode::notConnectedToInternet:
      return "The Internet connection appears to be offline.";
    case UrlErrorCode::badServerResponse:
      return "The server sent a response that could not be read.";
    case UrlErrorCode::cannotDecodeContentData:
      return "The response could not be decoded.";
    case UrlErrorCode::internationalRoamingOff:
      return "International roaming is off.";
    case UrlErrorCode::dataNotAllowed:
      return "Data transfer is not allowed.";
    case UrlErrorCode::secureConnectionRequired:
      return "A secure connection is required.";
    case UrlErrorCode::fileDoesNotExist:
      return "The file does not exist.";
    case UrlErrorCode::dataLengthExceedsMaximum:
      return "The response is larger than allowed.";
    case UrlErrorCode::secureConnectionFailed:
      return "A secure connection to the server could not be made.";
    case UrlErrorCode::serverCertificateUntrusted:
      return "The server's certificate is not trusted.";
  }
  // Reached only by a value that matches no enumerator, such as a number cast to the enum.
  return "An unknown error occurred.";
}

namespace {

std::string describeWith(UrlErrorCode code, const std::string& detail) {
  std::string text = describe(code);
  // The detail follows the full stop: timedOut with the detail "x" reads "The request timed out.
  // (x)". An empty detail adds no brackets.
  if (!detail.empty()) text += " (" + detail + ")";
  return text;
}

}  // namespace

// The text is fixed here for the life of the exception, while the code is kept beside it so that
// handlers can branch without parsing text.
UrlError::UrlError(UrlErrorCode code, const std::string& detail)
    : std::runtime_error(describeWith(code, detail)), code_(code) {}

}  // namespace orv
