#pragma once
// Ball state and draw records of the open draw: one set for the process, read by the
// winner check, the winners window and the card check window.

#include <array>
#include <vector>

namespace qv {

inline constexpr int kBalls = 50;
inline constexpr int kRecordLength = 115;  // 100 digits + number(5) + Lote(4) + Lan(3) + Regional(3)

// One validated card prepared for the draw.
struct CartelaSorteio {
    char text[kRecordLength];
};

struct DrawState {
    // Index 1..50 is the ball; index 0 unused.
    std::array<bool, kBalls + 1> PedraSorteada{};
    int QtdeSorteadas = 0;
    int PedraEscolhida = 1;
    // Records numbered from 1: CartelasSorteio[k - 1] is record k.
    std::vector<CartelaSorteio> CartelasSorteio;
    int QtdeCartelas = 0;

    bool drawn(int ball) const { return ball >= 1 && ball <= kBalls && PedraSorteada[ball]; }
};

}  // namespace qv
