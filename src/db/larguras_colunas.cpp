#include "db/larguras_colunas.h"

#include <fmt/format.h>

#include "common/log_diario.h"
#include "common/texto.h"
#include "db/conexao.h"
#include "db/erro_banco.h"
#include "db/query.h"

namespace pedivia {

namespace {

std::string Chave(std::string_view tabela, std::string_view coluna) {
    std::string chave;
    chave.reserve(tabela.size() + 1 + coluna.size());
    chave.append(tabela).append(1, '.').append(coluna);
    for (char& c : chave)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return chave;
}

// The characters of a UTF-8 text, as the server counts those of a varchar: every byte that does not
// continue a character starts one.
size_t Caracteres(std::string_view texto) {
    size_t n = 0;
    for (unsigned char c : texto)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

}  // namespace

void TLargurasColunas::Ler() {
    // The tables the connection's search path shows, as an unqualified INSERT finds them; varchar and
    // char keep their length in the type modifier, four more than the length.
    TQuery q(FConexao);
    q.SQL(
        "SELECT c.relname AS tabela, a.attname AS coluna, a.atttypmod - 4 AS largura "
        "FROM pg_catalog.pg_attribute a JOIN pg_catalog.pg_class c ON c.oid = a.attrelid "
        "WHERE c.relkind IN ('r', 'p') AND a.attnum > 0 AND NOT a.attisdropped AND a.atttypmod > 4 "
        "AND a.atttypid IN ('pg_catalog.varchar'::regtype, 'pg_catalog.bpchar'::regtype) "
        "AND pg_catalog.pg_table_is_visible(c.oid)");
    q.Open();
    std::map<std::string, int> larguras;
    for (; !q.Eof(); q.Next())
        larguras[Chave(q.FieldByName("tabela").AsString(), q.FieldByName("coluna").AsString())] =
            q.FieldByName("largura").AsInteger();
    q.Close();
    FLarguras = std::move(larguras);
    FLidas = true;
}

int TLargurasColunas::Largura(std::string_view tabela, std::string_view coluna) {
    if (!FLidas) Ler();
    const auto it = FLarguras.find(Chave(tabela, coluna));
    return it == FLarguras.end() ? 0 : it->second;
}

void TLargurasColunas::Esquecer() {
    FLidas = false;
    FLarguras.clear();
}

TTextoAjustado AjustarTexto(TConexao& conexao, std::string_view tabela, std::string_view coluna,
                            std::string_view texto) {
    if (texto.empty()) return {};
    const int largura = conexao.Larguras().Largura(tabela, coluna);
    if (largura <= 0) return {std::string(texto), ""};
    const size_t tamanho = Caracteres(texto);
    if (tamanho <= static_cast<size_t>(largura)) return {std::string(texto), ""};
    return {PrimeirosCaracteres(texto, static_cast<size_t>(largura)),
            fmt::format("Texto cortado para caber em {}.{}: {} caracteres, a coluna guarda {}", tabela,
                        coluna, tamanho, largura)};
}

void ConferirIdentificador(TConexao& conexao, std::string_view tabela, std::string_view coluna,
                           std::string_view valor, std::string_view descricao) {
    const int largura = conexao.Larguras().Largura(tabela, coluna);
    const size_t tamanho = Caracteres(valor);
    if (largura <= 0 || tamanho <= static_cast<size_t>(largura)) return;
    // Named by the SQLSTATE the server would give, so it counts as the database's refusal.
    throw EDatabaseError(
        fmt::format("{} ({} caracteres) não cabe em {}.{} ({})", descricao, tamanho, tabela, coluna, largura),
        "22001");
}

std::string AjustarTextoAColuna(TConexao& conexao, std::string_view tabela, std::string_view coluna,
                                std::string_view texto, std::string_view areaLog) {
    TTextoAjustado ajustado = AjustarTexto(conexao, tabela, coluna, texto);
    if (!ajustado.aviso.empty()) GravarLog(ajustado.aviso, areaLog);
    return std::move(ajustado.texto);
}

}  // namespace pedivia
