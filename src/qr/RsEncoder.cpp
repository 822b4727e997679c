#include "qr/RsEncoder.h"

#include "qr/Texts.h"

#include <algorithm>
#include <array>

namespace sorvane::qr {

namespace {

// Antilogs twice over, so that the sum of two logs needs no reduction mod 255, and the
// logs of every generator's coefficients after the leading 1.
struct RemainderTables
{
    std::array<std::uint8_t, 512> exp {};
    std::array<int, 256> log {};
    // generatorLog[d][j]: log of the coefficient of x^(d − 1 − j) of the generator of
    // degree d; −1 for a zero coefficient.
    std::array<std::array<int, RS编码器类::kMaxBlockEcBytes>, RS编码器类::kMaxBlockEcBytes + 1>
        generatorLog {};
};

const RemainderTables &remainderTables()
{
    static const RemainderTables tables = [] {
        RemainderTables t;
        const GF256::Table &exp = qrField().expTable();
        const GF256::Table &log = qrField().logTable();
        for (int i = 0; i < 512; ++i)
            t.exp[static_cast<std::size_t>(i)]
                = static_cast<std::uint8_t>(exp[static_cast<std::size_t>(i % 255)]);
        std::copy(log.begin(), log.end(), t.log.begin());
        RS编码器类 encoder;
        encoder.RS编码器(qrField());
        for (int d = 1; d <= RS编码器类::kMaxBlockEcBytes; ++d) {
            const PolyBase generator = encoder.generator(d);
            const std::vector<int> &g = generator.coefficients();
            for (int j = 0; j < d; ++j) {
                const int c = g[static_cast<std::size_t>(j) + 1];
                t.generatorLog[static_cast<std::size_t>(d)][static_cast<std::size_t>(j)]
                    = c == 0 ? -1 : log[static_cast<std::size_t>(c)];
            }
        }
        return t;
    }();
    return tables;
}

} // namespace

void RS编码器类::remainder(const std::uint8_t *data, int dataBytes, int ecBytes, std::uint8_t *ec)
{
    if (ecBytes < 1 || ecBytes > kMaxBlockEcBytes || dataBytes < 1)
        failIndex(texts::kRsEncoder, texts::kEncode);
    const RemainderTables &t = remainderTables();
    const auto &g = t.generatorLog[static_cast<std::size_t>(ecBytes)];
    const std::size_t n = static_cast<std::size_t>(ecBytes);
    std::fill(ec, ec + n, std::uint8_t { 0 });
    // The division register: each data byte enters at the top, and the term it leaves
    // there is cancelled with a multiple of the generator.
    for (int i = 0; i < dataBytes; ++i) {
        const int factor = data[i] ^ ec[0];
        std::copy(ec + 1, ec + n, ec);
        ec[n - 1] = 0;
        if (factor == 0)
            continue;
        const int f = t.log[static_cast<std::size_t>(factor)];
        for (std::size_t j = 0; j < n; ++j)
            if (g[j] >= 0)
                ec[j] ^= t.exp[static_cast<std::size_t>(f + g[j])];
    }
}

void RS编码器类::RS编码器(const GF256 &field)
{
    if (!qrField().sameFieldAs(field))
        fail(texts::kRsEncoder, texts::kRsInit, texts::kRsFieldDiffers);
    m_field = field;
    m_cachedGenerators.assign(1, PolyBase(m_field, { 1 }));
}

PolyBase RS编码器类::generator(int degree)
{
    if (degree < 0 || m_cachedGenerators.empty())
        failIndex(texts::kRsEncoder, "generator");
    for (int d = static_cast<int>(m_cachedGenerators.size()); d <= degree; ++d) {
        // last × (x + α^(d−1)), multiplied out directly: the coefficients of the general
        // product with {1, α^(d−1)}, without building the factor and its copies.
        const std::vector<int> &last = m_cachedGenerators.back().coefficients();
        const int root = m_field.exp(d - 1);
        std::vector<int> next(last.size() + 1);
        next[0] = last[0];
        for (std::size_t i = 1; i < last.size(); ++i)
            next[i] = GF256::add(last[i], m_field.multiply(last[i - 1], root));
        next[last.size()] = m_field.multiply(last.back(), root);
        m_cachedGenerators.emplace_back(m_field, std::move(next));
    }
    return m_cachedGenerators[static_cast<std::size_t>(degree)];
}

void RS编码器类::编码(std::vector<int> &toEncode, int ecBytes)
{
    if (ecBytes == 0)
        fail(texts::kRsEncoder, texts::kEncode, texts::kNoEcBytes);
    const int dataBytes = static_cast<int>(toEncode.size()) - ecBytes;
    if (dataBytes < 1)
        fail(texts::kRsEncoder, texts::kEncode, texts::kNoDataBytes);
    if (ecBytes < 0)
        failIndex(texts::kRsEncoder, texts::kEncode);
    const PolyBase gen = generator(ecBytes);

    GFP shifter;
    shifter.setOperand(PolyBase(m_field, std::vector<int>(toEncode.begin(), toEncode.begin() + dataBytes)));
    GFP dividend;
    dividend.setOperand(shifter.叠加单项式(ecBytes, 1));
    GFPP division;
    division.setOperand2(std::move(dividend));
    std::array<PolyBase, 2> results;
    division.分离(gen, results);

    const std::vector<int> &r = results[1].coefficients();
    const int zeros = ecBytes - static_cast<int>(r.size());
    if (zeros < 0)
        failIndex(texts::kRsEncoder, texts::kEncode);
    for (int i = 0; i < zeros; ++i)
        toEncode[static_cast<std::size_t>(dataBytes + i)] = 0;
    for (std::size_t i = 0; i < r.size(); ++i)
        toEncode[static_cast<std::size_t>(dataBytes + zeros) + i] = r[i];
}

} // namespace sorvane::qr
