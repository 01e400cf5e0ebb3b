// The letters of the machine's drives, as drive-letter texts: one upper-case letter per drive,
// in alphabetical order, no separators ("CDE"); empty when there is no such drive.
#pragma once

#include <string>

// Every logical drive, from the system's drive mask; bits above Z are ignored, and a failed query
// gives the empty text.
std::u16string GetLogicalDriveLetters();

// The logical drives that are fixed disks. A drive whose type cannot be determined is not fixed.
std::u16string GetFixedDriveLetters();
