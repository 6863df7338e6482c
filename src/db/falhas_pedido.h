#pragma once
// The writes of one order that failed. Besides its own log line, each writer of the order records here
// the write it could not do (the customer's row, the header, a line, a payment), so that the channel
// can undo the order instead of keeping a sale without its lines or payments, or a sale that points at
// a customer row that was never written.
#include <string>
#include <utility>
#include <vector>

namespace pedivia {

class TFalhasPedido {
public:
    void Registrar(std::string mensagem) { FMensagens.push_back(std::move(mensagem)); }
    bool Vazio() const { return FMensagens.empty(); }
    // One text per failed write, "<class>.<operation>: <error>", in the order they happened.
    const std::vector<std::string>& Mensagens() const { return FMensagens; }
    void Limpar() { FMensagens.clear(); }

private:
    std::vector<std::string> FMensagens;
};

}  // namespace pedivia
