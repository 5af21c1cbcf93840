// The PSK speeds: the symbol rate as a multiple of PSK31's 31.25 baud (1, 2 or 4),
// and the names operators, logs and spotting networks use for each mode.
#pragma once

#include <cstdint>

constexpr int32_t kSpeedFactors[] = {1, 2, 4};

inline bool valid_speed(int32_t speed) {
    return speed == 1 || speed == 2 || speed == 4;
}

// 31, 63 or 125: the number in the mode's name.
inline int32_t speed_number(int32_t speed) {
    return speed == 4 ? 125 : speed == 2 ? 63 : 31;
}

// "PSK31", "QPSK31", "PSK63", "QPSK63", "PSK125" or "QPSK125"; an unknown speed reads
// as PSK31's.
inline const char* psk_mode_name(int32_t qpsk, int32_t speed) {
    static const char* const names[2][3] = {{"PSK31", "PSK63", "PSK125"},
                                            {"QPSK31", "QPSK63", "QPSK125"}};
    const int index = speed == 4 ? 2 : speed == 2 ? 1 : 0;
    return names[qpsk ? 1 : 0][index];
}
