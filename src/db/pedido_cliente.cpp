#include "db/pedido_cliente.h"

#include "common/log_diario.h"
#include "common/texto.h"
#include "db/chave_nova.h"
#include "db/dm.h"
#include "db/larguras_colunas.h"
#include "db/pedido_buscar_cod_cidade.h"
#include "db/savepoint.h"

namespace pedivia {

namespace {

constexpr const char* SqlNovoId = "SELECT COALESCE(MAX(CLI_001),0) + 1 AS ID FROM CLIENTES";

}  // namespace

TPedidoCliente::TPedidoCliente(TDM& dm, TUnidadePedido& unidade)
    : FDM(dm), FUnidade(unidade), FSQL(dm.conexao) {}

void TPedidoCliente::Inicializar() {
    id = 0;
    id_empresa = 0;
    id_bairro = 0;
    id_cidade = 0;
    id_ifood = 0;
    for (std::string* texto : {&nome_fantasia, &razao, &telefone, &cpf, &complemento, &logradouro, &bairro,
                               &cep, &cidade_desc, &uf, &numero, &referencia, &Cep_Restaurante})
        texto->clear();
}

int64_t TPedidoCliente::NovoId() {
    TQuery& q = FDM.Cliente;
    q.SQL(SqlNovoId);
    q.PrepararUmaVez();
    return q.ValorInteiro("ID");
}

void TPedidoCliente::Preparar(const std::string& sql) {
    TQuery& q = FDM.Cliente;
    // Names and address parts are cut to their columns; the telephone (the matching key), the tax
    // number and the postal code are identifiers and go as they are.
    auto livre = [this](const char* coluna, const std::string& texto) {
        return AjustarTextoAColuna(FDM.conexao, "clientes", coluna, MaiusculasAscii(texto));
    };
    ConferirIdentificador(FDM.conexao, "clientes", "cli_012", telefone, "o telefone do cliente");
    ConferirIdentificador(FDM.conexao, "clientes", "cli_004", cpf, "o documento do cliente");
    ConferirIdentificador(FDM.conexao, "clientes", "cep_002", cep, "o CEP do cliente");
    q.SQL(sql);
    q.PrepararUmaVez();
    q.ParamByName("id").AsLargeInt(id);
    q.ParamByName("id_empresa").AsInteger(id_empresa);
    q.ParamByName("nome_fantasia").AsString(livre("cli_002", nome_fantasia));
    q.ParamByName("razao").AsString(livre("cli_003", razao));
    q.ParamByName("telefone").AsString(telefone);
    q.ParamByName("CPF").AsString(cpf);
    q.ParamByName("COMPLEMENTO").AsString(livre("cli_009", complemento));
    q.ParamByName("LOGRADOURO").AsString(livre("cep_004", logradouro));
    q.ParamByName("ID_BAIRRO").AsInteger(id_bairro);
    q.ParamByName("BAIRRO").AsString(livre("cep_003", bairro));
    q.ParamByName("ID_CIDADE").AsInteger(id_cidade);
    q.ParamByName("CEP").AsString(cep);
    q.ParamByName("CIDADE_DESC").AsString(livre("cidade_desc", cidade_desc));
    q.ParamByName("UF").AsString(livre("uf", uf));
    q.ParamByName("NUMERO").AsString(livre("cli_008", numero));
    q.ParamByName("REFERENCIA").AsString(livre("cli_007", referencia));
    // The column is a BIGINT: the whole 64-bit id is kept.
    q.ParamByName("ID_IFOOD").AsLargeInt(id_ifood);
}

int64_t TPedidoCliente::BuscarCliente() {
    // In a whole order the city's read goes with the telephone lookup; otherwise it goes first.
    TPedidoBuscarCodCidade cidade(FDM);
    const bool buscarCidade = id_cidade < 1;
    TQuery* leituraCidade = nullptr;
    if (buscarCidade) {
        cidade.Cep = cep;
        cidade.Cep_Restaurante = Cep_Restaurante;
        cidade.Ifood = id_ifood != 0;
        leituraCidade = cidade.Preparar();
        if (!FUnidade.GravarAoConfirmar()) {
            cidade.Concluir();
            id_cidade = cidade.Id_Cidade;
        }
    }

    // The telephone lookup answers a new key too; the key serves only a new customer.
    TQuery& q = FDM.Cliente;
    q.SQL(FSQL.BuscarCliente());
    q.PrepararUmaVez();
    q.ParamByName("TELEFONE").AsString(telefone);
    bool lido = false;
    if (std::vector<TQuery*> juntas = LeiturasConjuntas ? LeiturasConjuntas() : std::vector<TQuery*>();
        FUnidade.GravarAoConfirmar()) {
        // A whole order: its reads are one round trip, and their failure is the order's.
        juntas.insert(juntas.begin(), &q);
        if (leituraCidade) juntas.push_back(leituraCidade);
        ExecutarEmLote(juntas);
        lido = true;
        if (buscarCidade) {
            cidade.Concluir();
            id_cidade = cidade.Id_Cidade;
        }
    } else if (!juntas.empty()) {
        juntas.insert(juntas.begin(), &q);
        try {
            // Their own savepoint: a failure among them leaves the transaction as it found it.
            TSavepoint savepoint(FDM.conexao);
            ExecutarEmLote(juntas);
            savepoint.Liberar();
            lido = true;
        } catch (const EDatabaseError&) {
            // A transaction lost with the connection is not tried again: that failure is the answer.
            if (!FDM.conexao.EmTransacao()) throw;
            for (TQuery* junta : juntas) junta->Close();
        }
    }
    if (!lido) q.Open();
    const bool existe = !q.FieldByName("ID").IsNull();
    id = q.FieldByName(existe ? "ID" : "NOVO").AsLargeInt();
    q.Close();

    try {
        FUnidade.GarantirTransacao();
        if (FUnidade.GravarAoConfirmar()) {
            // With the order's commit: a key the point of sale took meanwhile fails the commit, and the
            // order is written again with new keys.
            // The purchase of the order's sale is counted here, in the same statement.
            Preparar(existe ? FSQL.UpdateClienteCliente(true) : FSQL.InserirCliente(true));
            q.ExecSQLAoConfirmar({}, [this](const EDatabaseError& e) { Falhar(e.what()); });
        } else if (existe) {
            TSavepoint savepoint(FDM.conexao);
            Preparar(FSQL.UpdateClienteCliente());
            q.ExecSQL();
            savepoint.Liberar();
        } else {
            id = GravarComChaveNova(
                FDM.conexao, id, [this] { return NovoId(); },
                [this, &q](int64_t chave) {
                    id = chave;
                    Preparar(FSQL.InserirCliente());
                    q.ExecSQL();
                });
        }
    } catch (const std::exception& e) {
        Falhar(e.what());
    }
    return id;
}

void TPedidoCliente::Falhar(const std::string& motivo) {
    GravarLog("TPedidoCliente.BuscarCliente: " + motivo);
    FUnidade.RegistrarFalha("o cliente não pôde ser gravado: " + motivo);
}

}  // namespace pedivia
