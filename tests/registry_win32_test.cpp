// The Win32 window's settings store on the real registry, under a key of the test's own that
// is removed afterwards: what it writes reads back, and what it did not write reads as missing.

#include "winapp/registry.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <random>

namespace {

class Registry : public testing::Test
{
protected:
    void SetUp() override
    {
        std::random_device random;
        root = L"Software\\Brenmoor\\KelvaneTest" + std::to_wstring(random());
    }
    void TearDown() override { RegDeleteTreeW(HKEY_CURRENT_USER, root.c_str()); }

    // Writes a raw value as another program (or damage) might have left it.
    void setRaw(const wchar_t *name, DWORD type, const void *data, DWORD size)
    {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, (root + L"\\Main.Form").c_str(), 0, nullptr, 0,
                                  KEY_SET_VALUE, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        RegSetValueExW(key, name, 0, type, static_cast<const BYTE *>(data), size);
        RegCloseKey(key);
    }

    std::wstring root;
};

TEST_F(Registry, WhatIsWrittenReadsBack)
{
    const RegistrySettings settings(root);
    {
        const std::unique_ptr<SettingsStore> store = settings.open(u"Main.Form");
        store->writeInteger(u"Left", -1200);
        store->writeText(u"cbFile.Text", u"C:\\Проекты\\A.dpr");
        store->writeTextList(u"cbFile.Items", { u"C:\\A.dpr", u"", u"D:\\B.dpr" });
        EXPECT_TRUE(store->commit());
        EXPECT_EQ(store->place(),
                  u"HKEY_CURRENT_USER\\" + std::u16string(root.begin(), root.end())
                          + u"\\Main.Form");
    }
    const std::unique_ptr<SettingsStore> store = settings.open(u"Main.Form");
    EXPECT_EQ(store->readInteger(u"Left"), -1200);
    EXPECT_EQ(store->readText(u"cbFile.Text"), u"C:\\Проекты\\A.dpr");
    // The registry's lists cannot hold an empty name, which names no file anyway.
    EXPECT_EQ(store->readTextList(u"cbFile.Items"),
              (std::vector<std::u16string>{ u"C:\\A.dpr", u"D:\\B.dpr" }));
    EXPECT_EQ(store->readInteger(u"Top"), std::nullopt);
}

TEST_F(Registry, ValuesOfAnotherTypeOrShapeReadAsMissing)
{
    const DWORD number = 7;
    const wchar_t text[] = L"seven";
    const char oddBytes[] = { 'a', 'b', 'c' };
    setRaw(L"Left", REG_SZ, text, sizeof text); // a text where a number belongs
    setRaw(L"Top", REG_BINARY, oddBytes, sizeof oddBytes); // three bytes of nothing
    setRaw(L"cbFile.Text", REG_DWORD, &number, sizeof number);
    setRaw(L"cbFile.Items", REG_SZ, oddBytes, sizeof oddBytes); // half a character
    const wchar_t unterminated[] = { L'A', L'B' };
    setRaw(L"Width", REG_MULTI_SZ, unterminated, sizeof unterminated);

    const RegistrySettings settings(root);
    const std::unique_ptr<SettingsStore> store = settings.open(u"Main.Form");
    EXPECT_EQ(store->readInteger(u"Left"), std::nullopt);
    EXPECT_EQ(store->readInteger(u"Top"), std::nullopt);
    EXPECT_EQ(store->readText(u"cbFile.Text"), std::nullopt);
    EXPECT_EQ(store->readTextList(u"cbFile.Items"), std::nullopt);
    EXPECT_EQ(store->readInteger(u"Width"), std::nullopt);
    // A list without its final null still reads as what it holds.
    setRaw(L"cbFile.Items", REG_MULTI_SZ, unterminated, sizeof unterminated);
    EXPECT_EQ(store->readTextList(u"cbFile.Items"), std::vector<std::u16string>{ u"AB" });
}

} // namespace
