/*
 * Fetches an installer into memory and hands the bytes back only once the checks on them have
 * passed. httpGet feeds Body chunk by chunk; Body enforces the status and the size limit and sends
 * the Started and Progress events. Then the signature is verified over the whole content, and the
 * trusted comment it yields is compared with the manifest's version and the URL's file name.
 */
#include "integration/updater/download.h"

#include <stdexcept>

#include "integration/updater/http_status.h"
#include "integration/updater/minisign.h"
#include "integration/updater/release_label.h"
#include "integration/updater/url.h"

namespace updater {
namespace {

std::runtime_error statusError(long status) {
  return std::runtime_error("Download request failed with status: " + statusText(status));
}

std::runtime_error tooLarge(std::uint64_t maxBytes) {
  return std::runtime_error("the update download is larger than the " +
                            std::to_string(maxBytes >> 20) + " MiB this program accepts");
}

class Body {
 public:
  Body(std::uint64_t maxBytes, const EventSink& onEvent) : maxBytes_(maxBytes), onEvent_(onEvent) {}

  // The status comes first, so an error page is neither stored nor announced. A throw from here
  // ends the transfer and comes out of httpGet.
  void add(const ResponseHead& head, std::string_view chunk) {
    if (head.status < 200 || head.status > 299) throw statusError(head.status);
    if (!started_) start(head);
    // Also covers an answer that announced no length. With a limit of 10 and 8 bytes held, a chunk
    // of 3 is refused before it is appended.
    if (bytes_.size() + chunk.size() > maxBytes_) throw tooLarge(maxBytes_);
    bytes_.append(chunk);
    onEvent_({{"event", "Progress"}, {"data", {{"chunkLength", chunk.size()}}}});
  }

  std::string take() { return std::move(bytes_); }

 private:
  void start(const ResponseHead& head) {
    started_ = true;
    if (head.contentLength) {
      // Checked before reserve, so that an announced length cannot demand memory beyond the limit.
      if (*head.contentLength > maxBytes_) throw tooLarge(maxBytes_);
      bytes_.reserve(static_cast<std::size_t>(*head.contentLength));
    }
    const nlohmann::json length =
        head.contentLength ? nlohmann::json(*head.contentLength) : nlohmann::json(nullptr);
    onEvent_({{"event", "Started"}, {"data", {{"contentLength", length}}}});
  }

  std::uint64_t maxBytes_;
  const EventSink& onEvent_;
  bool started_ = false;
  std::string bytes_;
};

}  // namespace

std::string downloadUpdate(const FoundUpdate& update, const std::string& pubkey,
                           const DownloadOptions& options, const EventSink& onEvent) {
  const Request request{update.entry.url, "application/octet-stream",
                        options.headers.value_or(update.headers), options.timeout, options.stop};
  Body body(options.maxBytes, onEvent);
  const ResponseHead head =
      httpGet(request, update.transport,
              [&body](const ResponseHead& h, std::string_view chunk) { body.add(h, chunk); });
  // An answer without a body may deliver no chunk, and then add has not seen its status.
  if (head.status < 200 || head.status > 299) throw statusError(head.status);
  // Marks the end of the transfer only: verification can still throw after this event.
  onEvent({{"event", "Finished"}});
  std::string bytes = body.take();
  const std::string trustedComment = verifyDownload(bytes, update.entry.signature, pubkey);
  checkReleaseLabel(trustedComment, update.manifest.version, urlFileName(update.entry.url));
  return bytes;
}

}  // namespace updater
