/*
 * Turns one fixed table of facilities and their command names into the grants that pages are
 * checked against. buildGrants flattens the table into one grant per command, in table order, and
 * gives each the same two windows and the local context. It then adds the URL scope of the opener
 * facility, which scopeOf finds by facility name. A command that is not in the table gets no
 * grant.
 */
#include "config/grants.h"

#include <utility>

namespace config {
namespace {

// Both members point at string literals, which live as long as the program, so the table owns no
// text.
struct FacilityCommands {
  const char* facility;
  std::vector<const char*> commands;
};

// The window shell's own version query is "shell_version"; the rest are the window shell's
// command names. No command that changes a window is in this table.
const std::vector<FacilityCommands>& grantedCommands() {
  // Built on the first call and kept until the program ends, so the returned reference stays
  // valid.
  static const std::vector<FacilityCommands> table = {
      {"app",
       {"bundle_type", "identifier", "name", "register_listener", "remove_listener",
        "supports_multiple_windows", "version", "shell_version"}},
      {"autostart", {"disable", "enable", "is_enabled"}},
      {"event", {"emit", "emit_to", "listen", "unlisten"}},
      {"image", {"from_bytes", "from_path", "new", "rgba", "size"}},
      {"language", {"get", "set"}},
      {"messages", {"export", "import", "keep_copy", "read_copy"}},
      {"menu",
       {"append",
        "create_default",
        "get",
        "insert",
        "is_checked",
        "is_enabled",
        "items",
        "new",
        "popup",
        "prepend",
        "remove",
        "remove_at",
        "set_accelerator",
        "set_as_app_menu",
        "set_as_help_menu_for_nsapp",
        "set_as_window_menu",
        "set_as_windows_menu_for_nsapp",
        "set_checked",
        "set_enabled",
        "set_icon",
        "set_text",
        "text"}},
      {"opener", {"open_url", "reveal_item_in_dir"}},
      {"overlay", {"choose_screen", "listening", "may_flash", "refresh_rate"}},
      {"path",
       {"basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve",
        "resolve_directory"}},
      {"power", {"report", "set_shortcut", "state_to_restore"}},
      {"resources", {"close"}},
      {"tray",
       {"get_by_id", "missing", "new", "remove_by_id", "set_icon", "set_icon_as_template",
        "set_icon_with_as_template", "set_menu", "set_show_menu_on_left_click", "set_temp_dir_path",
        "set_title", "set_tooltip", "set_visible"}},
      {"updater", {"check", "download", "download_and_install", "install"}},
      {"webview",
       {"get_all_webviews", "internal_toggle_devtools", "webview_position", "webview_size"}},
      {"window",
       {"activity_name",      "available_monitors", "current_monitor", "cursor_position",
        "get_all_windows",    "inner_position",     "inner_size",      "internal_toggle_maximize",
        "is_always_on_top",   "is_closable",        "is_decorated",    "is_enabled",
        "is_focused",         "is_fullscreen",      "is_maximizable",  "is_maximized",
        "is_minimizable",     "is_minimized",       "is_resizable",    "is_visible",
        "monitor_from_point", "outer_position",     "outer_size",      "primary_monitor",
        "scale_factor",       "scene_identifier",   "theme",           "title"}},
  };
  return table;
}

}  // namespace

// The first scope with this name wins. The pointer leads into `scopes`, so it is valid only while
// this object lives and that vector is unchanged. Null means that the facility has no scope entry,
// as is the case for every facility but "opener" after buildGrants.
const Scope* Grants::scopeOf(std::string_view facility) const {
  for (const auto& scope : scopes) {
    if (scope.facility == facility) return &scope;
  }
  return nullptr;
}

Grants buildGrants() {
  Grants result;
  for (const auto& [facility, commands] : grantedCommands()) {
    for (const char* command : commands) {
      // The explicit std::string makes the + signs join text, since two plain char pointers cannot
      // be added. "opener" and "open_url" give "plugin:opener|open_url". The braces follow Grant's
      // field order, so the empty list is `webviews`: the grant names windows only.
      result.grants.push_back(Grant{std::string("plugin:") + facility + "|" + command,
                                    {"main", "overlay"},
                                    {},
                                    OriginContext::Local});
    }
  }
  result.scopes.push_back(Scope{"opener", {"mailto:*", "tel:*", "http://*", "https://*"}, {}});
  return result;
}

}  // namespace config
