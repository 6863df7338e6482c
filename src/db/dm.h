#pragma once
// The data module: the program's one connection to the point-of-sale database, opened from the local
// settings beside the program ("config.ini", or "CONF/SERVER.XML"), and the shared queries on it.
// The engine thread owns it; a worker thread builds a TDM of its own with the same parameters.
#include <string>

#include "db/conexao.h"
#include "db/query.h"

namespace pedivia {

class TDM {
public:
    // Initial parameters (server "localhost", database "LOJAMESTRE", the initial password); nothing opens
    // until DataModuleCreate or the first statement.
    TDM();
    // A module on explicit parameters, for tests and worker threads.
    explicit TDM(TParametrosConexao parametros);
    TDM(const TDM&) = delete;
    TDM& operator=(const TDM&) = delete;

    // Chooses server and database from the local settings, sets the parameters and opens the connection.
    // Raises std::runtime_error when "CONF/SERVER.XML" is needed and cannot be read (parameters stay as
    // they were; the message names config.ini and the folder it was looked for in), EDatabaseError when
    // the connection cannot be opened (later statements try again).
    void DataModuleCreate();

    bool ConfigBdExiste() const;
    std::string ConfigServerBD() const;
    std::string ConfigNomeBD() const;

    // The next value of a database sequence.
    int32_t nextID(const std::string& sequencia);

    TConexao conexao;
    TQuery qry{conexao};
    TQuery Cliente{conexao};
    TQuery Produto{conexao};
    TQuery FormaPagamento{conexao};
    TQuery venda{conexao};
    TQuery vendaitem{conexao};
    TQuery vendaPagamento{conexao};
    TQuery FDQuery3{conexao};
};

// The automatic-acceptance switch of the order channels: [GERAL] INTEGRACAO_ACEITA_AUTOMATICO=1 of
// "configuracao.ini" in the program folder. Read afresh on every call.
bool ConfigAceitaAutomaticamenteIntegracao();

// The POS database's port: [database] port of the installation settings, 5432 when empty. Raises,
// naming the file and the key, when it is not a port.
int PortaBancoConfigurada();

// The "SERVER" field of the first row of an XML data packet ("CONF/SERVER.XML"); raises when the file
// cannot be read or holds no row.
std::string LerServidorXml(const std::string& arquivo);

}  // namespace pedivia
