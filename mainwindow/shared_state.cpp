/*
 * Defines the shared globals, which start with no drive indexed.
 */
#include "mainwindow/shared_state.h"

Tfileinfos1 FileList;
Tfileinfos1 DirList;
Tfileinfos1 ResultList;
char16_t IndexedDrive = u'A';
std::int32_t ScanCount = 0;
IndexOriginInfo IndexOrigin;
