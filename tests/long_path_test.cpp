/*
 * Checks the two path spellings of platform/long_path.h against one table. PathForms feeds each
 * row's path to ExactPathForm and LongPathForm and compares the results with the row's two
 * expected strings.
 */
#include "platform/long_path.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct FormCase {
    const char* name;
    std::u16string path;
    std::u16string exact; // ExactPathForm
    std::u16string form;  // LongPathForm
};

class PathForms : public testing::TestWithParam<FormCase> {};

TEST_P(PathForms, ExactFormIsPrefixedWhateverTheLengthLongFormOnlyPastTheLimit) {
    EXPECT_EQ(platform::ExactPathForm(GetParam().path), GetParam().exact);
    EXPECT_EQ(platform::LongPathForm(GetParam().path), GetParam().form);
}

// The 3 characters of root and 300 letters make 303, past the classic Windows limit of 260, so
// this is the one row where LongPathForm adds the prefix.
const std::u16string kLong = u"D:\\" + std::u16string(300, u'a');

// Only drive-rooted and UNC paths gain the prefix, and UNC swaps its two leading backslashes for
// it. Relative, device and already prefixed paths come back unchanged.
INSTANTIATE_TEST_SUITE_P(
    Cases, PathForms,
    testing::Values(
        FormCase{"FinalDotKept", u"D:\\x.", u"\\\\?\\D:\\x.", u"D:\\x."},
        FormCase{"FinalSpaceKept", u"D:\\x \\a.txt", u"\\\\?\\D:\\x \\a.txt", u"D:\\x \\a.txt"},
        FormCase{"Folder", u"D:\\docs\\", u"\\\\?\\D:\\docs\\", u"D:\\docs\\"},
        FormCase{"Root", u"C:\\", u"\\\\?\\C:\\", u"C:\\"},
        FormCase{"Unc", u"\\\\server\\share\\x.", u"\\\\?\\UNC\\server\\share\\x.", u"\\\\server\\share\\x."},
        FormCase{"AlreadyExact", u"\\\\?\\D:\\x.", u"\\\\?\\D:\\x.", u"\\\\?\\D:\\x."},
        FormCase{"Device", u"\\\\.\\C:", u"\\\\.\\C:", u"\\\\.\\C:"},
        FormCase{"DriveRelative", u"D:x.", u"D:x.", u"D:x."},
        FormCase{"RootRelative", u"\\tmp\\x.", u"\\tmp\\x.", u"\\tmp\\x."},
        FormCase{"Relative", u"x.", u"x.", u"x."},
        FormCase{"Empty", u"", u"", u""},
        FormCase{"Long", kLong, u"\\\\?\\" + kLong, u"\\\\?\\" + kLong}),
    [](const testing::TestParamInfo<FormCase>& info) { return std::string(info.param.name); });

} // namespace
