#include "search/search_names.h"

#include <algorithm>
#include <cstring>
#include <emmintrin.h>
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

namespace {

// The search walks the name store of a list instead of its entries: names whose code units are
// all below 256 are stored one byte per unit, back to back in element order, so a text whose units
// are all below 256 can be looked for across the whole store at memory speed, filtering on its
// first and last bytes sixteen positions at a time. Each hit is mapped back to its element, and
// counts only when it lies wholly inside that element's name. Names stored wide are few; they are
// tested one by one as the walk passes them, so that matches still come out in element order.
class StoreSearch {
  public:
    StoreSearch(const Tfileinfos1& list, std::u16string_view text) : list_(list), text_(text) {
        for (char16_t u : text) {
            if (u > 0xFF) narrow_ = false;
            needle_.push_back(std::uint8_t(u));
        }
    }

    template <typename Emit> void run(Emit&& emit) {
        if (text_.empty() || list_.empty()) return;
        if (!list_.namesInOrder()) {
            for (std::size_t i = 0; i < list_.size(); ++i)
                if (NameContains(list_.name(i), text_)) emit(i);
            return;
        }
        const auto& wide = list_.wideNames();
        // Tests and emits the wide names that lie before store offset `before`. Called as the
        // walk passes them, while their bytes are still in the cache.
        auto flushWide = [&](std::uint64_t before) {
            for (; nextWide_ < wide.size() && list_.nameBegin(wide[nextWide_]) < before; ++nextWide_)
                if (NameContains(list_.name(wide[nextWide_]), text_)) emit(wide[nextWide_].index);
            wideLimit_ = nextWide_ < wide.size() ? list_.nameBegin(wide[nextWide_]) : kNoLimit;
        };
        wideLimit_ = wide.empty() ? kNoLimit : list_.nameBegin(wide[0]);
        if (narrow_) {
            for (std::size_t c = 0; c < list_.chunkCount(); ++c)
                searchChunk(
                    list_.chunk(c), [&](std::size_t i) { flushWide(list_.nameBegin(i)); emit(i); },
                    flushWide);
        }
        flushWide(kNoLimit);
    }

  private:
    // The element whose name holds store offset `at`: the last one that begins at or before it.
    std::size_t elementAt(std::uint64_t at) {
        const std::size_t n = list_.size();
        // Hits mostly land in the element after the last one, or a few further on.
        if (cursor_ + 1 < n && list_.nameBegin(cursor_ + 1) <= at &&
            (cursor_ + 2 >= n || list_.nameBegin(cursor_ + 2) > at))
            return ++cursor_;
        // Otherwise find the block of elements by the checkpoints (few cache lines), then the
        // element within the block.
        const auto& cp = list_.checkpoints();
        const std::size_t every = Tfileinfos1::kCheckpointEvery;
        std::size_t lo = cursor_ / every, hi = lo + 1, step = 1;
        while (hi < cp.size() && cp[hi] <= at) {
            lo = hi;
            hi = lo + step;
            step *= 2;
        }
        if (hi > cp.size()) hi = cp.size();
        while (hi - lo > 1) { // cp[lo] <= at, and cp[hi] > at or hi == size
            std::size_t mid = lo + (hi - lo) / 2;
            if (cp[mid] <= at) lo = mid;
            else hi = mid;
        }
        std::size_t first = std::max(lo * every, cursor_);
        if (list_.nameBegin(first) > at) return cursor_ = (first == 0 ? 0 : first - 1); // a gap
        std::size_t last = std::min(lo * every + every, n); // one past the block
        while (last - first > 1) {
            std::size_t mid = first + (last - first) / 2;
            if (list_.nameBegin(mid) <= at) first = mid;
            else last = mid;
        }
        return cursor_ = first;
    }

    // Looks at a position where the first and last bytes agree; returns where to go on.
    template <typename Hit>
    std::size_t candidate(const Tfileinfos1::Chunk& ch, std::size_t q, Hit& hit) {
        const std::size_t m = needle_.size();
        for (std::size_t k = 1; k + 1 < m; ++k)
            if (ch.data[q + k] != needle_[k]) return q + 1;
        const std::uint64_t at = ch.base + q;
        const std::size_t i = elementAt(at);
        const std::uint64_t end = list_.nameEnd(i);
        // Before the first element's name the store can hold the bytes of a name it had before.
        if (list_.name(i).wide() || at < list_.nameBegin(i) || at + m > end) return q + 1;
        hit(i);
        return std::size_t(end - ch.base);
    }

    template <typename Hit, typename Passed>
    void searchChunk(const Tfileinfos1::Chunk& ch, Hit&& hit, Passed&& passed) {
        const std::size_t m = needle_.size();
        const std::uint8_t* d = ch.data;
        const __m128i first = _mm_set1_epi8(char(needle_[0]));
        const __m128i last = _mm_set1_epi8(char(needle_[m - 1]));
        std::size_t q = 0;
        while (q + m + 15 <= ch.used) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + q));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + q + m - 1));
            unsigned mask = unsigned(
                _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, first), _mm_cmpeq_epi8(b, last))));
            if (ch.base + q > wideLimit_) passed(ch.base + q);
            std::size_t next = q + 16;
            // Every candidate of the block, unless a hit moves past the block.
            while (mask != 0) {
                const std::size_t at = q + unsigned(__builtin_ctz(mask));
                const std::size_t goOn = candidate(ch, at, hit);
                if (goOn >= q + 16) {
                    next = goOn;
                    break;
                }
                mask &= ~0u << (goOn - q);
            }
            q = next;
        }
        while (q + m <= ch.used) {
            if (d[q] == needle_[0] && d[q + m - 1] == needle_[m - 1]) q = candidate(ch, q, hit);
            else ++q;
        }
    }

    const Tfileinfos1& list_;
    std::u16string_view text_;
    std::vector<std::uint8_t> needle_;
    bool narrow_ = true;
    std::size_t cursor_ = 0;
    static constexpr std::uint64_t kNoLimit = ~std::uint64_t(0);
    std::size_t nextWide_ = 0;           // the first wide name not yet tested
    std::uint64_t wideLimit_ = kNoLimit; // where it begins
};

void SearchList(std::u16string_view text, const Tfileinfos1& list, Tfileinfos1& results,
                const MatchAction& action) {
    StoreSearch search(list, text);
    search.run([&](std::size_t i) {
        results.appendCopy(list, i);
        if (action) action(list.name(i)); // the same text as the copy just appended
    });
}

} // namespace

void SearchNames(std::u16string_view text, const Tfileinfos1& files, const Tfileinfos1& dirs,
                 bool searchFolders, Tfileinfos1& results, const MatchAction& action) {
    SearchList(text, files, results, action);
    if (searchFolders) SearchList(text, dirs, results, action);
}
