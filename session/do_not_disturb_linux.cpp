#include <gio/gio.h>
#include <memory>

#include "session/bus_flag_linux.h"
#include "session/do_not_disturb.h"
#include "session/note_once.h"

namespace session {
namespace {

constexpr const char* kGnomeNotifications = "org.gnome.desktop.notifications";

// GNOME keeps its "do not disturb" as the setting that hides notification banners. It lives in
// dconf, which has no reading over D-Bus: a program reads dconf's own database, as GIO's
// GSettings does (and sees a change at its next read). Without GNOME's schemas nothing is read.
class GnomeBanners {
 public:
  GnomeBanners() {
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    GSettingsSchema* schema =
        source ? g_settings_schema_source_lookup(source, kGnomeNotifications, TRUE) : nullptr;
    if (schema && g_settings_schema_has_key(schema, "show-banners")) {
      settings_ = g_settings_new_full(schema, nullptr, nullptr);
    } else {
      note(std::string("GNOME's do not disturb not read: no ") + kGnomeNotifications + " settings");
    }
    if (schema) g_settings_schema_unref(schema);
  }
  ~GnomeBanners() {
    if (settings_) g_object_unref(settings_);
  }
  GnomeBanners(const GnomeBanners&) = delete;
  GnomeBanners& operator=(const GnomeBanners&) = delete;

  bool hidden() const { return settings_ && !g_settings_get_boolean(settings_, "show-banners"); }

 private:
  GSettings* settings_ = nullptr;
};

// GNOME's setting, and the Inhibited property of the notification service, which KDE and
// other notification servers set while they hold notifications back.
class LinuxDoNotDisturb : public DoNotDisturb {
 public:
  bool asked() override { return gnome_.hidden() || inhibited_.ask(); }

 private:
  GnomeBanners gnome_;
  BusFlag inhibited_{{BusFlagAddress::Bus::Session,
                      "org.freedesktop.Notifications",
                      "/org/freedesktop/Notifications",
                      "org.freedesktop.Notifications",
                      "Inhibited",
                      {}},
                     "the notification service's Inhibited"};
};

}  // namespace

std::unique_ptr<DoNotDisturb> DoNotDisturb::create() {
  return std::make_unique<LinuxDoNotDisturb>();
}

}  // namespace session
