#pragma once
// The widths of the point-of-sale's text columns and the fitting of free texts to them. An order's free
// texts (names, address parts, references, notes, product names) often run longer than the column that
// keeps them; written as they are, the insert fails and the whole order with it, order after order.
// Every writer therefore passes each free text through AjustarTextoAColuna, which cuts it to what the
// column holds and logs the cut. Identifiers and codes (documents, telephones, order ids, product
// codes) never go through it: one that does not fit fails its order visibly.
//
// The widths come from the database catalogue, read once per connection on first use (after the
// schema upgrade, which widens some columns) for every table the connection sees.
#include <map>
#include <string>
#include <string_view>

namespace pedivia {

class TConexao;

class TLargurasColunas {
public:
    explicit TLargurasColunas(TConexao& conexao) : FConexao(conexao) {}

    // How many characters the column holds (table and column without regard to case); 0 when it has
    // no declared length or is not known. Raises EDatabaseError when the catalogue cannot be read.
    int Largura(std::string_view tabela, std::string_view coluna);
    // Forgets what was read, after the schema changed; the next use reads the catalogue again.
    void Esquecer();

private:
    void Ler();

    TConexao& FConexao;
    bool FLidas = false;
    std::map<std::string, int> FLarguras;  // "TABELA.COLUNA"
};

// The free text as it fits the column: its first characters, as many as the column holds (a character
// is never cut in half). When it had to be cut, a line naming the column and both lengths goes to the
// daily log area (empty for the main log). A column without a known width takes the text unchanged.
std::string AjustarTextoAColuna(TConexao& conexao, std::string_view tabela, std::string_view coluna,
                                std::string_view texto, std::string_view areaLog = "");

// An identifier is never cut: one longer than its column raises EDatabaseError naming it, its length and
// the column in the restaurant's words ("o documento do cliente (30 caracteres) não cabe em
// clientes.cli_004 (20)"). `descricao` says what it is ("o documento do cliente").
void ConferirIdentificador(TConexao& conexao, std::string_view tabela, std::string_view coluna,
                           std::string_view valor, std::string_view descricao);

// The same fitting for a writer of many rows, which logs the cuts itself in its rows' order: the text as
// it fits, and the log line of the cut (empty when the text fits).
struct TTextoAjustado {
    std::string texto;
    std::string aviso;
};
TTextoAjustado AjustarTexto(TConexao& conexao, std::string_view tabela, std::string_view coluna,
                            std::string_view texto);

}  // namespace pedivia
