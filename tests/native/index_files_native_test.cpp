// Index files the native build can make cheaply: a sparse file of 4 GiB.
#include "mainwindow/in_out_error.h"
#include "mainwindow/index_files.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;

TEST(IndexFilesNative, FileOf4GiBIsRefusedBeforeTheListChanges) {
    TempFolder dir;
    const fs::path file = dir.host() / "Cf.db";
    WriteBytes(file, {});
    std::error_code ec;
    fs::resize_file(file, std::uintmax_t(1) << 32, ec); // sparse: no space taken
    if (ec) GTEST_SKIP() << "no sparse file: " << ec.message();
    Tfileinfos1 list;
    list.append(u"kept", 1, 2);
    try {
        LoadIndexFile(dir.windows() + u"Cf.db", list, 1252);
        FAIL() << "no error";
    } catch (const EInOutError& e) {
        EXPECT_EQ(e.ErrorCode, 223u);
        EXPECT_EQ(e.message(), u"I/O error 223");
    }
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0], (TFileInfo1{u"kept", 1, 2}));
}

} // namespace
