// The names Windows keeps for its devices, judged on a UTF-8 name: both the
// Windows layer (which refuses to rebuild under them) and the companion file
// (which is never written under one, on either system) ask it.
#pragma once

#include <string_view>

namespace zep {

// Whether Windows takes `name` for a device: CON, PRN, AUX, NUL, COM0-COM9,
// LPT0-LPT9, COM and LPT with a superscript 1, 2 or 3, CONIN$ and CONOUT$,
// in any case, alone or followed by spaces or an extension ("NUL .txt",
// "CON   .SUM" and "COM².log" are all devices).
bool is_windows_device_name(std::string_view name);

// Whether Windows refuses the character `c` in a file name: < > : " | ? *
// and the control characters. Every other character, ASCII or not, is
// allowed.
constexpr bool is_refused_by_windows(char32_t c) {
    return c < 0x20 || c == '<' || c == '>' || c == ':' || c == '"' || c == '|' || c == '?' ||
           c == '*';
}

}  // namespace zep
