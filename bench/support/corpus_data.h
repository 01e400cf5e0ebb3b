// The benchmark corpus: a synthetic volume made by the corpus generator, read once per process.
#pragma once

#include "platform/sim/sim_volume.h"
#include "scan/tfileinfos1.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace bench {

// The corpus folder: $QLXQ_CORPUS, or corpus-cache/10m under the working folder.
std::string CorpusDir();

// A simulated volume that replays the enumeration buffers of enum.bin, as the volume returned
// them. There is one copy of the buffers in the process: the scans replay them and the baselines
// read the very same bytes.
std::shared_ptr<sim::SimVolumeState> CorpusVolume();
const std::vector<std::vector<std::uint8_t>>& EnumBuffers();

// The index of the corpus as the bulk scan builds it (files, folders).
const Tfileinfos1& ScannedFiles();
const Tfileinfos1& ScannedDirs();

// Keeps freed memory in the process so that a repeated run works on memory already touched
// (this machine's first touch of fresh pages is unusually slow).
void KeepFreedMemory();

} // namespace bench
