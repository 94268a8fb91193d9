// On a real database: TClientDataSet, TConexaoSimplificada and the DMS's own web API over
// loopback.
#include <gtest/gtest.h>
#include <httplib.h>

#include <string>
#include <tuple>

#include "support/firebird_suite.h"
#include "support/soap_test_server.h"
#include "vornleads/data/client_dataset.h"
#include "vornleads/data/conexao_simplificada.h"
#include "vornleads/data/dm_geral.h"
#include "vornleads/data/dms_api.h"

namespace vornleads {
namespace {

using test::outcome;
using test::RecordingConnection;
using test::Statements;
using State = TClientDataSet::State;
using OnFirebird = test::FirebirdSuite<true, false>;

const char* const kJournal = "CAC_ATUALIZACOES_LEADVW";

SqlRowSet journalRows() {
  return {{"ID_LEAD_VW", "SEQUENCIA", "ENVIOU", "CODIGO_ERRO", "DESCRICAO_ERRO", "DTA_ATUALIZACAO"},
          {{SqlValue::integer(555), SqlValue::integer(2), SqlValue::text("N"),
            SqlValue::integer(297), SqlValue::text("em envio"), SqlValue()}}};
}

TEST(TClientDataSet, PostIsOneUpdateOfTheChangedColumnsByTheOriginalKeyElseKeepsTheEdit) {
  RecordingConnection oracle("ORACLE");
  oracle.setPrimaryKey(kJournal, {"ID_LEAD_VW", "SEQUENCIA", "DTA_ATUALIZACAO"});
  oracle.setAffectedRows(1);
  TClientDataSet dataset(journalRows(), oracle, kJournal);
  dataset.Edit();
  dataset.SetField("ENVIOU", SqlValue::text("S"));
  dataset.SetField("CODIGO_ERRO", SqlValue());
  dataset.SetField("DESCRICAO_ERRO", SqlValue::text("d'Ávila"));
  dataset.SetField("SEQUENCIA", SqlValue::integer(3));
  dataset.SetField("ID_LEAD_VW", SqlValue::integer(555));  // unchanged: not written
  dataset.SetField("DTA_ATUALIZACAO", SqlValue::dateTime(test::leadDate()));
  dataset.Post();
  EXPECT_EQ(State::Browse, dataset.state());
  EXPECT_EQ(SqlValue::text("S"), dataset.FieldByName("enviou"));
  dataset.Edit();
  dataset.SetField("ENVIOU", SqlValue::text("S"));
  dataset.Post();  // nothing changed: no statement
  EXPECT_EQ((Statements{"UPDATE CAC_ATUALIZACOES_LEADVW SET SEQUENCIA = 3, ENVIOU = 'S', "
                        "CODIGO_ERRO = NULL, DESCRICAO_ERRO = 'd''Ávila', DTA_ATUALIZACAO = "
                        "TO_DATE('05/03/2024 14:07:09','dd/mm/yyyy HH24:MI:SS') WHERE ID_LEAD_VW = "
                        "555 AND SEQUENCIA = 2 AND DTA_ATUALIZACAO IS NULL"}),
            oracle.statements());
  // Updates need a key and a row; a refused post keeps the edit.
  TClientDataSet readOnly(journalRows());
  EXPECT_THROW(readOnly.Edit(), VornError);
  EXPECT_EQ("Dataset not in edit or insert mode",
            outcome([&] { readOnly.SetField("ENVIOU", SqlValue::text("S")); }));
  // clang-format off
  const std::tuple<Statements, int64_t, std::string> casos[] = {
      {{}, 1, "Table CAC_ATUALIZACOES_LEADVW has no primary key: its rows cannot be updated"},
      {{"ID_LEAD_VW", "USUARIO"}, 1, "The dataset of CAC_ATUALIZACOES_LEADVW does not hold its "
       "key column USUARIO: the row cannot be updated"},
      {{"ID_LEAD_VW", "SEQUENCIA"}, 0, "Record not found or changed by another user"},
      {{"ID_LEAD_VW"}, -1, "ORA-12899: value too large\r\nSQL: UPDATE"}};
  // clang-format on
  for (const auto& [key, affected, message] : casos) {
    RecordingConnection oracle("ORACLE");
    if (!key.empty()) oracle.setPrimaryKey(kJournal, key);
    oracle.setAffectedRows(affected);
    if (affected < 0) oracle.failOn("UPDATE", "ORA-12899: value too large");
    TClientDataSet dataset(journalRows(), oracle, kJournal);
    dataset.Edit();
    dataset.SetField("ENVIOU", SqlValue::text("S"));
    EXPECT_EQ(0u, outcome([&] { dataset.Post(); }).find(message)) << message;
    EXPECT_EQ(State::Edit, dataset.state());
    dataset.Cancel();
    EXPECT_EQ(SqlValue::text("N"), dataset.FieldByName("ENVIOU"));
  }
}

TEST_F(OnFirebird, ConexaoSimplificadaMissingRowsNullsAndTheCallersTransaction) {
  TConexaoSimplificada conexao(*connection_);
  // clang-format off
  const std::vector<std::tuple<std::string, std::string, std::string>> casos = {
      // query, executaSQLString, executaSQLInteger
      {"SELECT VENDEDOR FROM FAT_VENDEDOR WHERE USUARIO = 404", "", "-1"},
      {"SELECT MAX(SEQUENCIA) FROM CAC_ATUALIZACOES_LEADVW WHERE ID_LEAD_VW = 1", "", "0"},
      {"SELECT NUMERO_DN FROM VWB_PARAMETRO", "01234", "1234"},
      {"SELECT NOME_FANTASIA FROM GER_REVENDA", "Vorn Veículos",
       "\"Vorn Veículos\" is not a valid integer value"}};
  // clang-format on
  for (const auto& [sql, texto, inteiro] : casos) {
    EXPECT_EQ(texto, conexao.executaSQLString(sql));
    EXPECT_EQ(inteiro, outcome([&] { return conexao.executaSQLInteger(sql); }));
  }
  // DML is true when rows changed or the statement has none.
  EXPECT_TRUE(conexao.executaDML("UPDATE GER_USUARIO SET NOME = NOME WHERE USUARIO = 15"));
  EXPECT_FALSE(conexao.executaDML("UPDATE GER_USUARIO SET NOME = NOME WHERE USUARIO = 404"));
  EXPECT_TRUE(conexao.executaDML("CREATE TABLE SEM_LINHAS (A INTEGER)"));
  // Edit and append join the caller's transaction.
  auto observer = db_->connect();
  TConexaoSimplificada outra(*observer);
  const std::string journal = "SELECT * FROM CAC_ATUALIZACOES_LEADVW WHERE ID_LEAD_VW = 777";
  conexao.iniciaTransacao();
  auto dataset = conexao.RetornaDataset(journal, kJournal);
  dataset->Edit();  // empty: an insert
  dataset->SetField("ID_LEAD_VW", SqlValue::integer(777));
  dataset->SetField("SEQUENCIA", SqlValue::integer(1));
  dataset->SetField("DTA_ATUALIZACAO", SqlValue::dateTime(test::leadDate()));
  dataset->Post();
  dataset->Edit();
  dataset->SetField("ENVIOU", SqlValue::text("S"));
  dataset->Post();
  EXPECT_EQ("S|05/03/2024 14:07:09",
            test::linha(connection_->query(journal), "ENVIOU DTA_ATUALIZACAO"));
  EXPECT_EQ(-1, outra.executaSQLInteger(journal));
  conexao.rollbackTransacao();
  EXPECT_EQ(-1, conexao.executaSQLInteger(journal));
  EXPECT_THROW(conexao.comitaTransacao(), VornError);
}

TEST_F(OnFirebird, DmsApiRequestsBodiesErrorsAndRefusedConnections) {
  test::SoapTestServer api;
  api.answer([](const httplib::Request& req, httplib::Response& res) {
    const bool estoque = req.path == "/estoque";
    if (estoque) res.status = 500;
    const std::string auth = req.has_header("Authorization") ? "auth" : "anon";
    res.set_content(estoque ? "falha interna " + std::string(400, 'x') : auth, "text/plain");
  });
  connection_->execute("insert into GER_REVENDA (EMPRESA, REVENDA, URL_VORN_DMS) values (1, 2, '" +
                       api.base() + "/VornDMSPrincipal/api/VornDMSPrincipal')");
  connection_->execute(
      "insert into GER_USUARIO (USUARIO, LOGIN, SENHA) values (99, 'joao', '321aterces')");
  EXPECT_EQ("abc", DeCript("abc"));  // until the host installs its cipher
  // Stored passwords are kept reversed in this test.
  setDeCript([](const std::string& text) { return std::string(text.rbegin(), text.rend()); });
  TdmGeral dm(*connection_);
  EXPECT_EQ(api.base() + "/VornDMS/api/VornDMS", dm.ObterUrlApiVornDMS(1, 2));
  EXPECT_EQ("auth", dm.RequisicaoVornDMS("POST", "/clientes/10", "{\"nome\":\"ANA\"}", 1, 2, 99));
  const test::ReceivedRequest recebida = api.lastRequest();
  EXPECT_EQ("POST /VornDMS/api/VornDMS/clientes/10 {\"nome\":\"ANA\"}",
            recebida.method + " " + recebida.path + " " + recebida.body);
  // Basic joao:secreta123, the stored password deciphered.
  for (const auto& [header, value] : {std::pair{"Content-Type", "application/json; charset=utf-8"},
                                      {"X-VornDMS-Usuario", "99"},
                                      {"Authorization", "Basic am9hbzpzZWNyZXRhMTIz"}})
    EXPECT_EQ(value, recebida.headers.count(header) ? recebida.headers.find(header)->second : "")
        << header;
  EXPECT_EQ("Endereço da API do VornDMS não informado",
            outcome([&] { dm.RequisicaoVornDMS("GET", "x", "", 9, 9, 404); }));
  setDeCript(nullptr);

  const std::string estoque = api.base() + "/estoque";  // one "/" between the parts
  EXPECT_EQ("Requisição à API do VornDMS (" + estoque +
                "): GET respondido com HTTP 500\r\n"
                "falha interna " +
                std::string(300 - 14, 'x') + "...",
            outcome([&] {
              RequisicaoVornDMSUtils(api.base() + "//", "", "/estoque", "", "", "", 1, nullptr);
            }));
  std::string fechado = test::refusingUrl();
  fechado = fechado.substr(0, fechado.find("/soap"));
  EXPECT_EQ("Requisição à API do VornDMS (" + fechado + "): conexão recusada",
            outcome([&] { RequisicaoVornDMSUtils(fechado, "GET", "", "", "", "", 1, nullptr); }));
}

}  // namespace
}  // namespace vornleads
