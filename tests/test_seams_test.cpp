// The seams that put stand-ins under system calls share one shape: each takes the replacement,
// returns what was installed before, and goes back to the system for an empty replacement.
#include "platform/codepage.h"
#include "platform/ini.h"
#include "platform/module_path.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(TestSeams, ModuleFileNameGivesBackWhatItReplaced) {
    const std::u16string system = platform::ModuleFileName();
    EXPECT_EQ(platform::SetModuleFileNameForTests(u"A:\\one.exe"), u"");
    EXPECT_EQ(platform::ModuleFileName(), u"A:\\one.exe");
    EXPECT_EQ(platform::SetModuleFileNameForTests(u"B:\\two.exe"), u"A:\\one.exe");
    EXPECT_EQ(platform::SetModuleFileNameForTests(u""), u"B:\\two.exe");
    EXPECT_EQ(platform::ModuleFileName(), system);
}

TEST(TestSeams, AnsiCodePageGivesBackWhatItReplaced) {
    const std::uint32_t system = platform::AnsiCodePage();
    EXPECT_EQ(platform::SetAnsiCodePageForTests(936), 0u);
    EXPECT_EQ(platform::AnsiCodePage(), 936u);
    EXPECT_EQ(platform::SetAnsiCodePageForTests(1251), 936u);
    EXPECT_EQ(platform::SetAnsiCodePageForTests(0), 1251u);
    EXPECT_EQ(platform::AnsiCodePage(), system);
}

TEST(TestSeams, IniCallsGiveBackWhatTheyReplaced) {
    const std::u16string missing = u"Q:\\no such folder\\set.ini";
    platform::IniCalls calls;
    calls.read = [](const std::u16string&, const std::u16string&, const std::u16string& key,
                    const std::u16string&) { return u"stand-in " + key; };
    calls.write = [](const std::u16string&, const std::u16string&, const std::u16string&,
                     const std::u16string&) { return true; };
    const platform::IniCalls before = platform::SetIniCallsForTests(calls);
    EXPECT_FALSE(before.read);
    EXPECT_FALSE(before.write);
    EXPECT_EQ(platform::ReadIniString(missing, u"set", u"p", u"fallback"), u"stand-in p");
    EXPECT_TRUE(platform::TryWriteIniString(missing, u"set", u"p", u"x"));

    const platform::IniCalls replaced = platform::SetIniCallsForTests({});
    ASSERT_TRUE(replaced.read);
    EXPECT_EQ(replaced.read(missing, u"set", u"m", u""), u"stand-in m");
    // The system's calls again: nothing is there to read, and nowhere to write.
    EXPECT_EQ(platform::ReadIniString(missing, u"set", u"p", u"fallback"), u"fallback");
    EXPECT_FALSE(platform::TryWriteIniString(missing, u"set", u"p", u"x"));
}

} // namespace
