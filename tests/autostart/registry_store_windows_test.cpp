// The Run-key store against the real registry API (under Wine on this machine).
#include <windows.h>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "integration/autostart/login_store.h"
#include "integration/autostart/system.h"

namespace autostart {
namespace {

constexpr const wchar_t* kRunKey = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr const wchar_t* kApprovalKey =
    L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\Run";
// Must stay the same text as the name in kRecord: the helpers look values up by this wide copy,
// while the store uses the record's.
constexpr const wchar_t* kName = L"Quilmara Test";
const LoginRecord kRecord{"Quilmara Test", "C:\\Program Files\\Quilmara Test\\quilmara.exe", {}};

using Bytes = std::vector<BYTE>;

struct Value {
  DWORD type = REG_NONE;
  Bytes data;
};

// The value exactly as stored: RegQueryValueExW adds no terminating NUL of its own.
std::optional<Value> readValue(const wchar_t* key, const wchar_t* name) {
  HKEY handle = nullptr;
  // A missing key, a missing value and a failed read all come back as nullopt; keyExists() tells
  // whether the key itself is there.
  if (RegOpenKeyExW(HKEY_CURRENT_USER, key, 0, KEY_READ, &handle) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  Value value;
  DWORD size = 0;
  // Asks for the size with a null buffer, then reads into a buffer of that size. The second call
  // updates size, and the last resize keeps just the bytes delivered.
  LSTATUS status = RegQueryValueExW(handle, name, nullptr, &value.type, nullptr, &size);
  if (status == ERROR_SUCCESS) {
    value.data.resize(size);
    status = RegQueryValueExW(handle, name, nullptr, &value.type, value.data.data(), &size);
    value.data.resize(size);
  }
  RegCloseKey(handle);
  if (status != ERROR_SUCCESS) return std::nullopt;
  return value;
}

// Stores raw bytes under kName without going through the store, so tests can plant types and
// contents that enable() would not write.
void writeValue(const wchar_t* key, DWORD type, const Bytes& data) {
  ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, key, kName, type, data.data(),
                            static_cast<DWORD>(data.size())),
            ERROR_SUCCESS);
}

// Includes the terminating NUL: with the two-byte wchar_t of Windows, a text of 2 characters gives
// (2 + 1) * 2 = 6 bytes.
Bytes textBytes(const std::wstring& text) {
  const auto* first = reinterpret_cast<const BYTE*>(text.c_str());
  return Bytes(first, first + (text.size() + 1) * sizeof(wchar_t));
}

bool keyExists(const wchar_t* key) {
  HKEY handle = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, key, 0, KEY_READ, &handle) != ERROR_SUCCESS) return false;
  RegCloseKey(handle);
  return true;
}

// The twelve bytes enable() is expected to write as approval. The last eight are zero, which
// isEnabled() reads as switched on.
const Bytes kApproved = {0x02, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

// Each test starts with neither value and says whether Windows keeps approvals.
class RegistryStoreTest : public testing::Test {
 protected:
  // The deletes may fail because the values are often absent, so their results are ignored. The
  // approval key itself stays as the previous test left it until keepApprovals() runs.
  void SetUp() override {
    RegDeleteKeyValueW(HKEY_CURRENT_USER, kRunKey, kName);
    RegDeleteKeyValueW(HKEY_CURRENT_USER, kApprovalKey, kName);
    ASSERT_TRUE(keyExists(kRunKey));
  }

  // Without approvals the whole key has to go, not just its value, because enable() writes an
  // approval when the key exists and does not create the key itself.
  static void keepApprovals(bool keep) {
    if (keep) {
      HKEY handle = nullptr;
      ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kApprovalKey, 0, nullptr, 0, KEY_WRITE, nullptr,
                                &handle, nullptr),
                ERROR_SUCCESS);
      RegCloseKey(handle);
    } else if (keyExists(kApprovalKey)) {
      ASSERT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, kApprovalKey), ERROR_SUCCESS);
    }
  }

  // Opened while the fixture is constructed, before SetUp() clears the values, so the tests count
  // on the store reading the registry at each call.
  const std::unique_ptr<LoginStore> store_ = openLoginStore(kRecord);
};

TEST_F(RegistryStoreTest, EnableWritesTheQuotedPathAndTheApproval) {
  const struct {
    std::string path;
    std::vector<std::string> arguments;
    std::wstring command;
  } cases[] = {
      {"C:\\Program Files\\Quilmara Test\\quilmara.exe",
       {},
       L"\"C:\\Program Files\\Quilmara Test\\quilmara.exe\""},
      {"C:\\Quilmara\\quilmara.exe", {}, L"\"C:\\Quilmara\\quilmara.exe\""},
      {"C:\\D\u00e9p\u00f4t \U0001F600\\q.exe", {}, L"\"C:\\D\u00e9p\u00f4t \U0001F600\\q.exe\""},
      {"C:\\q.exe", {"--hidden", "/x"}, L"\"C:\\q.exe\" --hidden /x"},
  };
  keepApprovals(true);
  for (const auto& c : cases) {
    // The command comes from the record a store is opened with, so each case opens its own; the
    // shared entry name makes them overwrite the same value.
    openLoginStore({kRecord.entryName, c.path, c.arguments})->enable();
    const auto run = readValue(kRunKey, kName);
    ASSERT_TRUE(run);
    EXPECT_EQ(run->type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(run->data, textBytes(c.command)) << c.path;  // UTF-16LE, NUL-terminated
    const auto approval = readValue(kApprovalKey, kName);
    ASSERT_TRUE(approval);
    EXPECT_EQ(approval->type, static_cast<DWORD>(REG_BINARY));
    EXPECT_EQ(approval->data, kApproved);
  }
}

TEST_F(RegistryStoreTest, EnableTwiceLeavesTheSameValues) {
  keepApprovals(true);
  store_->enable();
  const auto run = readValue(kRunKey, kName);
  store_->enable();
  ASSERT_TRUE(run);
  EXPECT_EQ(readValue(kRunKey, kName)->data, run->data);
  EXPECT_EQ(readValue(kApprovalKey, kName)->data, kApproved);
  EXPECT_TRUE(store_->isEnabled());
}

TEST_F(RegistryStoreTest, EnableWithoutTheApprovalKeyWritesTheEntryAlone) {
  keepApprovals(false);
  store_->enable();
  EXPECT_TRUE(readValue(kRunKey, kName));
  EXPECT_FALSE(keyExists(kApprovalKey));
  EXPECT_TRUE(store_->isEnabled());
}

// With twelve bytes the last eight start at index 4, so 0x9A there means off while 0x03 at index 0
// does not matter. With exactly eight the first byte counts too, so a leading 1 means off. Fewer
// than eight, or none, leave the entry on.
TEST_F(RegistryStoreTest, TheApprovalValueSwitchesTheEntryOnlyByItsLastEightBytes) {
  const struct {
    Bytes approval;
    bool enabled;
  } cases[] = {
      {kApproved, true},
      {{0x03, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, true},  // the bytes before the last 8 are ignored
      {{0x03, 0, 0, 0, 0x9A, 0x1B, 0, 0, 0, 0, 0, 0}, false},
      {{0x02, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, false},
      {{1, 0, 0, 0, 0, 0, 0, 0}, false},
      {{0, 0, 0, 0, 0, 0, 0, 0}, true},
      {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, true},  // 7 bytes: too short to say "off"
      {{}, true},
  };
  keepApprovals(true);
  for (const auto& c : cases) {
    // The Run value has to exist first, or isEnabled() would be false whatever the approval says.
    store_->enable();
    writeValue(kApprovalKey, REG_BINARY, c.approval);
    EXPECT_EQ(store_->isEnabled(), c.enabled) << c.approval.size() << " bytes";
    // Enabling again must lift a switched-off or short approval by replacing it with the full
    // twelve bytes.
    store_->enable();
    EXPECT_TRUE(store_->isEnabled());
    EXPECT_EQ(readValue(kApprovalKey, kName)->data, kApproved);
  }
}

// Text types count whatever program they name, while text stored as REG_BINARY does not. No
// approval value exists in either pass, so the Run value alone decides.
TEST_F(RegistryStoreTest, OnlyATextValueCountsAsRegisteredWhereverItPoints) {
  const struct {
    DWORD type;
    Bytes data;
    bool enabled;
  } cases[] = {
      {REG_SZ, textBytes(L"\"C:\\Other\\other.exe\""), true},
      {REG_EXPAND_SZ, textBytes(L"%SystemRoot%\\notepad.exe"), true},
      {REG_MULTI_SZ, textBytes(L"C:\\q.exe"), true},
      {REG_DWORD, {1, 0, 0, 0}, false},
      {REG_BINARY, textBytes(L"\"C:\\q.exe\""), false},
  };
  for (const bool approvals : {false, true}) {
    keepApprovals(approvals);
    for (const auto& c : cases) {
      writeValue(kRunKey, c.type, c.data);
      EXPECT_EQ(store_->isEnabled(), c.enabled) << "type " << c.type;
    }
  }
}

TEST_F(RegistryStoreTest, NothingRegisteredIsOff) {
  for (const bool approvals : {false, true}) {
    keepApprovals(approvals);
    EXPECT_FALSE(store_->isEnabled());
  }
}

TEST_F(RegistryStoreTest, DisableRemovesOnlyTheRunValue) {
  keepApprovals(true);
  store_->enable();
  // Nonzero in the last eight bytes, so this approval means off, and disable() must leave it
  // untouched. The second round shows the same for the approval that enable() wrote.
  const Bytes switchedOff = {0x03, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8};
  writeValue(kApprovalKey, REG_BINARY, switchedOff);
  store_->disable();
  EXPECT_FALSE(readValue(kRunKey, kName));
  EXPECT_EQ(readValue(kApprovalKey, kName)->data, switchedOff);
  EXPECT_FALSE(store_->isEnabled());
  store_->enable();
  store_->disable();
  EXPECT_EQ(readValue(kApprovalKey, kName)->data, kApproved);
  EXPECT_FALSE(store_->isEnabled());
}

TEST_F(RegistryStoreTest, DisableWithNothingRegisteredFailsWithFileNotFound) {
  try {
    store_->disable();
    ADD_FAILURE() << "disable succeeded with nothing registered";
  } catch (const OsError& error) {
    EXPECT_EQ(error.code(), ERROR_FILE_NOT_FOUND);
    const std::string text = error.what();
    const std::string tail = " (os error 2)";
    // Makes sure that some message text stands before the tail, and keeps the subtraction below
    // from wrapping.
    ASSERT_GT(text.size(), tail.size());
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
    EXPECT_EQ(text, systemMessage(ERROR_FILE_NOT_FOUND) + tail);
  }
  EXPECT_FALSE(readValue(kRunKey, kName));
}

}  // namespace
}  // namespace autostart
