#pragma once
// Ball state and draw records of the open draw: one set for the process, read by the
// winner check, the winners window and the card check window.

#include <array>
#include <cstdint>
#include <vector>

namespace qv {

inline constexpr int kBalls = 50;
inline constexpr int kRecordLength = 115;  // 100 digits + number(5) + Lote(4) + Lan(3) + Regional(3)

// One validated card prepared for the draw.
struct CartelaSorteio {
    char text[kRecordLength];
};

// The ten columns of one draw record (chance A columns 1..5, then chance B columns 1..5),
// each as the set of its five balls: bit b is ball b. A number outside 1..50 sets bit 63,
// which no ball ever sets, so that column can never be complete.
using ColumnMasks = std::array<std::uint64_t, 10>;
inline constexpr std::uint64_t kNeverDrawnBit = std::uint64_t(1) << 63;

struct DrawState {
    // Index 1..50 is the ball; index 0 unused.
    std::array<bool, kBalls + 1> PedraSorteada{};
    int QtdeSorteadas = 0;
    int PedraEscolhida = 1;
    // Records numbered from 1: CartelasSorteio[k - 1] is record k.
    std::vector<CartelaSorteio> CartelasSorteio;
    int QtdeCartelas = 0;
    // Beside CartelasSorteio, built with it at the draw opening: masks[k - 1] belongs to record k.
    std::vector<ColumnMasks> masks;
    // Set by RegistraGanhadora when it inserts a winners row; cleared at each check.
    bool NovaGanhadora = false;

    bool drawn(int ball) const { return ball >= 1 && ball <= kBalls && PedraSorteada[ball]; }
};

}  // namespace qv
