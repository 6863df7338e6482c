// TFuncoesIFood: text clean-up and alignment, MD5 and the discount share.
#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <stdexcept>

#include "common/funcoes_ifood.h"
#include "common/texto.h"

namespace pedivia {

namespace {

// Byte offsets of the characters of the text, and its size at the end.
std::vector<size_t> InicioDosCaracteres(std::string_view texto) {
    std::vector<size_t> inicios;
    for (size_t i = 0; i < texto.size(); i += LerCaractereUtf8(texto, i).tamanho) inicios.push_back(i);
    // For "aé" the list is 0, 1, 3: one entry more than there are characters, so the character
    // count itself is a valid index.
    inicios.push_back(texto.size());
    return inicios;
}

// The replacement is a single char, so a swap puts one ASCII byte in place of the whole accented
// character.
struct TTroca {
    char32_t de;
    char para;
};

// Accented letters and their plain forms; "ê", "î", "û" and their like are not in it and stay. The
// upper-case U letters become a lower-case "u".
constexpr TTroca Trocas[] = {
    {U'á', 'a'}, {U'à', 'a'}, {U'ã', 'a'}, {U'â', 'a'}, {U'ä', 'a'}, {U'Á', 'A'}, {U'À', 'A'}, {U'Ã', 'A'},
    {U'Â', 'A'}, {U'Ä', 'A'}, {U'é', 'e'}, {U'è', 'e'}, {U'É', 'E'}, {U'È', 'E'}, {U'í', 'i'}, {U'ì', 'i'},
    {U'Í', 'I'}, {U'Ì', 'I'}, {U'ó', 'o'}, {U'ò', 'o'}, {U'ö', 'o'}, {U'õ', 'o'}, {U'ô', 'o'}, {U'Ó', 'O'},
    {U'Ò', 'O'}, {U'Ö', 'O'}, {U'Õ', 'O'}, {U'Ô', 'O'}, {U'ú', 'u'}, {U'ù', 'u'}, {U'ü', 'u'}, {U'Ú', 'u'},
    {U'Ù', 'u'}, {U'Ü', 'u'}, {U'ç', 'c'}, {U'Ç', 'C'}, {U'ñ', 'n'}, {U'Ñ', 'N'},
};

// Removed with the extended clean-up: punctuation (the space and the apostrophe stay) and symbols.
constexpr std::array<char32_t, 51> Removidos = {
    0x003C, 0x003E, 0x0021, 0x0040, 0x0023, 0x0024, 0x0025, 0x00A8, 0x0026, 0x002A, 0x0028, 0x0029, 0x005F,
    0x002B, 0x003D, 0x007B, 0x007D, 0x005B, 0x005D, 0x003F, 0x003B, 0x003A, 0x002C, 0x007C, 0x002A, 0x0022,
    0x007E, 0x005E, 0x00B4, 0x0060, 0x00A8, 0x00E6, 0x00C6, 0x00F8, 0x00A3, 0x00D8, 0x0192, 0x00AA, 0x00BA,
    0x00BF, 0x00AE, 0x00BD, 0x00BC, 0x00DF, 0x00B5, 0x00FE, 0x00FD, 0x00DD, 0x002F, 0x002E, 0x002D,
};

// Counts characters, not bytes: a Ch outside ASCII adds several bytes each time. A NUL stands for
// a space, and a quantity of zero or less gives an empty text.
std::string Preenchimento(char32_t Ch, int quantidade) {
    std::string unidade = EscreverUtf8(Ch == U'\0' ? U' ' : Ch);
    std::string saida;
    for (int i = 0; i < quantidade; ++i) saida += unidade;
    return saida;
}

}  // namespace

// Makes one pass in which a swap takes precedence over a removal, and copies whatever neither
// table matches. "Pão-doce" becomes "Pao-doce", or "Paodoce" with aLimExt.
std::string TFuncoesIFood::preparaString(std::string_view value, bool aLimExt) {
    std::string saida;
    saida.reserve(value.size());
    for (size_t i = 0; i < value.size();) {
        const TCaractereUtf8 c = LerCaractereUtf8(value, i);
        std::string_view original = value.substr(i, c.tamanho);
        i += c.tamanho;
        // The code of an invalid byte could equal that of an accented letter, so only valid
        // characters are matched; other bytes are copied unchanged.
        auto troca = std::find_if(std::begin(Trocas), std::end(Trocas),
                                  [&](const TTroca& t) { return c.valido && t.de == c.codigo; });
        if (troca != std::end(Trocas)) {
            saida += troca->para;
        } else if (!(aLimExt && c.valido &&
                     std::find(Removidos.begin(), Removidos.end(), c.codigo) != Removidos.end())) {
            saida += original;
        }
    }
    return saida;
}

std::string TFuncoesIFood::MD5(std::string_view texto) const {
    std::string ascii;
    ascii.reserve(texto.size());
    for (size_t i = 0; i < texto.size();) {
        const TCaractereUtf8 c = LerCaractereUtf8(texto, i);
        ascii += c.codigo < 0x80 ? static_cast<char>(c.codigo) : '?';
        i += c.tamanho;
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int tamanho = 0;
    if (EVP_Digest(ascii.data(), ascii.size(), digest, &tamanho, EVP_md5(), nullptr) != 1)
        throw std::runtime_error("Falha ao calcular o MD5");
    static constexpr char Hex[] = "0123456789ABCDEF";
    std::string saida;
    // Writes the high half of each byte first, so 0xAF gives "AF"; the 16 bytes of an MD5 make 32
    // upper-case digits.
    for (unsigned int k = 0; k < tamanho; ++k) {
        saida += Hex[digest[k] >> 4];
        saida += Hex[digest[k] & 0x0F];
    }
    return saida;
}

// Item 10.00, discount 5.00 and total 30.00 give 5000000000 / 30000000: 166 whole cents and a
// remainder of about 0.667, which rounds to 167 cents, or 1.67.
Currency TFuncoesIFood::CalcularDescontoProporcional(Currency valorItem, Currency totalDesconto,
                                                     Currency totalConta) const {
    if (totalConta.Zero()) throw std::domain_error("Divisão por zero");
    // The share in cents, exactly: (a/10⁴)·(b/10⁴)/(c/10⁴)·100 = a·b / (100·c).
    __int128 numerador = static_cast<__int128>(valorItem.Bruto()) * totalDesconto.Bruto();
    // The product above needs 128 bits: two amounts of 1,000,000.00 are 10¹⁰ each in raw form, and
    // 10²⁰ does not fit in 64.
    __int128 denominador = static_cast<__int128>(totalConta.Bruto()) * 100;
    // The sign is set aside so that rounding works on magnitudes and treats a negative share like
    // its positive twin.
    bool negativo = (numerador < 0) != (denominador < 0);
    if (numerador < 0) numerador = -numerador;
    if (denominador < 0) denominador = -denominador;
    __int128 centavos = numerador / denominador;
    // The discarded part, to nine decimals of a cent.
    constexpr int64_t Escala = 1000000000;
    // Adding half the divisor rounds this fraction to the nearest unit, so it can reach Escala
    // itself; the test below then carries it into a whole cent.
    __int128 resto = ((numerador % denominador) * Escala * 2 + denominador) / (denominador * 2);
    constexpr int64_t Metade = Escala / 2;
    // ABNT NBR 5891: above one half rounds up, below down; exactly one half (within 0.00001 of the
    // next digit) rounds to the even neighbour.
    constexpr int64_t Tolerancia = 1000;
    // On a tie only an odd count moves up: 2.5 cents stay at 2, while 3.5 become 4.
    if (resto >= Escala || (resto > Metade + Tolerancia) || (resto >= Metade && centavos % 2 != 0))
        centavos += 1;
    // Back to four decimals, 167 cents being 16700. The limit is tested on the magnitude, before
    // the sign returns.
    __int128 bruto = centavos * 100;
    if (bruto > INT64_MAX) throw std::overflow_error("Desconto proporcional fora do limite");
    return Currency::DeBruto(static_cast<int64_t>(negativo ? -bruto : bruto));
}

// Aligns to the right: "7" in three places with '0' gives "007". A longer text loses its
// beginning, so "12345" gives "345".
std::string TFuncoesIFood::ColocaTextoDireita(std::string_view Texto, int Qtd, char32_t Ch) const {
    if (Qtd <= 0) return "";
    std::vector<size_t> inicios = InicioDosCaracteres(Texto);
    int caracteres = static_cast<int>(inicios.size()) - 1;
    if (caracteres >= Qtd) return std::string(Texto.substr(inicios[static_cast<size_t>(caracteres - Qtd)]));
    return Preenchimento(Ch, Qtd - caracteres) + std::string(Texto);
}

// Aligns to the left, with the filling after the text; a longer text keeps its beginning, so
// "12345" in three places gives "123".
std::string TFuncoesIFood::ColocaTextoEsquerda(std::string_view Texto, int Qtd, char32_t Ch) const {
    if (Qtd <= 0) return "";
    std::vector<size_t> inicios = InicioDosCaracteres(Texto);
    int caracteres = static_cast<int>(inicios.size()) - 1;
    // The cut falls on a character's first byte, so no UTF-8 sequence is split.
    if (caracteres >= Qtd) return std::string(Texto.substr(0, inicios[static_cast<size_t>(Qtd)]));
    return std::string(Texto) + Preenchimento(Ch, Qtd - caracteres);
}

}  // namespace pedivia
