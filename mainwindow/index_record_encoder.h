// A list's elements made into index records, a block at a time, as a save writes them.
#pragma once

#include "mainwindow/ansi_names.h"
#include "scan/tfileinfos1.h"

#include <cstddef>
#include <cstdint>

// Writes elements [first, first + count) of `list` into out[0 .. count * kIndexRecordSize), one
// TIndexRecord each: the name as `names` stores it (AnsiNames::encode) and its length, zeros in
// the rest of the name field and in the gap, then the two numbers. The same bytes whichever way a
// name takes inside.
void EncodeIndexRecords(const Tfileinfos1& list, std::size_t first, std::size_t count,
                        const AnsiNames& names, std::uint8_t* out);
