// The scan and the search against volumes written by an independent generator: its enumeration
// buffers are replayed through the simulated volume, and what comes out is checked against the
// generator's own counts and name list.
#include "platform/sim/sim_volume.h"
#include "platform/text.h"
#include "scan/uMFTSearchFile.h"
#include "search/search_names.h"
#include "support/corpus.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// Both tests read one corpus folder, generated once for the suite, but each starts from its own
// volume state loaded from enum.bin. The bulk test scans into two lists, runs the manifest's
// queries over them and compares counts. The streaming test hands the scan a free function with no
// context argument, so what it receives is gathered in these globals and compared with the name
// list in order.
std::vector<std::u16string> g_streamed;
std::size_t g_streamedDirs = 0;
void Stream(const TFileInfo& e) {
    g_streamed.push_back(e.strFileName);
    g_streamedDirs += e.bDirectory ? 1 : 0;
}

class CorpusCrossCheck : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        // Without a generator dir_ stays empty, which makes SetUp skip each test and
        // TearDownTestSuite delete nothing.
        if (!corpus::GeneratorPath()) return;
        dir_ = corpus::Generate(20000);
    }
    static void TearDownTestSuite() {
        if (!dir_.empty()) std::filesystem::remove_all(dir_);
    }
    void SetUp() override {
        if (dir_.empty()) GTEST_SKIP() << corpus::GeneratorMissingReason();
        // A new state per test keeps enumInputs down to the calls of that test's own scan.
        state_ = std::make_shared<sim::SimVolumeState>();
        state_->buffers = sim::ReadEnumBin(dir_ + "/enum.bin");
    }
    static std::string dir_;
    std::shared_ptr<sim::SimVolumeState> state_;
};
std::string CorpusCrossCheck::dir_;

TEST_F(CorpusCrossCheck, BulkScanCountsAndFixedQueriesMatchTheManifest) {
    sim::SimVolumeInstall install(u'C', state_);
    Tfileinfos1 files, dirs;
    ASSERT_TRUE(MFTEnumFiles(u'C', files, dirs));
    corpus::Manifest m = corpus::ReadManifest(dir_);
    EXPECT_EQ(files.size(), m.files);
    EXPECT_EQ(dirs.size(), m.folders);
    // Stops a manifest with no queries from passing the loop below without checking anything.
    ASSERT_EQ(m.queries.size(), 10u);
    for (const auto& q : m.queries) {
        Tfileinfos1 onlyFiles, withFolders;
        SearchNames(q.text, files, dirs, false, onlyFiles, nullptr);
        SearchNames(q.text, files, dirs, true, withFolders, nullptr);
        EXPECT_EQ(onlyFiles.size(), q.files) << platform::ToUtf8(q.text);
        EXPECT_EQ(withFolders.size(), q.files + q.folders) << platform::ToUtf8(q.text);
    }
    // One enumeration call per buffer, and the call that ends the table.
    EXPECT_EQ(state_->enumInputs.size(), state_->buffers.size() + 1);
}

TEST_F(CorpusCrossCheck, StreamingScanDeliversEveryNameInEnumerationOrder) {
    sim::SimVolumeInstall install(u'C', state_);
    // The globals outlive a test, so a repeated run would otherwise add to the earlier names.
    g_streamed.clear();
    g_streamedDirs = 0;
    ASSERT_TRUE(MFTEnumFilesCallback(u'C', Stream));
    std::vector<std::string> expected = corpus::ReadLines(dir_ + "/names-only.txt");
    // Must be fatal: the loop indexes g_streamed by the expected count.
    ASSERT_EQ(g_streamed.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        ASSERT_EQ(platform::ToUtf8(g_streamed[i]), expected[i]) << "entry " << i;
    EXPECT_EQ(g_streamedDirs, corpus::ReadManifest(dir_).folders);
}

} // namespace
