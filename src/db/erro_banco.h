#pragma once
// The one exception type for every database failure: a connection that cannot be opened, a statement
// the server refuses, a field read that does not exist. The application routes it to the database error
// dialog instead of the general handler.
#include <stdexcept>
#include <string>

namespace pedivia {

class EDatabaseError : public std::runtime_error {
public:
    explicit EDatabaseError(const std::string& msg, std::string sqlstate = "")
        : std::runtime_error(msg), FSqlState(std::move(sqlstate)) {}

    // The server's five-character SQLSTATE, empty for failures of the client side.
    const std::string& SqlState() const { return FSqlState; }
    bool ChaveDuplicada() const { return FSqlState == "23505"; }

private:
    std::string FSqlState;
};

}  // namespace pedivia
