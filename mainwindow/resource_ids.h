// Resource numbers shared by the program's resource script and the window's code.
#pragma once

#define IDI_QLXQ_MAIN 1    // the program's icon
#define IDR_QLXQ_BANNER 101 // the banner JPEG (RCDATA), 532 x 215
