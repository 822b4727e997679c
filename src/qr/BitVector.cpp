/*
 * Provides a growable sequence of bits packed most-significant-bit first into bytes. m_size counts
 * bits, and m_bytes grows by doubling; bits are ORed into place, so every byte must be zero before
 * its first bit is written. 位向量子类 holds an inner 位向量类 and adds appending another vector and XOR
 * with one of equal length. Errors are reported through fail and failIndex.
 */
#include "qr/BitVector.h"

#include "qr/Texts.h"

#include <algorithm>

namespace sorvane::qr {

namespace {
constexpr std::size_t kInitialBytes = 32;
}

位向量类::位向量类()
    : m_bytes(kInitialBytes, 0)
{
}

// Bit i sits in byte i/8 at shift 7 - i%8. For example, index 10 is byte 1, shift 5.
int 位向量类::取位值(int index) const
{
    if (index < 0 || index >= m_size)
        fail(texts::kBitVector, texts::kGetBit, texts::kIndexExceeded);
    const std::size_t byte = static_cast<std::size_t>(index) / 8;
    if (byte >= m_bytes.size()) // storage shrunk by setBytes
        failIndex(texts::kBitVector, texts::kGetBit);
    return (m_bytes[byte] >> (7 - index % 8)) & 1;
}

void 位向量类::追加位(int bit)
{
    if (bit != 0 && bit != 1)
        fail(texts::kBitVector, texts::kAppendBit, texts::kBitNotBinary);
    // At a byte boundary, appendByte(0) provides a zeroed byte. Subtracting 8 undoes its size
    // step, so the only net change is the one-bit increment below.
    if (m_size % 8 == 0) {
        appendByte(0); // makes room for, and clears, the next byte
        m_size -= 8;
    }
    const std::size_t byte = static_cast<std::size_t>(m_size) / 8;
    if (byte >= m_bytes.size())
        failIndex(texts::kBitVector, texts::kAppendBit);
    m_bytes[byte] = static_cast<std::uint8_t>(m_bytes[byte] | (bit << (7 - m_size % 8)));
    ++m_size;
}

void 位向量类::appendByte(int value)
{
    const std::size_t byte = static_cast<std::size_t>(m_size) / 8;
    // Grows to at least twice the old size, for example from 32 to 64 bytes when byte 32 is
    // needed. New bytes are zero.
    if (m_bytes.size() <= byte) // full: double, keeping the old bytes
        m_bytes.resize(std::max<std::size_t>(byte + 1, m_bytes.size() * 2), 0);
    m_bytes[byte] = static_cast<std::uint8_t>(value);
    m_size += 8;
}

void 位向量类::appendBits(int value, int numBits)
{
    // A count outside 0–32 appends nothing and reports nothing.
    if (numBits < 0 || numBits > 32)
        return;
    const auto v = static_cast<std::uint32_t>(value);
    int n = numBits;
    // As many bits at a time as the current byte has room for.
    while (n > 0) {
        const int used = m_size % 8;
        if (used == 0) {
            appendByte(0); // makes room for, and clears, the next byte
            m_size -= 8;
        }
        const int take = std::min(8 - used, n);
        // Example: with m_size 5, appending 0b1011 in 4 bits gives take 3 and chunk 0b101 at shift
        // 0, filling the byte. Then used is 0, take is 1, chunk is 1, and it lands at shift 7 of
        // the new byte.
        const std::uint32_t chunk = (v >> (n - take)) & ((1U << take) - 1);
        std::uint8_t &byte = m_bytes[static_cast<std::size_t>(m_size) / 8];
        byte = static_cast<std::uint8_t>(byte | (chunk << (8 - used - take)));
        m_size += take;
        n -= take;
    }
}

void 位向量类::clear()
{
    m_size = 0;
    // Also shrinks the storage back to 32 zeroed bytes, which keeps the all-zero precondition for
    // the bit ORs.
    m_bytes.assign(kInitialBytes, 0);
}

GbString 位向量类::到字符串() const
{
    GbString out;
    for (int i = 0; i < m_size; ++i) {
        if (i > 0)
            out += ',';
        out += 取位值(i) ? '1' : '0';
    }
    return out;
}

void 位向量子类::appendVector(const 位向量类 &other)
{
    // Whole bytes go through appendBits, which yields the same bits as appending them
    // one at a time.
    const int size = other.size();
    const std::vector<std::uint8_t> &bytes = other.bytes();
    int index = 0;
    // Works whole byte by whole byte. The appended bytes need not line up with this vector's byte
    // boundaries, because appendBits splits them as needed.
    for (; index + 8 <= size; index += 8) {
        const std::size_t byte = static_cast<std::size_t>(index) / 8;
        if (byte >= bytes.size())
            failIndex(texts::kBitVectorSub, "appendVector");
        m_inner.appendBits(bytes[byte], 8);
    }
    // The remaining 0–7 bits of a partial last byte are appended one at a time.
    for (; index < size; ++index)
        m_inner.追加位(other.取位值(index));
}

位向量类 位向量子类::异或(const 位向量类 &other)
{
    if (m_inner.size() != other.size())
        fail(texts::kBitVectorSub, texts::kXor, texts::kXorSizesDiffer);
    // XORs only the bytes that hold bits and stores them back. The inner vector is changed in
    // place, and a copy of it is returned.
    std::vector<std::uint8_t> bytes = m_inner.bytes();
    const std::size_t used = static_cast<std::size_t>(m_inner.sizeInBytes());
    if (used > bytes.size() || used > other.bytes().size())
        failIndex(texts::kBitVectorSub, texts::kXor);
    for (std::size_t i = 0; i < used; ++i)
        bytes[i] ^= other.bytes()[i];
    m_inner.setBytes(std::move(bytes));
    return m_inner;
}

} // namespace sorvane::qr
