// The heap sort the landscape orders draw lists and cell lists with.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

// Sorts list in place so that compare(a, b) > 0 means a comes before b.
// This exact heap sort (position 0 sits above position 1, k >= 1 above 2k
// and 2k + 1) decides where items that compare equal end up, and the draw
// order of equal items depends on it, so it must not be replaced by
// std::sort or a stable sort.
template <typename T, typename Compare> void ListSort(std::vector<T> &list, Compare compare)
{
    if (list.empty())
        return;
    std::size_t last = list.size() - 1;
    auto sift = [&](std::size_t k, std::size_t end) {
        T t = list[k];
        std::size_t c = 2 * k;
        while (c <= end) {
            if (c < end && compare(list[c], list[c + 1]) > 0)
                ++c;
            if (compare(t, list[c]) <= 0)
                break;
            list[k] = list[c];
            k = c;
            c = 2 * k;
        }
        list[k] = t;
    };
    for (std::size_t k = last / 2 + 1; k-- > 0;)
        sift(k, last);
    while (last > 0) {
        std::swap(list[0], list[last]);
        --last;
        sift(0, last);
    }
}
