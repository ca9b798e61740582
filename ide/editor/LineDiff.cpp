// Myers' greedy difference of two line lists, after their common first and last lines are set
// aside; the furthest-reaching paths of every edit count are kept to walk the script back.
#include "ide/editor/LineDiff.h"
#include <algorithm>
#include <vector>

namespace vel {

QList<QByteArray> SplitLines(const QByteArray &Text)
{
    QList<QByteArray> lines;
    qsizetype start = 0;
    while (start < Text.size()) {
        const qsizetype nl = Text.indexOf('\n', start);
        const qsizetype end = nl < 0 ? Text.size() : nl + 1;
        lines << Text.mid(start, end - start);
        start = end;
    }
    return lines;
}

QList<TLineHunk> LineHunks(const QList<QByteArray> &Before, const QList<QByteArray> &After, int MaxEdits)
{
    int head = 0;
    while (head < Before.size() && head < After.size() && Before[head] == After[head])
        ++head;
    int tail = 0;
    while (tail < Before.size() - head && tail < After.size() - head &&
           Before[Before.size() - 1 - tail] == After[After.size() - 1 - tail])
        ++tail;
    const int n = int(Before.size()) - head - tail, m = int(After.size()) - head - tail;
    if (n == 0 && m == 0)
        return {};
    const auto a = [&](int i) -> const QByteArray & { return Before[head + i]; };
    const auto b = [&](int j) -> const QByteArray & { return After[head + j]; };
    const int offset = n + m + 1;
    std::vector<int> v(2 * size_t(offset) + 1, 0);
    std::vector<std::vector<int>> trace;
    int found = -1;
    for (int d = 0; d <= std::min(n + m, MaxEdits) && found < 0; ++d) {
        // Of the paths before this round only those within reach of it are kept.
        trace.emplace_back(v.begin() + (offset - d), v.begin() + (offset + d + 1));
        for (int k = -d; k <= d; k += 2) {
            int x = (k == -d || (k != d && v[offset + k - 1] < v[offset + k + 1])) ? v[offset + k + 1]
                                                                                   : v[offset + k - 1] + 1;
            int y = x - k;
            while (x < n && y < m && a(x) == b(y))
                ++x, ++y;
            v[offset + k] = x;
            if (x >= n && y >= m) {
                found = d;
                break;
            }
        }
    }
    if (found < 0)
        return {{head, head + n, head, head + m}};
    // Walked back: each step one line deleted or inserted, diagonals equal lines.
    QList<TLineHunk> hunks;
    const auto extend = [&](int x, int y, bool deleted) {
        // A step from (x, y) that takes line x of Before, or line y of After; steps come last first.
        if (!hunks.isEmpty() && hunks.first().BeforeStart == head + x + (deleted ? 1 : 0) &&
            hunks.first().AfterStart == head + y + (deleted ? 0 : 1)) {
            TLineHunk &h = hunks.first();
            h.BeforeStart = head + x;
            h.AfterStart = head + y;
            return;
        }
        hunks.prepend({head + x, head + x + (deleted ? 1 : 0), head + y, head + y + (deleted ? 0 : 1)});
    };
    int x = n, y = m;
    for (int d = found; d > 0; --d) {
        const std::vector<int> &pv = trace[size_t(d)]; // pv[d + k] is the path on diagonal k
        const int k = x - y;
        const bool down = k == -d || (k != d && pv[size_t(d + k - 1)] < pv[size_t(d + k + 1)]);
        const int prevK = down ? k + 1 : k - 1;
        const int prevX = pv[size_t(d + prevK)], prevY = prevX - prevK;
        while (x > prevX + (down ? 0 : 1) && y > prevY + (down ? 1 : 0))
            --x, --y;
        extend(prevX, prevY, !down);
        x = prevX;
        y = prevY;
    }
    return hunks;
}

} // namespace vel
