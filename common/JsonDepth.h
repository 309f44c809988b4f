#pragma once

#include <QByteArray>

namespace json {

// Whether arrays and objects open more than `limit` deep, counting brackets outside
// strings. One pass without allocating, before a parser sees the text: a damaged file or
// answer of nothing but brackets would cost the parser seconds and a deep recursion in
// whatever walks the tree afterwards.
inline bool nestsDeeperThan(const QByteArray &bytes, int limit)
{
    int depth = 0;
    bool inString = false;
    for (qsizetype i = 0, n = bytes.size(); i < n; ++i) {
        const char c = bytes[i];
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > limit)
                return true;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return false;
}

} // namespace json
