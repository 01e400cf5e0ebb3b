// One change-journal record as the index applies it: the fields of a USN_RECORD_V2 (or of a V3
// record whose ids fit in 64 bits) that a name index needs, with the name copied out of the
// system's buffer.
//
// Reference numbers are the 64-bit ones the enumeration scan keeps, so a record's numbers are
// compared with the lists' numbers directly. The reason is the record's whole accumulated set of
// flags: NTFS writes a new record each time a new kind of change joins the set of an open file,
// and one last record with CLOSE added, so a record says "these changes happened so far", not
// "this change happened now".
#pragma once

#include "scan/file_info.h"

#include <cstdint>
#include <string>

struct JournalRecord {
    std::int64_t usn = 0;
    std::uint64_t fileReference = 0;
    std::uint64_t parentReference = 0;
    std::uint32_t reason = 0;
    std::uint32_t attributes = 0;
    std::u16string name;

    friend bool operator==(const JournalRecord&, const JournalRecord&) = default;
};

// The reason flags an index looks at (USN_REASON_*). The others (data, security, streams, ...)
// change nothing a name index holds.
inline constexpr std::uint32_t kUsnReasonDataOverwrite = 0x00000001;
inline constexpr std::uint32_t kUsnReasonDataExtend = 0x00000002;
inline constexpr std::uint32_t kUsnReasonFileCreate = 0x00000100;
inline constexpr std::uint32_t kUsnReasonFileDelete = 0x00000200;
inline constexpr std::uint32_t kUsnReasonRenameOldName = 0x00001000;
inline constexpr std::uint32_t kUsnReasonRenameNewName = 0x00002000;
inline constexpr std::uint32_t kUsnReasonBasicInfoChange = 0x00008000;
inline constexpr std::uint32_t kUsnReasonHardLinkChange = 0x00010000;
inline constexpr std::uint32_t kUsnReasonClose = 0x80000000;

// True when the record is about a folder (FileAttributes carries FILE_ATTRIBUTE_DIRECTORY).
inline bool IsDirectoryRecord(const JournalRecord& record) {
    return (record.attributes & kFileAttributeDirectory) != 0;
}
