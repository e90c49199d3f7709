// Helpers of the Tolbrane tests: owned BSTRs and VARIANTs, a private list file, binds.
#pragma once

#include <Tolbrane_h.h>

#include <gtest/gtest.h>
#include <windows.h>
#include <wrl/client.h>

#include <string>

namespace qv::test {

using Microsoft::WRL::ComPtr;

class Bstr {
public:
    Bstr() = default;
    explicit Bstr(const wchar_t* text) : value_(SysAllocString(text)) {}
    explicit Bstr(const std::wstring& text)
        : value_(SysAllocStringLen(text.data(), static_cast<UINT>(text.size()))) {}
    Bstr(const Bstr&) = delete;
    Bstr& operator=(const Bstr&) = delete;
    ~Bstr() { SysFreeString(value_); }
    BSTR get() const { return value_; }
    BSTR* out() {
        SysFreeString(value_);
        value_ = nullptr;
        return &value_;
    }
    std::wstring str() const { return value_ ? std::wstring(value_, SysStringLen(value_)) : L""; }

private:
    BSTR value_ = nullptr;
};

class Variant {
public:
    Variant() { VariantInit(&value_); }
    Variant(const Variant&) = delete;
    Variant& operator=(const Variant&) = delete;
    ~Variant() { VariantClear(&value_); }
    VARIANT* get() { return &value_; }
    VARIANT& operator*() { return value_; }

private:
    VARIANT value_;
};

inline std::string Narrow(const std::wstring& text) {
    return std::string(text.begin(), text.end());
}
inline std::wstring Widen(const std::string& text) {
    return std::wstring(text.begin(), text.end());
}

// A folder of its own in the prefix's temporary folder, holding the list file
// "Tolbrane.qtx", removed afterwards.
class ListFileTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    void WriteFile(const std::string& bytes) { WriteBytes(path_, bytes); }
    std::string ReadFile() const { return ReadBytes(path_); }
    static void WriteBytes(const std::string& path, const std::string& bytes);
    static std::string ReadBytes(const std::string& path);

    // Binds the list file by name, as the browser add-on does.
    HRESULT Bind(ComPtr<IWhiteList>& list) const;
    // Whether the running object table lists the list file.
    bool IsRunning() const;

    std::string dir_;
    std::string path_;
    std::wstring wpath_;
};

bool Found(IWhiteList* list, const wchar_t* text);

} // namespace qv::test
