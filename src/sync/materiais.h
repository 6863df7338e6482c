#pragma once
// TMateriais: one row of MATERIAIS (a product) as stores exchange it. Its 104 published fields are the
// columns, in the order of its statements and of its JSON form (the content of a product's
// synchronisation file), which ends with the data module as null. Stores recognise a product by its
// code `Mat_004`, not by its number.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/json_registro.h"
#include "db/dm.h"

namespace pedivia {

// The published fields in declaration order: X(type, name) for each, the member being F + name.
// clang-format off
#define PEDIVIA_CAMPOS_MATERIAIS(X)          \
    X(int32_t, Mat_001)                      \
    X(int32_t, Emp_001)                      \
    X(std::string, Mat_002)                  \
    X(std::string, Mat_003)                  \
    X(std::string, Mat_004)                  \
    X(int32_t, Uni_001)                      \
    X(std::string, Mat_005)                  \
    X(std::string, Mat_007)                  \
    X(Currency, Mat_008)                     \
    X(int32_t, Mtp_001)                      \
    X(int32_t, Mat_009)                      \
    X(std::string, Mat_010)                  \
    X(int32_t, Sit_001)                      \
    X(std::string, Mat_011)                  \
    X(int32_t, Usu_001_1)                    \
    X(int32_t, Usu_001_2)                    \
    X(int32_t, Usu_001_3)                    \
    X(TDate, Dat_001_1)                      \
    X(TDate, Dat_001_2)                      \
    X(TDate, Dat_001_3)                      \
    X(Currency, Mat_006)                     \
    X(Currency, Mat_012)                     \
    X(TDate, Mat_013)                        \
    X(Currency, Mat_014)                     \
    X(Currency, Mat_015)                     \
    X(int32_t, Mar_001)                      \
    X(int32_t, Gar_001)                      \
    X(int32_t, Val_001)                      \
    X(Currency, Mat_017)                     \
    X(int32_t, Cat_001)                      \
    X(Currency, Mat_018)                     \
    X(std::string, Mat_019)                  \
    X(Currency, Mat_020)                     \
    X(int32_t, Mat_021)                      \
    X(int32_t, Orm_codigo)                   \
    X(std::string, Cfop_consumidor)          \
    X(std::string, Cfop_revendedor)          \
    X(Currency, Icms)                        \
    X(Currency, Iva)                         \
    X(Currency, Redbasecalcst)               \
    X(Currency, Redbasecalcicms)             \
    X(int32_t, Cst_consumidor)               \
    X(int32_t, Cst_revendedor)               \
    X(Currency, Ipi)                         \
    X(int32_t, Pis_codigo)                   \
    X(Currency, Pis)                         \
    X(Currency, Cofins)                      \
    X(int32_t, Pis_codigo_entrada)           \
    X(int32_t, Pis_codigo_saida)             \
    X(int32_t, Cof_codigo_entrada)           \
    X(int32_t, Cof_codigo_saida)             \
    X(std::string, Ncm)                      \
    X(int32_t, Cso_codigo)                   \
    X(Currency, Mat_aliqmunicipal)           \
    X(Currency, Mat_aliqestadual)            \
    X(Currency, Mat_aliqfederal)             \
    X(int32_t, Tempo_producao)               \
    X(std::string, Tipo_producao)            \
    X(Currency, Valor_tam_p)                 \
    X(Currency, Valor_tam_m)                 \
    X(Currency, Valor_tam_g)                 \
    X(Currency, Valor_tam_gg)                \
    X(bool, B_venda_tamanho)                 \
    X(std::string, Tamanho_padrao)           \
    X(Currency, Valor_tam_extra)             \
    X(Currency, Valor_tabela2)               \
    X(bool, B_peso_balanca)                  \
    X(bool, B_exporta_peso_balanca)          \
    X(std::string, Cest)                     \
    X(bool, B_exige_alterar_preco_venda)     \
    X(int32_t, Dias_validade)                \
    X(Currency, Tara_balanca)                \
    X(Currency, Valor_atacado)               \
    X(bool, B_exige_70pc_valor_unit)         \
    X(std::string, Cfop_venda_outra_uf)      \
    X(std::string, Cfop_devolucao)           \
    X(std::string, Cfop_devolucao_outra_uf)  \
    X(std::string, Cfop_garantia)            \
    X(std::string, Cfop_garantia_outra_uf)   \
    X(std::string, Codigo_anp)               \
    X(std::string, Arquivo_img)              \
    X(int32_t, Id_setor)                     \
    X(std::string, Descricao_cardapio)       \
    X(std::string, Informacoes_nutricionais) \
    X(int32_t, Qtdeatacado2)                 \
    X(int32_t, Qtdeatacado)                  \
    X(bool, Fracionado)                      \
    X(bool, Trabalha_como_fracionado)        \
    X(bool, Calcula_comissao)                \
    X(bool, Trabalha_pacote)                 \
    X(int32_t, Tipo_produto)                 \
    X(bool, Trabalha_kit)                    \
    X(int32_t, Id_kit)                       \
    X(bool, Controlar_estoque)               \
    X(bool, Integrado)                       \
    X(std::string, Impressora_producao)      \
    X(std::string, Impressao2)               \
    X(bool, Promo_ativa)                     \
    X(std::string, Promo_diaini)             \
    X(std::string, Promo_diaini_hora)        \
    X(std::string, Promo_diafim)             \
    X(std::string, Promo_diafim_hora)        \
    X(Currency, Promo_preco)                 \
    X(int32_t, sincronizado)
// clang-format on

class TMateriais : public TRegistro {
public:
    // With 0 or a negative number, an empty record whose number is -1.
    explicit TMateriais(int32_t _id = -1) : FMat_001(_id > 0 ? _id : -1) {}

#define PEDIVIA_DECLARAR_CAMPO(tipo, nome) tipo F##nome{};
    PEDIVIA_CAMPOS_MATERIAIS(PEDIVIA_DECLARAR_CAMPO)
#undef PEDIVIA_DECLARAR_CAMPO
    // The data module of Existe and Gravar; set by the caller, not owned.
    TDM* FDM = nullptr;

    std::vector<Campo> Campos() override;
    std::vector<Campo> CamposJson() override;

    static std::string NomeTabela() {
        return "Materiais";
    }
    static std::string PrimaryKey() {
        return "Mat_001";
    }
    // Whether the record has a code, blanks aside. One without a code matches no product.
    bool TemCodigo() const;
    // Whether a local product has this record's code.
    bool Existe();
    // The number of the local product with this record's code (the lowest, should there be several);
    // none without a code.
    std::optional<int32_t> NumeroPeloCodigo();
    // Updates the product of this number, or inserts it under the next free number when the number is
    // 0 or less. False when the statement failed (logged in the main daily log; its message in `erro`).
    bool Gravar(std::string* erro = nullptr);
    // Updates the row of this record's number, whatever the number.
    bool Atualizar(std::string* erro = nullptr);

    // The JSON form in plain ASCII, without white space.
    std::string ToJsonString() const;
    // A new record from its JSON form; nullptr for empty text. Raises EJsonRegistro.
    static std::unique_ptr<TMateriais> FromJsonString(std::string_view AJsonString);
};

}  // namespace pedivia
