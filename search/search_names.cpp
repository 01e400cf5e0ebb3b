#include "search/search_names.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <exception>
#include <memory>
#include <system_error>
#include <thread>
#include <vector>

namespace {

// The plain test over code units read through `unit(i)`.
template <typename Unit>
bool ContainsUnits(std::size_t size, Unit unit, std::u16string_view text) {
    if (text.empty() || size < text.size()) return false;
    const std::size_t last = size - text.size();
    for (std::size_t at = 0; at <= last; ++at) {
        if (unit(at) != text[0]) continue;
        std::size_t k = 1;
        while (k < text.size() && unit(at + k) == text[k]) ++k;
        if (k == text.size()) return true;
    }
    return false;
}

} // namespace

bool NameContains(const NameView& name, std::u16string_view text) {
    const std::uint8_t* d = name.bytes();
    if (name.wide())
        return ContainsUnits(name.size(), [d](std::size_t i) { return char16_t(d[2 * i] | (d[2 * i + 1] << 8)); }, text);
    return ContainsUnits(name.size(), [d](std::size_t i) { return char16_t(d[i]); }, text);
}

SearchTuning DefaultSearchTuning() {
    SearchTuning t;
    if (std::thread::hardware_concurrency() == 1) t.threads = 1;
    return t;
}

namespace {

// The search text as the store holds names: its units for wide names, one byte a unit for narrow ones.
struct Needle {
    explicit Needle(std::u16string_view text) : units(text) {
        for (char16_t u : text) {
            if (u > 0xFF) narrow = false;
            bytes.push_back(std::uint8_t(u));
        }
    }
    std::u16string_view units;
    bool narrow = true;                  // every unit below 256: it can occur in a narrow name
    std::vector<std::uint8_t> bytes;     // one byte per unit (when narrow)
};

// Dense: one name in this many or fewer holds a match.
constexpr std::size_t kDenseShare = 8;

// The search of the elements [first, last) of a list whose names are in store order.
//
// It walks the name store instead of the elements: names whose code units are all below 256 are
// stored one byte per unit, back to back in element order, so a narrow text can be looked for
// across the whole store at memory speed, filtering on three of its bytes a block at a time.
// Each hit is mapped back to its element, and counts only when it lies wholly inside that
// element's name. Names stored wide are few; they are tested a batch at a time as the walk passes
// them, while their bytes are still in the cache, and their matches wait for their turn, so that
// matches still come out in element order.
class RangeSearch {
  public:
    RangeSearch(const Tfileinfos1& list, const Needle& needle, search::Kernel kernel,
                const SearchTuning& tuning, std::size_t first, std::size_t last)
        : list_(list), needle_(needle), narrowFinder_(search::NarrowFinderFor(kernel)),
          wideFilter_(search::WideNamesFilterFor(kernel)), first_(first), last_(last), cursor_(first),
          slice_(std::max<std::size_t>(tuning.sliceBytes, 1)), room_(std::max<std::size_t>(tuning.hitRoom, 1)),
          hits_(new Hit[room_]), blocks_(new std::size_t[room_]) {
        if (needle.narrow) probe_ = search::ProbeOf(needle.bytes.data(), needle.bytes.size());
        const auto& wide = list.wideNames();
        auto byIndex = [](const Tfileinfos1::WideName& w, std::size_t i) { return w.index < i; };
        nextWide_ = std::size_t(std::lower_bound(wide.begin(), wide.end(), first, byIndex) - wide.begin());
        wideEnd_ = std::size_t(std::lower_bound(wide.begin(), wide.end(), last, byIndex) - wide.begin());
        if (first < last) cursorBegin_ = rangeBegin_ = list.nameBegin(first);
    }

    // Calls emit(i) for every match, in element order. Returns early once *stop is set.
    template <typename Emit> void run(Emit&& emit, const std::atomic<bool>* stop) {
        if (first_ >= last_) return;
        if (needle_.narrow) {
            const std::uint64_t begin = list_.nameBegin(first_);
            const std::uint64_t end = last_ < list_.size() ? list_.nameBegin(last_) : ~std::uint64_t(0);
            rangeEnd_ = end;
            for (std::size_t c = 0; c < list_.chunkCount(); ++c) {
                const Tfileinfos1::Chunk ch = list_.chunk(c);
                if (ch.base + ch.used <= begin) continue;
                if (ch.base >= end) break;
                const std::size_t lo = std::size_t(std::max(begin, ch.base) - ch.base);
                const std::size_t hi = std::size_t(std::min<std::uint64_t>(end - ch.base, ch.used));
                if (hi < lo + needle_.bytes.size()) continue;
                const std::size_t positions = hi - needle_.bytes.size() + 1;
                std::size_t q = lo;
                for (std::size_t slice = lo; slice < positions; slice += slice_) {
                    if (stop && stop->load(std::memory_order_relaxed)) return;
                    const std::size_t sliceEnd = std::min(slice + slice_, positions);
                    q = std::max(q, slice);
                    const std::size_t elementsBefore = cursor_;
                    noted_ = 0;
                    searchSlice(ch, q, sliceEnd, emit);
                    // The slice's wide names while their bytes are in the cache, all together.
                    testWide(ch.base + sliceEnd);
                    // The hits of the slice before are settled a slice late: their records have
                    // had this slice's search to arrive.
                    settlePlaced(emit);
                    flushWide(placedEnd_, emit);
                    placeHits();
                    placedEnd_ = ch.base + sliceEnd;
                    const std::size_t passed = cursor_ - elementsBefore;
                    if (passed >= kDenseProbe) dense_ = noted_ * kDenseShare >= passed;
                    if (dense_) settlePlaced(emit);
                }
            }
        }
        placeHits();
        settlePlaced(emit);
        flushWide(~std::uint64_t(0), emit);
    }

  private:
    // A position where the text lies, and the element whose name holds it once it is placed.
    struct Hit {
        std::size_t element;
        std::uint64_t at;
    };
    // Elements looked at one by one before a hit is looked for by the checkpoints.
    static constexpr std::size_t kWalk = 16;

    // Emits the wide names that hold the text and begin before `before`.
    template <typename Emit> void flushWide(std::uint64_t before, Emit& emit) {
        testWide(before);
        const auto& wide = list_.wideNames();
        for (; wideMatchNext_ < wideMatches_.size(); ++wideMatchNext_) {
            const Tfileinfos1::WideName& w = wide[wideMatches_[wideMatchNext_]];
            if (list_.nameBegin(w) >= before) return;
            emit(w.index);
        }
        wideMatches_.clear();
        wideMatchNext_ = 0;
    }
    bool wideLeft() const { return nextWide_ < wideEnd_ || wideMatchNext_ < wideMatches_.size(); }

    // Tests the wide names that begin before `before` a batch at a time, keeping those that
    // match for flushWide. The names' bytes are asked for as a batch is gathered: where the store
    // is not walked (a text with a unit above 255) they are cold.
    void testWide(std::uint64_t before) {
        constexpr std::size_t kBatch = 256;
        const auto& wide = list_.wideNames();
        search::WideName names[kBatch];
        std::uint32_t matched[kBatch];
        while (nextWide_ < wideEnd_ && list_.nameBegin(wide[nextWide_]) < before) {
            const std::size_t from = nextWide_;
            std::size_t count = 0;
            for (; count < kBatch && nextWide_ < wideEnd_ && list_.nameBegin(wide[nextWide_]) < before;
                 ++count, ++nextWide_) {
                const NameView name = list_.name(wide[nextWide_]);
                __builtin_prefetch(name.bytes());
                names[count] = search::WideName{name.bytes(), name.size()};
            }
            const std::size_t n = wideFilter_(names, count, needle_.units.data(), needle_.units.size(), matched);
            for (std::size_t k = 0; k < n; ++k) wideMatches_.push_back(std::uint32_t(from + matched[k]));
        }
    }

    // Positions [q, end) of one chunk; q comes back where the next slice goes on.
    template <typename Emit>
    void searchSlice(const Tfileinfos1::Chunk& ch, std::size_t& q, std::size_t end, Emit& emit) {
        while (q < end) {
            const search::Candidates c = narrowFinder_(ch.data, q, end, probe_);
            if (c.mask == 0) {
                q = end;
                return;
            }
            std::size_t next = c.at + c.span;
            for (std::uint64_t mask = c.mask; mask != 0;) {
                const std::size_t p = c.at + std::size_t(std::countr_zero(mask));
                const std::size_t goOn = candidate(ch, p, emit);
                if (goOn >= next) {
                    next = goOn;
                    break;
                }
                mask &= ~std::uint64_t(0) << (goOn - c.at);
            }
            q = next;
        }
    }

    // Looks at a position where the probe's bytes agree; returns where to go on. Where hits are
    // sparse a hit is only noted here: its element's steps and record are cold, and placeHits
    // finds the elements of a slice's hits and reads their records together, so that the waits
    // for memory overlap instead of following each other.
    template <typename Emit>
    std::size_t candidate(const Tfileinfos1::Chunk& ch, std::size_t q, Emit& emit) {
        const std::size_t m = needle_.bytes.size();
        const std::uint8_t* t = needle_.bytes.data();
        for (std::size_t k = 1; k + 1 < m; ++k)
            if (ch.data[q + k] != t[k]) return q + 1;
        const std::uint64_t at = ch.base + q;
        // Before the first element's name the store can hold the bytes of a name it had before.
        if (at < rangeBegin_) return std::size_t(std::min(rangeBegin_ - ch.base, std::uint64_t(ch.used)));
        if (hitCount_ == room_) {
            settlePlaced(emit);
            if (hitCount_ == room_) {
                placeHits();
                settlePlaced(emit);
            }
        }
        if (!dense_) {
            // A second hit in the same name is noted too, and dropped when settled.
            hits_[hitCount_++] = Hit{kUnplaced, at};
            return q + 1;
        }
        // Where hits are dense their records are in the cache already: settled at once.
        const std::size_t i = elementAt(at);
        const Hit hit{i, at};
        ++noted_;
        settle(&hit, &hit + 1, emit);
        // Every later position up to the next element's name lies in this element: it either
        // holds this match already or cannot hold one (a wide name's bytes are no narrow name;
        // they are tested on their own).
        const std::uint64_t next = i + 1 < last_ ? beginAfter(i, cursorBegin_) : rangeEnd_;
        return std::size_t(std::min(std::max(next, at + 1) - ch.base, std::uint64_t(ch.used)));
    }

    // Reads the records of placed hits: a hit counts when it lies wholly inside a narrow name,
    // and an element counts once.
    template <typename Emit> void settle(const Hit* hit, const Hit* end, Emit& emit) {
        const std::size_t m = needle_.bytes.size();
        for (; hit != end; ++hit) {
            if (hit->element == lastSettled_) continue;
            const Tfileinfos1::NameSpan span = list_.nameSpan(hit->element);
            if (hit->at < span.begin) continue;
            // Every later position up to the next element's name lies in this element: it either
            // holds this match already or cannot hold one.
            lastSettled_ = hit->element;
            if (span.wide || hit->at + m > span.end) continue;
            if (wideLeft()) flushWide(span.begin, emit);
            emit(hit->element);
        }
    }
    // Settles the hits placed so far and keeps those noted since.
    template <typename Emit> void settlePlaced(Emit& emit) {
        settle(hits_.get(), hits_.get() + placed_, emit);
        std::copy(hits_.get() + placed_, hits_.get() + hitCount_, hits_.get());
        hitCount_ -= placed_;
        placed_ = 0;
    }

    // Finds the elements of the hits noted since the last call in passes, each asking for what
    // the next one reads: the checkpoints give each hit's block, the block's steps its element,
    // and the element's record is fetched for settle. Counts the elements hit in noted_.
    void placeHits() {
        const auto& cp = list_.checkpoints();
        const std::size_t every = Tfileinfos1::kCheckpointEvery;
        const std::size_t blocks = (last_ + every - 1) / every;
        std::size_t lo = cursor_ / every;
        for (std::size_t h = placed_; h < hitCount_; ++h) {
            lo = blockOf(hits_[h].at, lo, cp, blocks);
            blocks_[h] = lo;
            list_.prefetchStep(lo * every);
        }
        std::size_t last = kUnplaced;
        for (std::size_t h = placed_; h < hitCount_; ++h) {
            const std::size_t i = elementIn(hits_[h].at, blocks_[h], cursor_, cursorBegin_);
            hits_[h].element = i;
            list_.prefetch(i);
            noted_ += i != last;
            last = i;
        }
        placed_ = hitCount_;
    }

    // The last block lo' >= lo whose checkpoint is at or before `at` (cp[lo] <= at).
    static std::size_t blockOf(std::uint64_t at, std::size_t lo, const std::vector<std::uint64_t>& cp,
                               std::size_t blocks) {
        std::size_t hi = lo + 1, step = 1;
        while (hi < blocks && cp[hi] <= at) {
            lo = hi;
            hi = lo + step;
            step *= 2;
        }
        if (hi > blocks) hi = blocks;
        while (hi - lo > 1) { // cp[lo] <= at, and cp[hi] > at or hi == blocks
            const std::size_t mid = lo + (hi - lo) / 2;
            if (cp[mid] <= at) lo = mid;
            else hi = mid;
        }
        return lo;
    }

    // nameBegin(j) for an element that starts a block of the checkpoints.
    std::uint64_t blockBegin(std::size_t j) const {
        const std::uint8_t step = list_.nameStep(j);
        if (step == Tfileinfos1::kStepUnknown) return list_.nameBegin(j);
        return list_.checkpoints()[j / Tfileinfos1::kCheckpointEvery] + step;
    }
    // nameBegin(k + 1), given nameBegin(k) = begin: from the steps, without the record.
    std::uint64_t beginAfter(std::size_t k, std::uint64_t begin) const {
        const std::size_t j = k + 1;
        if (j % Tfileinfos1::kCheckpointEvery == 0) return blockBegin(j);
        const std::uint8_t step = list_.nameStep(j);
        return step == Tfileinfos1::kStepUnknown ? list_.nameBegin(j) : begin + step;
    }

    // The element whose name holds store offset `at`: the last one that begins at or before it
    // (the first of the range when none does). Offsets come in ascending order.
    std::size_t elementAt(std::uint64_t at) {
        const std::size_t n = last_;
        const std::size_t every = Tfileinfos1::kCheckpointEvery;
        std::size_t k = cursor_;
        std::uint64_t begin = cursorBegin_;
        // Hits mostly land in the element after the last one, or a few further on.
        for (std::size_t w = 0; w < kWalk && k + 1 < n; ++w) {
            const std::uint64_t next = beginAfter(k, begin);
            if (next > at) return settle(k, begin);
            ++k;
            begin = next;
        }
        if (k + 1 >= n) return settle(k, begin);
        // Otherwise the block by the checkpoints (few cache lines), then the element by the
        // block's steps (one more).
        const std::size_t blocks = (n + every - 1) / every;
        return elementIn(at, blockOf(at, k / every, list_.checkpoints(), blocks), k, begin);
    }
    // elementAt(at) when `at` lies in block lo (as blockOf finds it), going on from element k,
    // whose name begins at `begin` <= at.
    std::size_t elementIn(std::uint64_t at, std::size_t lo, std::size_t k, std::uint64_t begin) {
        const std::size_t n = last_;
        const std::size_t every = Tfileinfos1::kCheckpointEvery;
        if (lo * every > k) {
            k = lo * every;
            begin = blockBegin(k);
            // In the gap before the block's first name: every earlier name ends at or before the
            // checkpoint, so the element is the one before.
            if (begin > at) return settle(k - 1, list_.nameBegin(k - 1));
        }
        const std::size_t blockEnd = std::min(lo * every + every, n);
        while (k + 1 < blockEnd) {
            const std::uint64_t next = beginAfter(k, begin);
            if (next > at) break;
            ++k;
            begin = next;
        }
        return settle(k, begin);
    }
    std::size_t settle(std::size_t k, std::uint64_t begin) {
        cursor_ = k;
        cursorBegin_ = begin;
        return k;
    }

    const Tfileinfos1& list_;
    const Needle& needle_;
    search::NarrowFinder narrowFinder_;
    search::WideNamesFilter wideFilter_;
    search::NarrowProbe probe_{};
    std::size_t first_, last_;
    std::size_t cursor_;
    std::uint64_t cursorBegin_ = 0; // nameBegin(cursor_)
    std::uint64_t rangeBegin_ = 0;  // nameBegin(first_)
    std::uint64_t rangeEnd_ = 0;    // the store offset where the range's names end
    // Bytes searched between two looks at the wide names, small enough to stay in the cache,
    // and long enough for the records of the hits noted on the way to arrive before they are
    // settled.
    std::size_t slice_;
    // Hits noted and not yet settled, in store order: room for the sparse hits of a slice and of
    // the one before; when it runs out, they are settled at once.
    std::size_t room_;
    static constexpr std::size_t kUnplaced = ~std::size_t(0); // a hit whose element is not known yet
    std::unique_ptr<Hit[]> hits_;
    std::unique_ptr<std::size_t[]> blocks_; // placeHits: each hit's block
    std::size_t hitCount_ = 0;
    std::size_t placed_ = 0;          // hits_[0, placed_) have their elements and wait for settle
    std::uint64_t placedEnd_ = 0;     // where the slice of those hits ended
    std::size_t lastSettled_ = kUnplaced; // the element of the last hit settled
    std::size_t noted_ = 0; // elements hit in the current slice, counted as they are placed
    bool dense_ = false;    // the last slice had hits in many of its names
    // Below this many names passed, a slice says nothing about how dense its hits are.
    static constexpr std::size_t kDenseProbe = 64;
    std::size_t nextWide_ = 0; // the first wide name not yet tested
    std::size_t wideEnd_ = 0;  // one past the last wide name of the range
    // Wide names tested and found to match (positions in wideNames()), from wideMatchNext_ on
    // not yet emitted.
    std::vector<std::uint32_t> wideMatches_;
    std::size_t wideMatchNext_ = 0;
};

// The search of the elements [first, last) name by name, for where matches are dense: the records
// are read in order, a batch of narrow names and the batch's wide names are each tested at once,
// and the matches of both are emitted in element order. Returns how many matched.
template <typename Emit>
std::size_t SearchEachName(const Tfileinfos1& list, const Needle& needle,
                           search::NarrowNamesFilter filter, search::WideNamesFilter wideFilter,
                           std::size_t first, std::size_t last, Emit& emit) {
    constexpr std::size_t kBatch = 256;
    search::NarrowName names[kBatch];
    std::uint32_t matched[kBatch];
    search::WideName wideNames[kBatch];
    std::uint32_t wideAt[kBatch]; // each wide name's position in the batch
    std::uint32_t wide[kBatch];
    const std::size_t m = needle.units.size();
    std::size_t found = 0;
    for (std::size_t b = first; b < last; b += kBatch) {
        const std::size_t count = std::min(kBatch, last - b);
        std::size_t wideCount = 0;
        for (std::size_t k = 0; k < count; ++k) {
            const NameView name = list.name(b + k);
            // A wide name takes no part in the narrow test; a narrow one cannot hold a wide text.
            const bool narrow = !name.wide() && needle.narrow;
            names[k] = search::NarrowName{name.bytes(), narrow ? name.size() : 0};
            if (name.wide()) {
                wideNames[wideCount] = search::WideName{name.bytes(), name.size()};
                wideAt[wideCount++] = std::uint32_t(k);
            }
        }
        const std::size_t wideMatched =
            wideCount ? wideFilter(wideNames, wideCount, needle.units.data(), m, wide) : 0;
        for (std::size_t w = 0; w < wideMatched; ++w) wide[w] = wideAt[wide[w]];
        const std::size_t narrowMatched =
            needle.narrow ? filter(names, count, needle.bytes.data(), m, matched) : 0;
        // Both lists ascend: merged, the matches come out in element order.
        std::size_t a = 0, w = 0;
        while (a < narrowMatched || w < wideMatched) {
            const bool takeWide = w < wideMatched && (a == narrowMatched || wide[w] < matched[a]);
            emit(b + (takeWide ? wide[w++] : matched[a++]));
        }
        found += narrowMatched + wideMatched;
    }
    return found;
}

// The elements [first, last) a stretch at a time, each stretch the way the one before suggests.
template <typename Emit>
void SearchRange(const Tfileinfos1& list, const Needle& needle, search::Kernel kernel,
                 const SearchTuning& tuning, std::size_t first, std::size_t last, Emit& emit,
                 const std::atomic<bool>* stop) {
    const search::NarrowNamesFilter filter = search::NarrowNamesFilterFor(kernel);
    const search::WideNamesFilter wideFilter = search::WideNamesFilterFor(kernel);
    const std::size_t stretch = std::max<std::size_t>(tuning.stretchElements, 1);
    std::size_t found = 0;
    auto counted = [&](std::size_t i) __attribute__((always_inline)) {
        ++found;
        emit(i);
    };
    bool dense = false;
    for (std::size_t from = first; from < last;) {
        if (stop && stop->load(std::memory_order_relaxed)) return;
        const std::size_t to = from + std::min(stretch, last - from);
        found = 0;
        if (dense) found = SearchEachName(list, needle, filter, wideFilter, from, to, emit);
        else RangeSearch(list, needle, kernel, tuning, from, to).run(counted, stop);
        dense = found * kDenseShare >= to - from;
        from = to;
    }
}

// Joins the helper thread on every way out, telling it to stop first when the search ends early.
struct HelperThread {
    std::thread thread;
    std::atomic<bool> stop{false};
    ~HelperThread() {
        stop.store(true, std::memory_order_relaxed);
        if (thread.joinable()) thread.join();
    }
};

void SearchList(const Needle& needle, const Tfileinfos1& list, Tfileinfos1& results,
                const MatchAction& action, const SearchTuning& tuning) {
    if (needle.units.empty() || list.empty()) return;
    // Forced inline into every loop that settles matches, as the copy is: the compiler kept it out
    // of line, a call per match.
    auto emit = [&](std::size_t i) __attribute__((always_inline)) {
        results.appendCopy(list, i);
        if (action) action(list.name(i)); // the same text as the copy just appended
    };
    if (!list.namesInOrder()) {
        for (std::size_t i = 0; i < list.size(); ++i)
            if (NameContains(list.name(i), needle.units)) emit(i);
        return;
    }
    const search::Kernel kernel =
        search::KernelRuns(tuning.kernel) ? tuning.kernel : search::FastestKernel();
    const std::size_t n = list.size();
    const std::uint64_t storeBytes = list.nameEnd(n - 1) - list.nameBegin(0);
    if (tuning.threads < 2 || n < 2 || storeBytes < tuning.minStoreBytesForTwoThreads) {
        SearchRange(list, needle, kernel, tuning, 0, n, emit, nullptr);
        return;
    }
    // The back half is searched, and its matches copied, by a helper into a list of its own. The
    // caller searches the front half meanwhile, then takes that list's name store over and appends
    // its records one by one, each followed by its action, as if it had found them itself.
    const std::size_t split = n / 2;
    Tfileinfos1 backCopies;
    auto copyBack = [&](std::size_t i) { backCopies.appendCopy(list, i); };
    std::exception_ptr failure;
    HelperThread helper;
    try {
        helper.thread = std::thread([&] {
            try {
                SearchRange(list, needle, kernel, tuning, split, n, copyBack, &helper.stop);
            } catch (...) {
                failure = std::current_exception();
            }
        });
    } catch (const std::system_error&) { // no thread to be had: search it here
        SearchRange(list, needle, kernel, tuning, split, n, copyBack, nullptr);
    }
    SearchRange(list, needle, kernel, tuning, 0, split, emit, nullptr);
    if (helper.thread.joinable()) helper.thread.join();
    if (failure) std::rethrow_exception(failure);
    results.appendList(std::move(backCopies), [&](std::size_t k) {
        if (action) action(results.name(k));
    });
}

} // namespace

void SearchNames(std::u16string_view text, const Tfileinfos1& files, const Tfileinfos1& dirs,
                 bool searchFolders, Tfileinfos1& results, const MatchAction& action,
                 const SearchTuning& tuning) {
    const Needle needle(text);
    SearchList(needle, files, results, action, tuning);
    if (searchFolders) SearchList(needle, dirs, results, action, tuning);
}

void SearchNames(std::u16string_view text, const Tfileinfos1& files, const Tfileinfos1& dirs,
                 bool searchFolders, Tfileinfos1& results, const MatchAction& action) {
    static const SearchTuning tuning = DefaultSearchTuning();
    SearchNames(text, files, dirs, searchFolders, results, action, tuning);
}
