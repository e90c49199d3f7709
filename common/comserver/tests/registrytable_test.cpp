// Registration tables: what each kind of key does when written twice and when removed,
// inside a private key of HKEY_CURRENT_USER.
#include "registrytable.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

namespace qv {
namespace {

// Every key of these tests lies under this path, which SetUp and TearDown delete whole.
#define SANDBOX L"Software\\QuorvaneTests\\RegistryTable"

const HKEY kUser = HKEY_CURRENT_USER;

bool Exists(const wchar_t* key) {
    HKEY h = nullptr;
    if (RegOpenKeyExW(kUser, key, 0, KEY_READ, &h) != ERROR_SUCCESS)
        return false;
    RegCloseKey(h);
    return true;
}

// Returns the text L"<missing>" when the key or value is absent, is not REG_SZ, or is longer than
// the 1024-character buffer, so every result can be compared as a string.
std::wstring Text(const wchar_t* key, const wchar_t* name = nullptr) {
    wchar_t data[1024];
    DWORD size = sizeof data;
    if (RegGetValueW(kUser, key, name, RRF_RT_REG_SZ, nullptr, data, &size) != ERROR_SUCCESS)
        return L"<missing>";
    return data;
}

DWORD Number(const wchar_t* key, const wchar_t* name) {
    // The initial value is what comes back when the read fails, so a removed number shows as this
    // sentinel.
    DWORD value = 0xDEADBEEF, size = sizeof value;
    RegGetValueW(kUser, key, name, RRF_RT_REG_DWORD, nullptr, &value, &size);
    return value;
}

// Writes around the table under test. The size counts the terminator in bytes: L"7" is two
// characters and four bytes.
void Put(const wchar_t* key, const wchar_t* name, const wchar_t* text) {
    RegSetKeyValueW(kUser, key, name, REG_SZ, text,
                    static_cast<DWORD>((wcslen(text) + 1) * sizeof(wchar_t)));
}

// A table of every kind: a kept parent, an ordinary key with two values, one with a number,
// a replaced key with values and an inner key, and a key that only has to exist.
const RegistryEntry kTable[] = {
    KeyRow(kUser, SANDBOX L"\\Parent", KeyKind::Kept),
    StringRow(kUser, SANDBOX L"\\Parent\\Plain", KeyKind::Ordinary, nullptr, L"plain"),
    StringRow(kUser, SANDBOX L"\\Parent\\Plain", KeyKind::Ordinary, L"Second", L"two"),
    NumberRow(kUser, SANDBOX L"\\Parent\\Switch", KeyKind::Ordinary, L"Enable", 1),
    StringRow(kUser, SANDBOX L"\\Parent\\Whole", KeyKind::Replaced, nullptr, L"whole"),
    ModulePathRow(kUser, SANDBOX L"\\Parent\\Whole\\Server", KeyKind::Inside, nullptr),
    StringRow(kUser, SANDBOX L"\\Parent\\Whole", KeyKind::Inside, L"Extra", L"x"),
    KeyRow(kUser, SANDBOX L"\\Parent\\Empty", KeyKind::Replaced),
};

class RegistryTable : public testing::Test {
protected:
    // Clearing before each test drops what an aborted earlier run left behind.
    void SetUp() override { RegDeleteTreeW(kUser, SANDBOX); }
    void TearDown() override { RegDeleteTreeW(kUser, SANDBOX); }
};

TEST_F(RegistryTable, WritingTwiceReplacesWholeKeysAndWritesOverOrdinaryOnes) {
    // The second write meets a stale inner key and value under the Replaced key, and a changed
    // default and a foreign value under the Ordinary key.
    ASSERT_EQ(S_OK, WriteRegistryEntries(kTable));
    Put(SANDBOX L"\\Parent\\Whole\\Stale", nullptr, L"stale");
    Put(SANDBOX L"\\Parent\\Whole", L"Stale", L"stale");
    Put(SANDBOX L"\\Parent\\Plain", nullptr, L"changed");
    Put(SANDBOX L"\\Parent\\Plain", L"Foreign", L"kept");
    ASSERT_EQ(S_OK, WriteRegistryEntries(kTable));

    wchar_t module[MAX_PATH];
    GetModuleFileNameW(nullptr, module, MAX_PATH);
    // Ordinary rows write over their own values but leave the foreign one.
    EXPECT_EQ(L"plain", Text(SANDBOX L"\\Parent\\Plain"));
    EXPECT_EQ(L"two", Text(SANDBOX L"\\Parent\\Plain", L"Second"));
    EXPECT_EQ(L"kept", Text(SANDBOX L"\\Parent\\Plain", L"Foreign"));
    EXPECT_EQ(1u, Number(SANDBOX L"\\Parent\\Switch", L"Enable"));
    EXPECT_EQ(L"whole", Text(SANDBOX L"\\Parent\\Whole"));
    EXPECT_EQ(L"x", Text(SANDBOX L"\\Parent\\Whole", L"Extra"));
    EXPECT_EQ(module, Text(SANDBOX L"\\Parent\\Whole\\Server"));
    // The Replaced key was deleted with its subtree before being rewritten, so nothing put there
    // between the writes survives.
    EXPECT_EQ(L"<missing>", Text(SANDBOX L"\\Parent\\Whole", L"Stale"));
    EXPECT_FALSE(Exists(SANDBOX L"\\Parent\\Whole\\Stale"));
    EXPECT_TRUE(Exists(SANDBOX L"\\Parent\\Empty"));
}

// After removal, a Kept key and a key holding a value the table did not write both stay. Keys that
// hold only table data go, including the Replaced key together with an inner key the table never
// wrote.
TEST_F(RegistryTable, RemovingKeepsSharedParentsAndWhatOthersWrote) {
    ASSERT_EQ(S_OK, WriteRegistryEntries(kTable));
    Put(SANDBOX L"\\Parent", L"Foreign", L"parent's own");
    Put(SANDBOX L"\\Parent\\Switch", L"BlockedTotal", L"7");
    Put(SANDBOX L"\\Parent\\Whole\\Inner", nullptr, L"goes with the replaced key");
    ASSERT_EQ(S_OK, RemoveRegistryEntries(kTable));

    EXPECT_TRUE(Exists(SANDBOX L"\\Parent")) << "kept";
    EXPECT_EQ(L"parent's own", Text(SANDBOX L"\\Parent", L"Foreign"));
    EXPECT_FALSE(Exists(SANDBOX L"\\Parent\\Plain")) << "nothing else was in it";
    EXPECT_FALSE(Exists(SANDBOX L"\\Parent\\Whole"));
    EXPECT_FALSE(Exists(SANDBOX L"\\Parent\\Empty"));
    // A key holding someone else's value stays with that value, without the table's.
    EXPECT_EQ(L"7", Text(SANDBOX L"\\Parent\\Switch", L"BlockedTotal"));
    EXPECT_EQ(0xDEADBEEFu, Number(SANDBOX L"\\Parent\\Switch", L"Enable"));

    EXPECT_EQ(S_OK, RemoveRegistryEntries(kTable)) << "what is already gone is no failure";
}

// A subkey the table does not know keeps an Ordinary key alive, but the table's values in it are
// removed.
TEST_F(RegistryTable, AnOrdinaryKeyWithAnotherSubkeyStaysWithoutTheTablesValues) {
    ASSERT_EQ(S_OK, WriteRegistryEntries(kTable));
    Put(SANDBOX L"\\Parent\\Plain\\Other", nullptr, L"someone else's");
    ASSERT_EQ(S_OK, RemoveRegistryEntries(kTable));
    EXPECT_EQ(L"someone else's", Text(SANDBOX L"\\Parent\\Plain\\Other"));
    EXPECT_EQ(L"<missing>", Text(SANDBOX L"\\Parent\\Plain"));
    EXPECT_EQ(L"<missing>", Text(SANDBOX L"\\Parent\\Plain", L"Second"));
}

TEST_F(RegistryTable, TheFirstFailureStopsAndWhatWasWrittenStays) {
    // A root that is no open key fails the second row.
    const HKEY broken = reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x0BADF00C));
    const RegistryEntry table[] = {
        StringRow(kUser, SANDBOX L"\\First", KeyKind::Ordinary, nullptr, L"1"),
        StringRow(broken, L"Nowhere", KeyKind::Ordinary, nullptr, L"2"),
        StringRow(kUser, SANDBOX L"\\Third", KeyKind::Ordinary, nullptr, L"3"),
    };
    // Writing runs in row order and returns the failure of the second row, so the third row is
    // never reached.
    HRESULT hr = WriteRegistryEntries(table);
    EXPECT_TRUE(FAILED(hr)) << std::hex << hr;
    EXPECT_EQ(L"1", Text(SANDBOX L"\\First"));
    EXPECT_FALSE(Exists(SANDBOX L"\\Third"));

    // Third is created by hand so that the removal has something to delete before it reaches the
    // failing row.
    Put(SANDBOX L"\\Third", nullptr, L"3");
    // Removal visits rows last to first: Third is deleted, the broken row fails, and First is
    // never visited.
    EXPECT_TRUE(FAILED(RemoveRegistryEntries(table)));
    EXPECT_FALSE(Exists(SANDBOX L"\\Third")) << "removal runs backwards";
    EXPECT_TRUE(Exists(SANDBOX L"\\First")) << "and stops at the failure";
}

} // namespace
} // namespace qv
