// The eight data-mask conditions and the four penalty rules of a masked symbol.
#pragma once

#include "qr/ByteMatrix.h"

#include <array>
#include <optional>

namespace sorvane::qr {

class 掩码辅助类
{
public:
    // Every mask condition repeats every 12 rows and every 6 columns (the periods of
    // y mod 2, y / 2 mod 2, x mod 3, x / 3 mod 2 and their sums and products).
    static constexpr int kRowPeriod = 12;
    static constexpr int kColumnPeriod = 6;

    // True when the mask inverts the data bit at (x, y); x, y ≥ 0.
    static bool 取数据掩码位(int mask, int x, int y)
    {
        switch (mask) {
        case 0:
            return ((x + y) & 1) == 0;
        case 1:
            return (y & 1) == 0;
        case 2:
            return x % 3 == 0;
        case 3:
            return (x + y) % 3 == 0;
        case 4:
            return ((static_cast<int>(static_cast<unsigned>(y) >> 1) + x / 3) & 1) == 0;
        case 5:
            return (x * y & 1) + x * y % 3 == 0;
        case 6:
            return (((x * y & 1) + x * y % 3) & 1) == 0;
        case 7:
            return ((x * y % 3 + ((x + y) & 1)) & 1) == 0;
        default:
            failInvalidMask();
        }
    }
    static int penaltyRule1(const 字节矩阵类 &matrix);
    static int penaltyRule2(const 字节矩阵类 &matrix);
    static int penaltyRule3(const 字节矩阵类 &matrix);
    static int penaltyRule4(const 字节矩阵类 &matrix);
    static int penaltyRule1Lines(const 字节矩阵类 &matrix, bool horizontal);
    // The four rules together, reading the matrix once.
    static int penaltyTotal(const 字节矩阵类 &matrix);

    // A symbol laid out without its mask (see 矩阵应用类::buildUnmasked), for trying the
    // eight masks on it. The pointers are borrowed for the call.
    struct UnmaskedSymbol
    {
        const 字节矩阵类 *modules = nullptr; // 0 light, 1 dark; format cells are overwritten
        const 字节矩阵类 *dataCells = nullptr; // 1 on the data modules, the only ones a mask changes
        std::array<std::array<int, 2>, 30> formatCells {}; // (x, y) of format bit k / 2
        std::array<int, 8> formatWords {}; // the 15 format bits of each mask
    };
    // The mask whose symbol has the lowest penaltyTotal (the lower mask on a tie), worked
    // out on lines of bits; nothing when the symbol is too large for that (side above 192)
    // or holds cells other than 0 and 1.
    static std::optional<int> lowestPenaltyMask(const UnmaskedSymbol &symbol);

private:
    [[noreturn]] static void failInvalidMask();
};

} // namespace sorvane::qr
