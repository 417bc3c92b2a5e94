// Start at login in the current user's Run key, with the approval value that Windows' own startup
// settings keep beside it. Both keys belong to Windows: they are opened, never created.
#include <windows.h>

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include "integration/autostart/login_store.h"
#include "integration/autostart/system.h"
#include "platform/wide.h"

namespace autostart {
namespace {

constexpr const wchar_t* kRunKey = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr const wchar_t* kApprovalKey =
    L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\Run";
constexpr std::array<BYTE, 12> kApproved = {0x02};
// Windows marks an entry switched off with a non-zero byte among the value's last 8.
constexpr std::size_t kApprovalFlagBytes = 8;

void check(LSTATUS status) {
  if (status != ERROR_SUCCESS) throw OsError(static_cast<int>(status));
}

class Key {
 public:
  Key(const wchar_t* path, REGSAM access)
      : status_(RegOpenKeyExW(HKEY_CURRENT_USER, path, 0, access, &handle_)) {}
  ~Key() {
    if (status_ == ERROR_SUCCESS) RegCloseKey(handle_);
  }
  Key(const Key&) = delete;
  Key& operator=(const Key&) = delete;

  LSTATUS status() const { return status_; }
  HKEY get() const { return handle_; }

 private:
  HKEY handle_ = nullptr;
  LSTATUS status_;
};

bool isTextType(DWORD type) {
  return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ;
}

// The value's raw bytes, or nothing when it cannot be read.
std::optional<std::vector<BYTE>> readBytes(HKEY key, const std::wstring& name) {
  DWORD size = 0;
  if (RegQueryValueExW(key, name.c_str(), nullptr, nullptr, nullptr, &size) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  std::vector<BYTE> bytes(size);
  LSTATUS status;
  while ((status = RegQueryValueExW(key, name.c_str(), nullptr, nullptr, bytes.data(), &size)) ==
         ERROR_MORE_DATA) {
    bytes.resize(size);  // grew in between
  }
  if (status != ERROR_SUCCESS) return std::nullopt;
  bytes.resize(size);
  return bytes;
}

class RegistryStore : public LoginStore {
 public:
  explicit RegistryStore(const LoginRecord& record)
      : name_(platform::toWide(record.entryName)),
        command_(platform::toWide(commandText(record))) {}

  bool isEnabled() const override {
    const Key run(kRunKey, KEY_READ);
    check(run.status());
    DWORD type = REG_NONE;
    const bool registered = RegQueryValueExW(run.get(), name_.c_str(), nullptr, &type, nullptr,
                                             nullptr) == ERROR_SUCCESS &&
                            isTextType(type);
    return registered && approved();
  }

  void enable() const override {
    const Key run(kRunKey, KEY_SET_VALUE);
    check(run.status());
    check(RegSetValueExW(run.get(), name_.c_str(), 0, REG_SZ,
                         reinterpret_cast<const BYTE*>(command_.c_str()),
                         static_cast<DWORD>((command_.size() + 1) * sizeof(wchar_t))));
    const Key approval(kApprovalKey, KEY_SET_VALUE);
    if (approval.status() != ERROR_SUCCESS) return;  // this Windows keeps no approvals
    check(RegSetValueExW(approval.get(), name_.c_str(), 0, REG_BINARY, kApproved.data(),
                         static_cast<DWORD>(kApproved.size())));
  }

  void disable() const override {
    const Key run(kRunKey, KEY_SET_VALUE);
    check(run.status());
    check(RegDeleteValueW(run.get(), name_.c_str()));
  }

 private:
  // What cannot be read counts as approved: only an explicit "off" switches the entry off.
  bool approved() const {
    const Key approval(kApprovalKey, KEY_READ);
    if (approval.status() != ERROR_SUCCESS) return true;
    const auto value = readBytes(approval.get(), name_);
    if (!value || value->size() < kApprovalFlagBytes) return true;
    return std::all_of(value->end() - kApprovalFlagBytes, value->end(),
                       [](BYTE b) { return b == 0; });
  }

  std::wstring name_;
  std::wstring command_;
};

}  // namespace

std::unique_ptr<LoginStore> openLoginStore(LoginRecord record) {
  return std::make_unique<RegistryStore>(record);
}

}  // namespace autostart
