// X11: a passive grab of the combination on the root window, once for each state of the lock
// modifiers (Caps Lock, Num Lock) so that neither stops it. Qt reads the key events from its
// connection and hands them to the native event filter below.
#include <xcb/xcb.h>

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QGuiApplication>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "app/global_shortcut.h"

namespace app {
namespace {

// X keysym numbers. Printable ASCII characters have their own code as keysym, which keysymOf uses
// for letters and digits.
constexpr xcb_keysym_t kSpace = 0x20;
constexpr xcb_keysym_t kF1 = 0xffbe;
constexpr xcb_keysym_t kNumLock = 0xff7f;

// Bitwise operators widen 16-bit operands to int; this narrows the result back to the width xcb
// takes.
constexpr std::uint16_t mask(unsigned bits) {
  return static_cast<std::uint16_t>(bits);
}

xcb_keysym_t keysymOf(const std::string& key) {
  if (key == "Space") return kSpace;
  // Function keys are consecutive keysyms: F5 gives 0xffbe + 4 = 0xffc2.
  if (const int f = functionKeyNumber(key)) return kF1 + static_cast<xcb_keysym_t>(f - 1);
  const char c = key[0];
  // Letters grab on their lower-case symbol, the one a key carries first.
  return c >= 'A' && c <= 'Z' ? static_cast<xcb_keysym_t>(c - 'A' + 'a')
                              : static_cast<xcb_keysym_t>(c);
}

// The server's key table laid flat: `perCode` symbols for each keycode, beginning with keycode
// `first`.
struct KeyboardMap {
  xcb_keycode_t first = 0;
  int perCode = 0;
  std::vector<xcb_keysym_t> symbols;

  // Gives the lowest keycode that carries the symbol in any column. With first 8 and perCode 7,
  // index 450 lies in row 64, so the code is 72. 0 means not found, as X keycodes start at 8. An
  // empty table skips the loop, so a perCode of 0 is never divided by.
  xcb_keycode_t codeOf(xcb_keysym_t symbol) const {
    for (std::size_t i = 0; i < symbols.size(); ++i) {
      if (symbols[i] == symbol) return static_cast<xcb_keycode_t>(first + i / perCode);
    }
    return 0;
  }
};

KeyboardMap keyboardMap(xcb_connection_t* connection) {
  const xcb_setup_t* setup = xcb_get_setup(connection);
  KeyboardMap map;
  map.first = setup->min_keycode;
  const auto count = static_cast<std::uint8_t>(setup->max_keycode - setup->min_keycode + 1);
  xcb_get_keyboard_mapping_reply_t* reply = xcb_get_keyboard_mapping_reply(
      connection, xcb_get_keyboard_mapping(connection, map.first, count), nullptr);
  // The map stays empty without a reply, so codeOf finds nothing and hold returns false.
  if (!reply) return map;
  map.perCode = reply->keysyms_per_keycode;
  const xcb_keysym_t* symbols = xcb_get_keyboard_mapping_keysyms(reply);
  // Copied, because the symbols lie inside the reply that is freed next.
  map.symbols.assign(symbols, symbols + xcb_get_keyboard_mapping_keysyms_length(reply));
  std::free(reply);
  return map;
}

// The modifier bit Num Lock sets on this server (usually Mod2).
std::uint16_t numLockMask(xcb_connection_t* connection, const KeyboardMap& map) {
  const xcb_keycode_t numLock = map.codeOf(kNumLock);
  xcb_get_modifier_mapping_reply_t* reply =
      xcb_get_modifier_mapping_reply(connection, xcb_get_modifier_mapping(connection), nullptr);
  if (!reply) return mask(XCB_MOD_MASK_2);
  std::uint16_t found = 0;
  const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(reply);
  // The reply has eight rows of keycodes_per_modifier entries, from Shift to Mod5; a match in row
  // 4 gives 1 << 4 = 16, which is Mod2. Unused entries are 0, so a keyboard without Num Lock (code
  // 0) must skip the search or it would match them.
  for (int modifier = 0; modifier < 8 && numLock != 0; ++modifier) {
    for (int i = 0; i < reply->keycodes_per_modifier; ++i) {
      if (codes[modifier * reply->keycodes_per_modifier + i] == numLock) {
        found = mask(1u << modifier);
      }
    }
  }
  std::free(reply);
  return found != 0 ? found : mask(XCB_MOD_MASK_2);
}

// Alt is taken to be Mod1 and Super Mod4, their usual places; unlike Num Lock, the server is not
// asked.
std::uint16_t modifierMask(const Shortcut& shortcut) {
  unsigned bits = 0;
  if (shortcut.ctrl) bits |= XCB_MOD_MASK_CONTROL;
  if (shortcut.alt) bits |= XCB_MOD_MASK_1;
  if (shortcut.shift) bits |= XCB_MOD_MASK_SHIFT;
  if (shortcut.super) bits |= XCB_MOD_MASK_4;
  return mask(bits);
}

// A null connection_ means that Qt does not run on X11: hold then returns false and release does
// nothing. A code_ of 0 means that no combination is held.
class X11GlobalShortcut : public GlobalShortcut, public QAbstractNativeEventFilter {
 public:
  explicit X11GlobalShortcut(std::function<void()> pressed) : pressed_(std::move(pressed)) {
    if (auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
        x11 && QGuiApplication::platformName() == QStringLiteral("xcb")) {
      connection_ = x11->connection();
      root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
      QCoreApplication::instance()->installNativeEventFilter(this);
    }
  }

  ~X11GlobalShortcut() override {
    release();
    if (connection_) QCoreApplication::instance()->removeNativeEventFilter(this);
  }

  bool hold(const Shortcut& shortcut) override {
    // Must come before locks_ changes below, since release works out which grabs to undo from the
    // locks_ they were made with.
    release();
    if (!connection_) return false;
    const KeyboardMap map = keyboardMap(connection_);
    const xcb_keycode_t code = map.codeOf(keysymOf(shortcut.key));
    if (code == 0) return false;
    const std::uint16_t modifiers = modifierMask(shortcut);
    locks_ = mask(XCB_MOD_MASK_LOCK | numLockMask(connection_, map));
    bool refused = false;
    // A grab matches the modifier state exactly, so each lock state needs its own. Ctrl+Alt is 4 +
    // 8 = 12; with Caps Lock 2 and Num Lock 16 the grabs are for 12, 14, 28 and 30.
    for (const std::uint16_t lock : lockStates()) {
      const xcb_void_cookie_t cookie =
          xcb_grab_key_checked(connection_, 1, root_, mask(modifiers | lock), code,
                               XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
      // Waits for the server's answer to this grab; a combination that another client has grabbed
      // comes back as an error.
      if (xcb_generic_error_t* error = xcb_request_check(connection_, cookie)) {
        refused = true;
        std::free(error);
      }
    }
    // Stored even after a refusal, because release needs both values to undo the grabs that
    // succeeded.
    code_ = code;
    modifiers_ = modifiers;
    if (refused) release();
    return !refused;
  }

  void release() override {
    if (!connection_ || code_ == 0) return;
    for (const std::uint16_t lock : lockStates()) {
      xcb_ungrab_key(connection_, code_, root_, mask(modifiers_ | lock));
    }
    // Ungrab requests wait in xcb's buffer until flushed; until then the server keeps the
    // combination taken.
    xcb_flush(connection_);
    code_ = 0;
  }

  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    if (code_ == 0 || type != "xcb_generic_event_t") return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The top bit only marks an event sent by another client, so it is masked off to get the event
    // type.
    const std::uint8_t kind = event->response_type & 0x7f;
    if (kind != XCB_KEY_PRESS && kind != XCB_KEY_RELEASE) return false;
    const auto* key = static_cast<const xcb_key_press_event_t*>(message);
    // Lock bits are dropped before comparing: Ctrl+Alt with Caps Lock on arrives as 14 and
    // compares as 12.
    if (key->detail != code_ || mask(key->state & ~unsigned{locks_}) != modifiers_) return false;
    if (kind == XCB_KEY_RELEASE) {
      lastRelease_ = key->time;
      // Returning true keeps the event from Qt's own handling.
      return true;
    }
    // The server repeats a held key as a release and a press with the same time.
    if (key->time != lastRelease_) pressed_();
    return true;
  }

 private:
  std::vector<std::uint16_t> lockStates() const {
    // With Num Lock on Mod2, locks_ is 18 and the four states are 0, 2, 16 and 18.
    const std::uint16_t numLock = mask(locks_ & ~unsigned{XCB_MOD_MASK_LOCK});
    return {0, mask(XCB_MOD_MASK_LOCK), numLock, locks_};
  }

  std::function<void()> pressed_;
  xcb_connection_t* connection_ = nullptr;
  xcb_window_t root_ = 0;
  xcb_keycode_t code_ = 0;
  std::uint16_t modifiers_ = 0;
  std::uint16_t locks_ = mask(XCB_MOD_MASK_LOCK);
  xcb_timestamp_t lastRelease_ = 0;
};

}  // namespace

std::unique_ptr<GlobalShortcut> GlobalShortcut::create(std::function<void()> pressed) {
  return std::make_unique<X11GlobalShortcut>(std::move(pressed));
}

}  // namespace app
