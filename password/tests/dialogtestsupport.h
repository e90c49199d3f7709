// Registry and derivation helpers shared by the dialog tests.
#pragma once

#include "dialogdriver.h"
#include "passworddialogs.h"
#include "passwordstate.h"
#include "product.h"
#include "sitepassword.h"
#include "sitesettings.h"

#include <gtest/gtest.h>

#include <string>

namespace qv::test {

constexpr DWORD kMissing = 0xDEADBEEF;

inline std::string SiteKey(const char* host) {
    return std::string(kProductKey) + "\\" + host;
}

inline DWORD StoredDword(const std::string& key, const char* name) {
    DWORD value = kMissing, size = sizeof value;
    if (RegGetValueA(HKEY_CURRENT_USER, key.c_str(), name, RRF_RT_REG_DWORD, nullptr, &value,
                     &size) != ERROR_SUCCESS)
        return kMissing;
    return value;
}

inline std::string StoredString(const std::string& key, const char* name) {
    static char text[65536];
    DWORD size = sizeof text;
    if (RegGetValueA(HKEY_CURRENT_USER, key.c_str(), name, RRF_RT_REG_SZ, nullptr, text, &size) !=
        ERROR_SUCCESS)
        return "<missing>";
    return text;
}

inline void StoreDword(const std::string& key, const char* name, DWORD value) {
    RegSetKeyValueA(HKEY_CURRENT_USER, key.c_str(), name, REG_DWORD, &value, sizeof value);
}

inline void StoreString(const std::string& key, const char* name, const std::string& text) {
    RegSetKeyValueA(HKEY_CURRENT_USER, key.c_str(), name, REG_SZ, text.c_str(),
                    static_cast<DWORD>(text.size() + 1));
}

inline std::string Derived(int type, const std::string& personal, const std::string& site) {
    char out[kTextBufferSize] = {};
    EXPECT_TRUE(DeriveSitePassword(type, personal.c_str(), site.c_str(), out, sizeof out));
    return out;
}

// Where the pictures of the dialogs go.
inline std::wstring ScreenshotPath(const wchar_t* name) {
    CreateDirectoryW(L"" QV_SCREENSHOT_DIR, nullptr);
    return std::wstring(L"" QV_SCREENSHOT_DIR) + L"/" + name;
}

// The site keys the dialog tests use and the product value they change. Only these are
// removed, so tests of other folders that keep values in the product key are left alone.
inline void ClearTestSettings() {
    for (const char* host : {"shop.example.com", "Mail.Example.COM", "example.com",
                             "shop.example.co.uk", "www.example.com"})
        RegDeleteTreeA(HKEY_CURRENT_USER, SiteKey(host).c_str());
    RegDeleteKeyValueA(HKEY_CURRENT_USER, kProductKey, kShowEncryptionWarningValue);
}

// Every test starts without its settings and with the process-wide state at its start.
class DialogTest : public testing::Test {
protected:
    void SetUp() override {
        ClearTestSettings();
        WatchState() = PasswordWatchState{};
    }
    void TearDown() override { ClearTestSettings(); }

    static bool RunSitePasswordDialog(const char* host, std::function<void(HWND)> steps) {
        return RunDialog(
            L"Quorvane Pro", [host] { return SitePasswordDialog(nullptr, host); }, steps);
    }
};

} // namespace qv::test
