// Mutations of the malformed-stream harness: deterministic variants of a seed
// that a careless reader gets wrong. Chunk headers are found by walking the
// chunk tree at any byte offset (payloads may have odd lengths), and inputs
// also grow, so a length that is trusted has something to run over. Tests only.
#pragma once

#include "SceneLib/src/plcore/LwStream.h"

#include <cstring>
#include <initializer_list>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace lwmalformed {

using Bytes = std::vector<LwUInt8>;
using Mutation = std::pair<std::string, Bytes>;

inline LwUInt32 Word(const Bytes &b, size_t at) {
    LwUInt32 w;
    std::memcpy(&w, b.data() + at, 4);
    return w;
}
inline Bytes WithWord(Bytes b, size_t at, LwUInt32 w) {
    std::memcpy(b.data() + at, &w, 4);
    return b;
}
// Hand-written streams: words appended little-endian, reals by their bits.
inline Bytes &AppendWords(Bytes &b, std::initializer_list<LwUInt32> words) {
    for (LwUInt32 w : words) {
        for (int k = 0; k < 4; ++k) {
            b.push_back(LwUInt8(w >> (8 * k)));
        }
    }
    return b;
}
inline LwUInt32 RealWord(float f) {
    LwUInt32 w;
    std::memcpy(&w, &f, 4);
    return w;
}

// A chunk header found in a seed, with the headers whose payload holds it.
struct ChunkAt {
    size_t m_uAt;
    std::vector<size_t> m_enclosing;
    size_t PayloadBegin() const { return m_uAt + lwCHUNKHEADERSIZE; }
};

// A header that a reader would accept: a stamp in the readable window and a
// payload that fits the region holding it.
inline bool LooksLikeHeader(const Bytes &b, size_t at, size_t end) {
    if (at + lwCHUNKHEADERSIZE > end)
        return false;
    LwUInt32 stamp = Word(b, at + 8), version = 0;
    if (stamp <= 0xFFFF)
        return false;
    _lwStreamDecodeStamp(stamp, &version, nullptr);
    return _lwStreamVersionInWindow(version) && Word(b, at + 4) <= end - at - lwCHUNKHEADERSIZE;
}

// Walks [begin, end): a header found is recorded and its payload walked in
// turn, then the walk goes on after it; elsewhere it moves one byte at a time,
// so chunks behind fixed fields of any length are found.
inline void WalkChunks(const Bytes &b, size_t begin, size_t end, std::vector<size_t> &enclosing,
                       std::vector<ChunkAt> &found) {
    for (size_t at = begin; at + lwCHUNKHEADERSIZE <= end;) {
        if (!LooksLikeHeader(b, at, end)) {
            ++at;
            continue;
        }
        found.push_back({at, enclosing});
        size_t payloadEnd = at + lwCHUNKHEADERSIZE + Word(b, at + 4);
        enclosing.push_back(at);
        WalkChunks(b, at + lwCHUNKHEADERSIZE, payloadEnd, enclosing, found);
        enclosing.pop_back();
        at = payloadEnd;
    }
}
inline std::vector<ChunkAt> Chunks(const Bytes &b) {
    std::vector<ChunkAt> found;
    std::vector<size_t> enclosing;
    WalkChunks(b, 0, b.size(), enclosing, found);
    return found;
}

// Offsets where a 32-bit field may sit: every 4 bytes from the start and from
// the start of each chunk's payload.
inline std::vector<size_t> WordOffsets(const Bytes &b, const std::vector<ChunkAt> &chunks) {
    std::vector<bool> is(b.size(), false);
    for (size_t at = 0; at + 4 <= b.size(); at += 4)
        is[at] = true;
    for (const ChunkAt &c : chunks)
        for (size_t at = c.PayloadBegin(); at + 4 <= b.size(); at += 4)
            is[at] = true;
    std::vector<size_t> offsets;
    for (size_t at = 0; at < b.size(); ++at)
        if (is[at])
            offsets.push_back(at);
    return offsets;
}

// The seed with uLength filler bytes inserted at uAt, and every chunk whose
// payload ends at or after uAt grown to hold them, so the tree stays whole.
inline Bytes Grown(const Bytes &seed, const std::vector<ChunkAt> &chunks, size_t uAt, size_t uLength, LwUInt8 filler) {
    Bytes b = seed;
    for (const ChunkAt &c : chunks) {
        size_t payloadEnd = c.PayloadBegin() + Word(seed, c.m_uAt + 4);
        if (c.PayloadBegin() <= uAt && uAt <= payloadEnd)
            b = WithWord(b, c.m_uAt + 4, Word(seed, c.m_uAt + 4) + LwUInt32(uLength));
    }
    b.insert(b.begin() + long(uAt), uLength, filler);
    return b;
}

// The mutations of part uPart of uParts (those numbered uPart modulo uParts,
// in a fixed order); only those of the part are made.
inline std::vector<Mutation> Mutations(const Bytes &seed, LwUInt32 uRandomSeed, size_t uPart = 0, size_t uParts = 1) {
    std::vector<Mutation> out;
    size_t uNumber = 0;
    auto add = [&](auto fpWhat, auto fpBytes) {
        if (uNumber++ % uParts == uPart)
            out.emplace_back(fpWhat(), fpBytes());
    };
    const std::vector<ChunkAt> chunks = Chunks(seed);
    const std::vector<size_t> words = WordOffsets(seed, chunks);

    for (size_t n = 0; n < seed.size(); ++n)
        add([&] { return "prefix " + std::to_string(n); }, [&] { return Bytes(seed.begin(), seed.begin() + long(n)); });

    for (size_t at : words) {
        LwUInt32 w = Word(seed, at);
        for (LwUInt32 v : {0u, 1u, 0xFFFFFFFFu, 0x7FFFFFFFu, 0x80000000u, w + 1, w - 1, w * 16})
            add([&] { return "word " + std::to_string(at) + " = " + std::to_string(v); },
                [&] { return WithWord(seed, at, v); });
    }

    for (const ChunkAt &c : chunks) {
        std::string where = "chunk at " + std::to_string(c.m_uAt);
        LwUInt32 type = Word(seed, c.m_uAt), size = Word(seed, c.m_uAt + 4);
        for (LwInt32 d : {1, -1, 4, -4, 12, -12})
            add([&] { return where + " size " + std::to_string(d); },
                [&] { return WithWord(seed, c.m_uAt + 4, size + LwUInt32(d)); });
        for (LwUInt32 v : {0u, 0xFFFFFFFFu, 0x7FFFFFFFu, 0x80000000u})
            add([&] { return where + " size = " + std::to_string(v); }, [&] { return WithWord(seed, c.m_uAt + 4, v); });
        for (LwUInt32 v : {0u, type + 1, type - 1, 0xFFFFFFFFu})
            add([&] { return where + " type = " + std::to_string(v); }, [&] { return WithWord(seed, c.m_uAt, v); });
        for (LwUInt32 v : {0x0310u, _lwStreamMakeStamp(0x34FFF, 1), _lwStreamMakeStamp(0x37003, 1)})
            add([&] { return where + " stamp = " + std::to_string(v); }, [&] { return WithWord(seed, c.m_uAt + 8, v); });
    }

    // Growth: filler inside each chunk (and at the end), then the size and
    // word mutations on the longer input, where a trusted length finds bytes
    // past any fixed buffer.
    std::vector<size_t> insertAt = {seed.size()};
    for (const ChunkAt &c : chunks)
        insertAt.push_back(c.PayloadBegin() + Word(seed, c.m_uAt + 4));
    for (size_t uAt : insertAt) {
        for (size_t uLength : {1u, 3u, 33u, 300u}) {
            for (LwUInt8 filler : {LwUInt8('A'), LwUInt8(0xFF)}) {
                std::string what = "grown by " + std::to_string(uLength) + "x" + std::to_string(filler) + " at " +
                                   std::to_string(uAt);
                const Bytes grown = Grown(seed, chunks, uAt, uLength, filler);
                add([&] { return what; }, [&] { return grown; });
                if (filler != 'A' || uLength < 33)
                    continue;
                for (size_t at : words) {
                    size_t moved = at < uAt ? at : at + uLength;
                    if (moved + 4 > grown.size())
                        continue;
                    LwUInt32 w = Word(grown, moved);
                    for (LwUInt32 v : {0xFFFFFFFFu, 0x7FFFFFFFu, w + LwUInt32(uLength), w * 16, LwUInt32(uLength) + 32})
                        add([&] { return what + ", word " + std::to_string(moved) + " = " + std::to_string(v); },
                            [&] { return WithWord(grown, moved, v); });
                }
            }
        }
    }
    const Bytes twice = [&] { Bytes b = seed; b.insert(b.end(), seed.begin(), seed.end()); return b; }();
    add([] { return std::string("followed by itself"); }, [&] { return twice; });

    // The random flips are drawn for every part alike, so each mutation is the
    // same whichever part makes it.
    std::mt19937 random(uRandomSeed);
    for (const Bytes *base : {&seed, &twice}) {
        for (int i = 0; i < 96 && !base->empty(); ++i) {
            std::vector<std::pair<size_t, LwUInt8>> flips(1 + random() % 4);
            for (auto &[uAt, uBit] : flips) {
                uAt = random() % base->size();
                uBit = LwUInt8(1u << (random() % 8));
            }
            add([&] { return (base == &seed ? "flips " : "flips of the doubled seed ") + std::to_string(i); },
                [&] {
                    Bytes b = *base;
                    for (const auto &[uAt, uBit] : flips)
                        b[uAt] ^= uBit;
                    return b;
                });
        }
    }
    return out;
}

} // namespace lwmalformed
