/*
 * Turns the set bits of the system's drive mask into letters, bit 0 being A, and then keeps those
 * whose root, such as "C:\", is reported as a fixed disk.
 */
#include "syshelpers/drive_letters.h"

#include "platform/drives.h"

#include <cstdint>

std::u16string GetLogicalDriveLetters() {
    const std::uint32_t mask = platform::LogicalDriveMask();
    std::u16string letters;
    for (int i = 0; i < 26; ++i) // bits 26 to 31 name no letter
        if (mask & (std::uint32_t{1} << i)) letters += char16_t(u'A' + i);
    return letters;
}

std::u16string GetFixedDriveLetters() {
    std::u16string fixed;
    for (char16_t letter : GetLogicalDriveLetters())
        if (platform::DriveType(std::u16string{letter, u':', u'\\'}) == platform::kDriveFixed)
            fixed += letter;
    return fixed;
}
