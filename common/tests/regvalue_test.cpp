/*
 * Tests the registry value routines against keys written and read directly through the Win32 API,
 * each test under a key named after itself. The checks cover defaults stored when the key or value
 * is missing, the byte layout written for strings and multi-strings, DWORD reads of short or long
 * data, and buffers that must end in a terminator.
 */
#include "regvalue.h"

#include <gtest/gtest.h>
#include <objbase.h>

#include <string>

namespace qv {
namespace {

// Each test has a key of its own: tests run side by side in one Wine prefix, and deleting a
// shared key would pull it from under another test (or another folder's tests that keep
// their keys under QuorvaneTests too).
std::string g_testKey;
const char* Key() {
    return g_testKey.c_str();
}

class RegValueTest : public testing::Test {
protected:
    void SetUp() override {
        // SetUp deletes the key too, so a run that died before TearDown leaves nothing that
        // changes the next run.
        g_testKey = std::string("Software\\QuorvaneTests\\RegValue\\") +
                    testing::UnitTest::GetInstance()->current_test_info()->name();
        RegDeleteTreeA(HKEY_CURRENT_USER, Key());
    }
    void TearDown() override { RegDeleteTreeA(HKEY_CURRENT_USER, Key()); }

    // Writes raw bytes of any type without going through the code under test, to set up cases that
    // code would not write itself.
    static void Store(const char* name, DWORD type, const void* data, DWORD size) {
        HKEY key;
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, Key(), 0, nullptr, 0, KEY_WRITE,
                                                 nullptr, &key, nullptr));
        ASSERT_EQ(ERROR_SUCCESS,
                  RegSetValueExA(key, name, 0, type, static_cast<const BYTE*>(data), size));
        RegCloseKey(key);
    }
    static bool Stored(const char* name, DWORD* type, std::string* data) {
        char buf[512] = {};
        DWORD size = sizeof buf;
        // RRF_RT_ANY accepts every type and RRF_NOEXPAND keeps expandable strings unexpanded. Size
        // then holds the byte count read, so data keeps any terminators.
        if (RegGetValueA(HKEY_CURRENT_USER, Key(), name, RRF_RT_ANY | RRF_NOEXPAND, type, buf,
                         &size) != ERROR_SUCCESS)
            return false;
        data->assign(buf, size);
        return true;
    }
};

TEST_F(RegValueTest, DwordOrOnMissingKeyCreatesKeyAndStoresDefault) {
    DWORD out = 0;
    EXPECT_TRUE(ReadRegDwordOr(HKEY_CURRENT_USER, Key(), "Count", &out, 42));
    EXPECT_EQ(42u, out);
    DWORD type = 0;
    std::string data;
    ASSERT_TRUE(Stored("Count", &type, &data));
    EXPECT_EQ(static_cast<DWORD>(REG_DWORD), type);
    // This is 42 as a little-endian four-byte REG_DWORD.
    EXPECT_EQ(std::string("\x2a\0\0\0", 4), data);
    // Now the key and value exist: the stored value is returned.
    Store("Count", REG_DWORD, "\x07\0\0\0", 4);
    EXPECT_TRUE(ReadRegDwordOr(HKEY_CURRENT_USER, Key(), "Count", &out, 42));
    EXPECT_EQ(7u, out);
}

TEST_F(RegValueTest, DwordOrOnExistingKeyWithoutTheValueStoresDefault) {
    Store("Other", REG_DWORD, "\x07\0\0\0", 4);
    DWORD out = 0;
    EXPECT_TRUE(ReadRegDwordOr(HKEY_CURRENT_USER, Key(), "Count", &out, 42));
    EXPECT_EQ(42u, out);
    DWORD type = 0;
    std::string data;
    ASSERT_TRUE(Stored("Count", &type, &data));
    EXPECT_EQ(static_cast<DWORD>(REG_DWORD), type);
    EXPECT_EQ(std::string("\x2a\0\0\0", 4), data);
    // The existing value next to the new one is left as it was.
    ASSERT_TRUE(Stored("Other", &type, &data));
    EXPECT_EQ(std::string("\x07\0\0\0", 4), data);
}

TEST_F(RegValueTest, DwordReadsUpToFourBytesOfAnyType) {
    Store("Short", REG_BINARY, "\x34\x12", 2);
    Store("Text", REG_SZ, "ab", 3);
    Store("Long", REG_BINARY, "12345678", 8);
    DWORD out = 0xFFFFFFFF;
    EXPECT_TRUE(ReadRegDword(HKEY_CURRENT_USER, Key(), "Short", &out));
    EXPECT_EQ(0x1234u, out);
    EXPECT_TRUE(ReadRegDword(HKEY_CURRENT_USER, Key(), "Text", &out));
    // The three bytes 'a', 'b' and NUL fill the low three bytes: 0x62 sits above 0x61, and the top
    // byte is zero.
    EXPECT_EQ(0x006261u, out);
    // Eight bytes do not fit the four-byte buffer, so the read fails.
    EXPECT_FALSE(ReadRegDword(HKEY_CURRENT_USER, Key(), "Long", &out));
    // The Or form replaces the over-long value by its default, stored as REG_DWORD.
    EXPECT_TRUE(ReadRegDwordOr(HKEY_CURRENT_USER, Key(), "Long", &out, 5));
    EXPECT_EQ(5u, out);
    DWORD type = 0;
    std::string data;
    ASSERT_TRUE(Stored("Long", &type, &data));
    EXPECT_EQ(static_cast<DWORD>(REG_DWORD), type);
}

TEST_F(RegValueTest, DwordFailsWhenKeyWasJustCreated) {
    DWORD out = 1;
    // The key did not exist, so ReadRegDword created it and failed without touching out.
    EXPECT_FALSE(ReadRegDword(HKEY_CURRENT_USER, Key(), "Anything", &out));
    EXPECT_EQ(1u, out);
    HKEY key;
    EXPECT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_CURRENT_USER, Key(), 0, KEY_READ, &key));
    RegCloseKey(key);
}

TEST_F(RegValueTest, StringOrKeepsStoredTextAndStoresDefaultOtherwise) {
    char* out = nullptr;
    EXPECT_TRUE(ReadRegStringOr(HKEY_CURRENT_USER, Key(), "Name", &out, "fallback", REG_SZ));
    EXPECT_STREQ("fallback", out);
    DWORD type = 0;
    std::string data;
    ASSERT_TRUE(Stored("Name", &type, &data));
    EXPECT_EQ(static_cast<DWORD>(REG_SZ), type);
    EXPECT_EQ(std::string("fallback\0", 9), data);

    Store("Name", REG_SZ, "kept", 5);
    // out still holds the first call's buffer, which this call frees before setting the stored
    // copy, so one CoTaskMemFree at the end suffices.
    EXPECT_TRUE(ReadRegStringOr(HKEY_CURRENT_USER, Key(), "Name", &out, "fallback", REG_SZ));
    EXPECT_STREQ("kept", out);
    CoTaskMemFree(out);
}

TEST_F(RegValueTest, StringWithoutTerminatorIsTerminated) {
    // Four bytes with no terminator; the two zero bytes that ReadRegString adds end the text.
    Store("Raw", REG_BINARY, "abcd", 4);
    char* out = nullptr;
    ASSERT_TRUE(ReadRegString(HKEY_CURRENT_USER, Key(), "Raw", &out, true));
    EXPECT_STREQ("abcd", out);
    CoTaskMemFree(out);
    EXPECT_FALSE(ReadRegString(HKEY_CURRENT_USER, Key(), "Missing", &out, false));
    // With create set, a key that did not exist fails because it was just created.
    EXPECT_FALSE(ReadRegString(HKEY_CURRENT_USER, "Software\\QuorvaneTests\\New", "x", &out, true));
}

TEST_F(RegValueTest, MultiStringLengthIncludesFinalPair) {
    const char text[] = "one\0two\0";
    // The literal adds its own NUL after "two\0", so the list ends with the final pair and 9 bytes
    // are stored.
    ASSERT_TRUE(WriteRegString(HKEY_CURRENT_USER, Key(), "Multi", text, REG_MULTI_SZ));
    DWORD type = 0;
    std::string data;
    ASSERT_TRUE(Stored("Multi", &type, &data));
    EXPECT_EQ(static_cast<DWORD>(REG_MULTI_SZ), type);
    EXPECT_EQ(std::string("one\0two\0\0", 9), data);
}

// An empty multi-string is a single zero byte: nothing after it may be read. The byte sits
// at the end of a page whose successor cannot be read, so a read past it faults.
TEST_F(RegValueTest, EmptyMultiStringIsReadNoFurtherThanItsByte) {
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    const DWORD page = info.dwPageSize;
    auto* base = static_cast<char*>(
        VirtualAlloc(nullptr, 2 * page, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    ASSERT_NE(nullptr, base);
    DWORD old = 0;
    ASSERT_TRUE(VirtualProtect(base + page, page, PAGE_NOACCESS, &old));
    char* empty = base + page - 1;
    *empty = '\0';

    EXPECT_TRUE(WriteRegString(HKEY_CURRENT_USER, Key(), "Multi", empty, REG_MULTI_SZ));
    DWORD type = 0;
    std::string data;
    ASSERT_TRUE(Stored("Multi", &type, &data));
    EXPECT_EQ(static_cast<DWORD>(REG_MULTI_SZ), type);
    // Compared with zeros of whatever length is read back, so it checks only that every stored
    // byte is zero.
    EXPECT_EQ(std::string(data.size(), '\0'), data);

    char* out = nullptr;
    // With the value missing, the default is copied from the guarded byte. MultiStringSize gives
    // 1, so only that byte is read.
    EXPECT_TRUE(ReadRegStringOr(HKEY_CURRENT_USER, Key(), "Missing", &out, empty, REG_MULTI_SZ));
    ASSERT_NE(nullptr, out);
    EXPECT_EQ('\0', out[0]);
    CoTaskMemFree(out);
    ASSERT_TRUE(Stored("Missing", &type, &data));
    EXPECT_EQ(std::string(data.size(), '\0'), data);
    VirtualFree(base, 0, MEM_RELEASE);
}

} // namespace
} // namespace qv
