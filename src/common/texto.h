#pragma once
// Text helpers shared by every subsystem. Texts are UTF-8.
#include <cstddef>
#include <string>
#include <string_view>

namespace pedivia {

// One character of a UTF-8 text at byte `i`: its code point and length. A byte that starts no valid
// sequence stands for itself, one byte long, with `valido` false.
struct TCaractereUtf8 {
    char32_t codigo;
    size_t tamanho;
    bool valido;
};
TCaractereUtf8 LerCaractereUtf8(std::string_view texto, size_t i);

// The UTF-8 bytes of a code point.
std::string EscreverUtf8(char32_t codigo);

// The first `n` characters of the text; a character is never cut in half.
std::string PrimeirosCaracteres(std::string_view texto, size_t n);

// The letters a to z turned into A to Z and nothing else: accented letters keep their case, as the
// point of sale's upper-case columns expect.
std::string MaiusculasAscii(std::string_view texto);

// The text without the blanks and control characters (code 32 and below) at either end.
std::string Aparar(std::string_view texto);

// Equal when the ASCII letters are taken without regard to case (keys, names, header fields).
bool IguaisSemCaixa(std::string_view a, std::string_view b);

// The text on one line: every line break and control character (C0 and C1 controls, DEL, the Unicode
// line and paragraph separators; so also the escape that starts a terminal's control sequence) becomes a
// blank, and so does a stray byte that a terminal could take for a C1 control. Texts that come from
// outside (orders, answers) pass through this before they reach a panel, a log or the console, so they
// can neither break a line nor forge one.
std::string TextoDeUmaLinha(std::string_view texto);

// The text with every accented Latin letter replaced by its base letter ("ã" → "a", "ç" → "c",
// "Ç" → "C"); combining accent marks are dropped. Other characters, and bytes that are not valid
// UTF-8, are kept as they are.
std::string RemoverAcentos(std::string_view texto);

// RemoverAcentos, then every other character outside printable ASCII (32 to 126) becomes a blank:
// a plain ASCII name for remote folders and other peers that take nothing else.
std::string TiraAcentos(std::string_view texto);

}  // namespace pedivia
