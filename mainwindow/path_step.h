// Which names can stand as one step of a Windows path, and how a name is shown so that nothing in
// it hides from the eye.
//
// A name comes from the volume or from an index file, and an index file can hold anything: a name
// with "\" or ":" reaches outside its folder when it is put after a folder path, a NUL cuts the
// path short where the program starts reading it, a right-to-left override makes "invoice" U+202E
// "fdp.exe" read as "invoiceexe.pdf", and a final dot or space is dropped by the Windows path rules,
// so "a.txt." opens "a.txt". Such a name is never put into a path that is opened.
#pragma once

#include "scan/tfileinfos1.h"

#include <string>
#include <string_view>

enum class NameFault {
    None,
    Empty,            // nothing to put in the path: the folder itself would be opened
    PathCharacter,    // one of \ / : * ? " < > |, which Windows names cannot hold
    ControlCharacter, // U+0000-U+001F, U+007F-U+009F
    DirectionControl, // U+061C, U+200E, U+200F, U+202A-U+202E, U+2066-U+2069
    TrailingDotOrSpace,
    DeviceName, // CON, PRN, AUX, NUL, COM1-COM9, COM¹-COM³, LPT1-LPT9, LPT¹-LPT³ (with any
                // extension), CONIN$, CONOUT$
};

// True for the control characters, the marks and overrides that change the direction text is
// drawn in, and the characters drawn like a path separator (IsLookAlikeSeparator): the characters
// VisibleName spells out.
bool IsHiddenCharacter(char16_t c);

// U+2215, U+2044, U+FF0F, U+FF3C, U+29F5, U+29F8, U+29F9: drawn like "/" or "\" but ordinary
// characters to the file system, so a name may hold them and still be one path step; shown as they
// are, they would make a row look like a path through folders that do not exist.
bool IsLookAlikeSeparator(char16_t c);

// Why `name` cannot be one step of a path, or NameFault::None when it can. Looked at in this
// order: empty; the first character that is a path, control or direction character, by its kind;
// a final dot or space ("." and ".." included); a device name.
NameFault PathStepFault(std::u16string_view name);
NameFault PathStepFault(const NameView& name);

// `name` as the list and the status bar show it: every character for which IsHiddenCharacter
// holds becomes "<U+XXXX>" (four upper-case hex digits), every other character stays as it is.
// "invoice" U+202E "fdp.exe" -> "invoice<U+202E>fdp.exe", whose extension is ".exe".
std::u16string VisibleName(std::u16string_view name);
std::u16string VisibleName(const NameView& name);
