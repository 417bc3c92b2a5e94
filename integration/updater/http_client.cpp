/*
 * Performs one blocking HTTP GET with libcurl, passing the body to the caller's handler as it
 * arrives and returning the status and length at the end. httpGet validates the headers,
 * configures a handle and shares a Transfer on its stack with the two callbacks. These run inside
 * curl_easy_perform, through whose C frames no exception may pass. They therefore store it in the
 * Transfer and make libcurl abort, and httpGet rethrows it afterwards.
 */
#include "integration/updater/http_client.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <exception>
#include <memory>
#include <mutex>

#include <curl/curl.h>

#include "config/version.h"
#include "text/ascii.h"

namespace updater {
namespace {

const char* userAgent() {
  // Static, so that the returned pointer stays valid after the call.
  static const std::string text = std::string("quilmara-updater/") + config::kVersion;
  return text.c_str();
}

using Clock = std::chrono::steady_clock;

// A caller's header must not smuggle a second header or a request line into ours.
void checkHeader(const std::string& name, const std::string& value) {
  static constexpr std::string_view kTokenSpecials = "!#$%&'*+-.^_`|~";
  const bool nameOk = !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) ||
           kTokenSpecials.find(c) != std::string_view::npos;
  });
  if (!nameOk) throw HttpError("invalid HTTP header name: " + name);
  // The explicit length 3 keeps the NUL in the searched set; built from the bare literal, the view
  // would end before it. A NUL in a value would cut the line short at c_str().
  if (value.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos) {
    throw HttpError("invalid HTTP header value for " + name);
  }
}

struct SlistDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using Slist = std::unique_ptr<curl_slist, SlistDeleter>;

// Builds the list libcurl sends, with the default Accept only when the caller brings none, in
// whatever case it is spelt. A header X-Id with value 7 becomes "X-Id: 7", and with an empty value
// "X-Id;".
Slist headerList(const Request& request) {
  Slist list;
  auto append = [&list](const std::string& line) {
    curl_slist* grown = curl_slist_append(list.get(), line.c_str());
    if (!grown) throw HttpError("out of memory building the request headers");
    // curl_slist_append returns the same head for a list that is not empty, so reset alone would
    // free the list just extended. Releasing only after the null test leaves the old list owned
    // when the append fails.
    static_cast<void>(list.release());
    list.reset(grown);
  };
  bool hasAccept = false;
  for (const auto& [name, value] : request.headers) {
    checkHeader(name, value);
    hasAccept = hasAccept || text::equalsIgnoringCase(name, "Accept");
    // "Name;" is libcurl's way of sending a header with an empty value.
    append(value.empty() ? name + ";" : name + ": " + value);
  }
  if (!hasAccept) append("Accept: " + std::string(request.defaultAccept));
  return list;
}

// State of one httpGet call, reached by the callbacks through their user pointer. The handle and
// the handler are borrowed and must outlive the transfer.
struct Transfer {
  CURL* curl = nullptr;
  const ChunkHandler* onChunk = nullptr;
  std::stop_token stop;
  std::chrono::seconds silenceLimit = kSilenceLimit;
  curl_off_t received = 0;
  // Starts at construction, so the silence limit also covers the time before the first byte.
  Clock::time_point lastReceived = Clock::now();
  std::exception_ptr failure;
};

std::string seconds(std::chrono::seconds limit) {
  return std::to_string(limit.count()) + (limit.count() == 1 ? " second" : " seconds");
}

ResponseHead headOf(CURL* curl) {
  ResponseHead head;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &head.status);
  // libcurl reports -1 for an unknown length; contentLength then stays unset, which differs from a
  // known length of 0.
  curl_off_t length = -1;
  if (curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK &&
      length >= 0) {
    head.contentLength = static_cast<std::uint64_t>(length);
  }
  return head;
}

// The unnamed parameter is libcurl's element size, which is always 1, so the next one is the byte
// count. The data is not NUL-terminated and is valid only during the call.
size_t onWrite(char* data, size_t, size_t size, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  try {
    (*transfer->onChunk)(headOf(transfer->curl), std::string_view(data, size));
    return size;
  } catch (...) {
    transfer->failure = std::current_exception();
    return CURL_WRITEFUNC_ERROR;
  }
}

// libcurl calls this often while data flows and about once a second while nothing does, from
// the first connection attempt to the end: the place to notice a stop request and silence.
int onProgress(void* user, curl_off_t, curl_off_t received, curl_off_t, curl_off_t) {
  auto* transfer = static_cast<Transfer*>(user);
  if (transfer->stop.stop_requested()) {
    transfer->failure = std::make_exception_ptr(TransferStopped());
    return 1;
  }
  const Clock::time_point now = Clock::now();
  // Any change counts as activity, even a counter that starts over. With a limit of 30 seconds and
  // the last change at second 12, the first call from second 42 on gives up.
  if (received != transfer->received) {
    transfer->received = received;
    transfer->lastReceived = now;
  } else if (now - transfer->lastReceived >= transfer->silenceLimit) {
    transfer->failure = std::make_exception_ptr(HttpError("The update server sent nothing for " +
                                                          seconds(transfer->silenceLimit) +
                                                          "; the transfer was given up"));
    return 1;
  }
  return 0;
}

// libcurl's own text, or ours when the connection limit (not the caller's time-out) ended it.
std::string failureText(CURL* curl, CURLcode result, const char* errorText, const Request& request,
                        const Transport& transport) {
  // httpGet hands over a zeroed buffer, so an empty text means libcurl wrote no details and the
  // generic text for the code is used.
  std::string text = errorText[0] != '\0' ? errorText : curl_easy_strerror(result);
  curl_off_t untilTransfer = 0;
  curl_easy_getinfo(curl, CURLINFO_PRETRANSFER_TIME_T, &untilTransfer);
  // Both limits end in the same result code, so the shorter one is taken as the cause. With a
  // connection limit of 10 seconds, a time-out of 5 seconds keeps libcurl's text, while 30 seconds
  // or none gives ours, provided the transfer phase was not reached.
  const bool connectLimitFirst = !request.timeout || *request.timeout > transport.connectLimit;
  if (result == CURLE_OPERATION_TIMEDOUT && untilTransfer == 0 && connectLimitFirst) {
    return "Could not connect to the update server within " + seconds(transport.connectLimit) +
           " (" + text + ")";
  }
  return text;
}

struct CurlDeleter {
  void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};

// curl_easy_setopt is variadic and converts nothing, so the argument must already have the type
// the option expects: hence 0L and 1L, not 0 and 1. A refused setting throws rather than letting
// the request run without it.
void set(CURL* curl, CURLoption option, auto value) {
  if (curl_easy_setopt(curl, option, value) != CURLE_OK) {
    throw HttpError("the HTTP client refused a request setting");
  }
}

void applyTransport(CURL* curl, const Transport& transport) {
  // The same list governs redirects, so an https address cannot lead to plain http unless that is
  // allowed.
  const char* protocols = transport.allowInsecureTransport ? "http,https" : "https";
  set(curl, CURLOPT_PROTOCOLS_STR, protocols);
  set(curl, CURLOPT_REDIR_PROTOCOLS_STR, protocols);
  set(curl, CURLOPT_SSL_VERIFYPEER, transport.acceptInvalidCerts ? 0L : 1L);
  // Accepting invalid certificates drops the host check too, while accepting invalid host names
  // leaves the certificate chain verified.
  const bool checkHost = !transport.acceptInvalidCerts && !transport.acceptInvalidHostnames;
  set(curl, CURLOPT_SSL_VERIFYHOST, checkHost ? 2L : 0L);
  set(curl, CURLOPT_CONNECTTIMEOUT, static_cast<long>(transport.connectLimit.count()));
  if (transport.caBundle) set(curl, CURLOPT_CAINFO, transport.caBundle->c_str());
  if (transport.proxy) set(curl, CURLOPT_PROXY, transport.proxy->c_str());
}

}  // namespace

void initHttp() {
  // libcurl's global set-up must be complete before a handle is used; threads that arrive together
  // wait here until the first has finished it.
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

ResponseHead httpGet(const Request& request, const Transport& transport,
                     const ChunkHandler& onChunk) {
  if (request.stop.stop_requested()) throw TransferStopped();
  initHttp();
  std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
  if (!curl) throw HttpError("the HTTP client could not be started");
  const Slist headers = headerList(request);
  char errorText[CURL_ERROR_SIZE] = {};
  Transfer transfer;
  transfer.curl = curl.get();
  transfer.onChunk = &onChunk;
  transfer.stop = request.stop;
  transfer.silenceLimit = transport.silenceLimit;

  set(curl.get(), CURLOPT_URL, request.url.c_str());
  set(curl.get(), CURLOPT_HTTPGET, 1L);
  set(curl.get(), CURLOPT_HTTPHEADER, headers.get());
  set(curl.get(), CURLOPT_USERAGENT, userAgent());
  set(curl.get(), CURLOPT_FOLLOWLOCATION, 1L);
  set(curl.get(), CURLOPT_MAXREDIRS, 10L);
  set(curl.get(), CURLOPT_NOSIGNAL, 1L);
  set(curl.get(), CURLOPT_ERRORBUFFER, errorText);
  set(curl.get(), CURLOPT_WRITEFUNCTION, &onWrite);
  set(curl.get(), CURLOPT_WRITEDATA, &transfer);
  set(curl.get(), CURLOPT_NOPROGRESS, 0L);
  set(curl.get(), CURLOPT_XFERINFOFUNCTION, &onProgress);
  set(curl.get(), CURLOPT_XFERINFODATA, &transfer);
  // Without a time-out the total duration is unlimited, and only the connection and silence limits
  // end a stalled transfer.
  if (request.timeout)
    set(curl.get(), CURLOPT_TIMEOUT_MS, static_cast<long>(request.timeout->count()));
  applyTransport(curl.get(), transport);

  const CURLcode result = curl_easy_perform(curl.get());
  // Comes before the result code, which would only say that a callback aborted: the caller gets
  // the handler's own exception, TransferStopped or the silence text.
  if (transfer.failure) std::rethrow_exception(transfer.failure);
  if (result != CURLE_OK) {
    throw HttpError(failureText(curl.get(), result, errorText, request, transport));
  }
  // A status such as 404 is no failure here; judging it is left to the caller. After redirects
  // this is the last answer's head.
  return headOf(curl.get());
}

}  // namespace updater
