// Reed-Solomon encoder: the error-correction codewords of one block.
#pragma once

#include "qr/Polynomial.h"

#include <cstdint>
#include <vector>

namespace sorvane::qr {

class RS编码器类
{
public:
    // Initialises the encoder; only the QR field (primitive 285) is accepted.
    void RS编码器(const GF256 &field);

    // The generator polynomial (x + α^0)…(x + α^(degree−1)); the cache grows as needed.
    PolyBase generator(int degree);

    // Overwrites the last ecBytes entries of toEncode with the error-correction
    // codewords of the entries before them.
    void 编码(std::vector<int> &toEncode, int ecBytes);

    // The most error-correction codewords one block can have (version 40 uses 30).
    static constexpr int kMaxBlockEcBytes = 68;

    // The same codewords as 编码 for bytes: ec[0 … ecBytes − 1] ← the remainder of
    // data·x^ecBytes by the generator of degree ecBytes (1 … kMaxBlockEcBytes), worked
    // out with the field's log and antilog tables, which are built once for the program
    // and only read afterwards (any thread). dataBytes ≥ 1.
    static void remainder(const std::uint8_t *data, int dataBytes, int ecBytes, std::uint8_t *ec);

private:
    GF256 m_field;
    std::vector<PolyBase> m_cachedGenerators;
};

} // namespace sorvane::qr
