#include "integration/updater/check.h"

#include <stdexcept>

#include "integration/updater/url.h"
#include "integration/updater/url_template.h"

namespace updater {
namespace {

// A release manifest is a few kilobytes; an endpoint that sends more is not one.
constexpr std::size_t kMaxManifestBytes = 16u << 20;

bool isSuccess(long status) {
  return status >= 200 && status <= 299;
}

std::string endpointUrl(const std::string& endpoint, const UpdaterContext& context) {
  const std::string version = context.currentVersion.toString();
  const TemplateValues values{version, context.build.target, context.build.arch,
                              installerKindName(context.build.installerKind)};
  return parseUrl(expandUrlTemplate(endpoint, values));
}

// Every download URL of the manifest must parse as a URL, so that one the parser refuses makes
// the manifest invalid and the next endpoint is asked, rather than failing the download later.
void checkUrlsParse(const Manifest& manifest) {
  const auto check = [](const PlatformEntry& entry, const std::string& where) {
    try {
      parseUrl(entry.url);
    } catch (const std::runtime_error& e) {
      throw InvalidManifestError("`url` " + where + "cannot be parsed: " + e.what());
    }
  };
  if (!manifest.platforms) return check(manifest.flat, "");
  for (const auto& [key, entry] : *manifest.platforms) check(entry, "of platform `" + key + "` ");
}

struct Answer {
  ResponseHead head;
  std::string body;  // kept only for a 2xx answer
};

// Throws HttpError when the request fails in transport.
Answer ask(const std::string& url, const CheckOptions& options, const Transport& transport) {
  Answer answer;
  const Request request{url, "application/json", options.headers, options.timeout, options.stop};
  answer.head =
      httpGet(request, transport, [&answer](const ResponseHead& head, std::string_view chunk) {
        if (!isSuccess(head.status)) return;
        if (answer.body.size() + chunk.size() > kMaxManifestBytes) {
          throw HttpError("the update endpoint's answer is larger than 16 MiB");
        }
        answer.body.append(chunk);
      });
  return answer;
}

// The first valid manifest in endpoint order, or nothing when an endpoint said "no update".
std::optional<Manifest> fetchManifest(const UpdaterContext& context, const CheckOptions& options,
                                      const Transport& transport) {
  if (context.settings.endpoints.empty()) {
    throw std::runtime_error("Updater does not have any endpoints set.");
  }
  std::optional<std::string> remembered;
  for (const std::string& endpoint : context.settings.endpoints) {
    Answer answer;
    try {
      answer = ask(endpointUrl(endpoint, context), options, transport);
    } catch (const HttpError& e) {
      remembered = e.what();
      continue;
    }
    if (answer.head.status == 204) return std::nullopt;
    if (!isSuccess(answer.head.status)) continue;
    try {
      Manifest manifest = readManifest(answer.body);  // a body that is not JSON ends the check here
      checkUrlsParse(manifest);
      return manifest;
    } catch (const InvalidManifestError& e) {
      remembered = e.what();
    }
  }
  throw std::runtime_error(
      remembered.value_or("Could not fetch a valid release JSON from the remote"));
}

}  // namespace

std::optional<FoundUpdate> checkForUpdate(const UpdaterContext& context,
                                          const CheckOptions& options) {
  Transport transport = context.transport;
  if (options.proxy) transport.proxy = options.proxy;
  std::optional<Manifest> manifest = fetchManifest(context, options, transport);
  if (!manifest) return std::nullopt;
  // The entry is chosen before the versions are compared: a manifest without one for this build
  // is a fault even when it offers nothing newer.
  PlatformEntry entry = chooseEntry(*manifest, platformKeys(context.build), options.target);
  if (!isUpdate(manifest->version, context.currentVersion, options.allowDowngrades)) {
    return std::nullopt;
  }
  return FoundUpdate{std::move(*manifest), std::move(entry), options.headers, std::move(transport)};
}

}  // namespace updater
