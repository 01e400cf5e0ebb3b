#include "support/journal_replay.h"

ReplayResult ReplayForTable(Tfileinfos1&, Tfileinfos1&, const std::vector<JournalRecord>&) {
    return ReplayResult{false, false, "the code that applies journal records is not merged yet"};
}
