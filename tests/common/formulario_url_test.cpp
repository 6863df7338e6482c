/*
 * Checks that pairs keep their order and empty values, with a space as %20 and é escaped as its
 * two UTF-8 bytes.
 */
#include "common/formulario_url.h"

#include <gtest/gtest.h>

namespace pedivia {
namespace {

TEST(FormularioURL, CodificaValoresEMantemAOrdem) {
    EXPECT_EQ(FormularioURL({{"grantType", "refresh_token"}, {"vazio", ""}, {"b", "a b&c=d/é+~"}}),
              "grantType=refresh_token&vazio=&b=a%20b%26c%3Dd%2F%C3%A9%2B~");
    EXPECT_EQ(FormularioURL({}), "");
}

}  // namespace
}  // namespace pedivia
