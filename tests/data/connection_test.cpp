// On a real database: the SOCI connection, new databases, TClientDataSet, TConexaoSimplificada
// and the DMS's own web API over loopback.
#include <gtest/gtest.h>
#include <httplib.h>

#include <filesystem>
#include <limits>
#include <string>
#include <tuple>

#include "fixture.h"
#include "support/soap_test_server.h"
#include "vornleads/data/client_dataset.h"
#include "vornleads/data/conexao_simplificada.h"
#include "vornleads/data/dm_geral.h"
#include "vornleads/data/dms_api.h"
#include "vornleads/data/insert_builder.h"
#include "vornleads/data/schema.h"

namespace vornleads {
namespace {

using test::outcome;
using test::RecordingConnection;
using test::Statements;
using State = TClientDataSet::State;

class OnFirebird : public test::FirebirdSuite<true, false> {
 protected:
  static void SetUpTestSuite() {
    FirebirdSuite::SetUpTestSuite();
    db_->connect()->execute(
        "CREATE TABLE VALORES (ID INTEGER NOT NULL PRIMARY KEY, I INTEGER, S SMALLINT, B BIGINT, "
        "D DOUBLE PRECISION, N NUMERIC(15,2), N3 NUMERIC(9,3), N1 NUMERIC(4,1), T VARCHAR(200), "
        "C CHAR(3), DT DATE, TS TIMESTAMP, TM TIME)");
  }
  static int64_t count(SqlConnection& connection, const std::string& where) {
    return test::count(connection, "SELECT COUNT(*) FROM VALORES WHERE " + where);
  }
};

TEST_F(OnFirebird, EveryKindOfValueComesBackExactly) {
  const std::string hostile = "'; DROP TABLE X; --\n'' \\ \"ç\" € 😀 \t\r\n%_ \x01\x1f";
  TInsert insert("VALORES", "INTERBASE");
  insert.AddCampo("ID", int32_t{1});
  insert.AddCampo("I", std::numeric_limits<int32_t>::min());
  insert.AddCampo("S", int32_t{-32768});
  insert.AddCampo("B", std::numeric_limits<int64_t>::max());
  for (const auto& [campo, valor] :
       {std::pair{"D", 0.1}, {"N", 1234567890123.45}, {"N3", -0.005}, {"N1", -12.5}})
    insert.AddCampo(campo, valor);
  insert.AddCampo("T", hostile);
  insert.AddCampo("C", "ab");
  insert.AddCampoDataHora("DT", EncodeDate(2024, 2, 29));
  ASSERT_EQ(1, connection_->execute(MontaSQLInsert(insert)));
  connection_->execute(
      "UPDATE VALORES SET TS = CAST('2024-03-05 14:07:09.123' AS TIMESTAMP), "
      "TM = CAST('23:59:58.999' AS TIME) WHERE ID = 1");
  ASSERT_EQ(1, connection_->execute("INSERT INTO VALORES (ID) VALUES (2)"));
  const SqlRowSet rows = connection_->query("select * from VALORES where ID in (1, 2) order by ID");
  // clang-format off
  const std::vector<SqlValue> expected = {
      SqlValue::integer(1), SqlValue::integer(-2147483648LL), SqlValue::integer(-32768),
      SqlValue::integer(9223372036854775807LL), SqlValue::real(0.1),
      SqlValue::real(1234567890123.45), SqlValue::real(-0.005), SqlValue::real(-12.5),
      SqlValue::text(hostile), SqlValue::text("ab"),  // CHAR loses the padding to its width
      SqlValue::date(EncodeDate(2024, 2, 29)),
      SqlValue::dateTime(EncodeDateTime({2024, 3, 5, 14, 7, 9, 123})),
      SqlValue::dateTime(EncodeTime(23, 59, 58, 999))};
  // clang-format on
  ASSERT_EQ(2u, rows.rows.size());
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(expected[i], rows.rows[0][i]) << i;
  for (size_t i = 1; i < expected.size(); ++i) EXPECT_TRUE(rows.rows[1][i].isNull()) << i;
  EXPECT_EQ((Statements{"ID", "TEXTO"}),
            connection_->query("select id, t as texto from VALORES where ID = -1").columns);
}

TEST_F(OnFirebird, RowCountsRefusedStatementsAndKeysInOrder) {
  connection_->execute("INSERT INTO VALORES (ID, I) VALUES (10, 1)");
  connection_->execute("INSERT INTO VALORES (ID, I) VALUES (11, 1)");
  EXPECT_EQ(2, connection_->execute("UPDATE VALORES SET I = 2 WHERE ID IN (10, 11)"));
  EXPECT_EQ(0, connection_->execute("UPDATE VALORES SET I = 2 WHERE ID = -5"));
  EXPECT_EQ(-1, connection_->execute("CREATE TABLE CHAVE (B INTEGER NOT NULL, A INTEGER NOT NULL, "
                                     "CONSTRAINT PK_CHAVE PRIMARY KEY (B, A))"));
  EXPECT_EQ((Statements{"B", "A"}), connection_->primaryKey("chave"));
  EXPECT_EQ((Statements{"ID"}), connection_->primaryKey("VALORES"));
  const std::string message = outcome([&] { connection_->query("SELECT * FROM NENHUMA"); });
  EXPECT_NE(std::string::npos, message.find("Table unknown\nNENHUMA")) << message;
  EXPECT_EQ(message.size() - 28, message.find("\r\nSQL: SELECT * FROM NENHUMA")) << message;
  EXPECT_EQ(2, count(*connection_, "ID IN (10, 11)"));  // still working
}

TEST_F(OnFirebird, TransactionsCommitAndRollBackTogether) {
  auto other = db_->connect();
  EXPECT_EQ(0, count(*other, "ID = 30"));  // the other connection has read before
  connection_->execute("INSERT INTO VALORES (ID) VALUES (30)");
  EXPECT_EQ(1, count(*other, "ID = 30"));  // outside a transaction: visible at once
  EXPECT_EQ("No transaction is open on this connection", outcome([&] { connection_->commit(); }));
  connection_->beginTransaction();
  EXPECT_THROW(connection_->beginTransaction(), VornError);
  connection_->execute("INSERT INTO VALORES (ID) VALUES (40)");
  EXPECT_EQ(0, count(*other, "ID = 40"));
  connection_->rollback();
  EXPECT_EQ(0, count(*connection_, "ID = 40"));
  {
    Transaction transaction(*connection_);
    connection_->execute("INSERT INTO VALORES (ID) VALUES (42)");
    transaction.commit();
  }
  {
    Transaction transaction(*connection_);
    connection_->execute("INSERT INTO VALORES (ID) VALUES (43)");
  }  // rolled back by the scope
  Transaction explicita(*connection_);
  explicita.rollback();
  EXPECT_EQ(1, count(*other, "ID = 42"));
  EXPECT_EQ(0, count(*other, "ID = 43"));
  // A connection lost in the middle of a transaction leaves nothing.
  {
    auto doomed = db_->connect();
    doomed->beginTransaction();
    doomed->execute("INSERT INTO VALORES (ID) VALUES (50)");
    doomed->execute("UPDATE VALORES SET I = 99 WHERE ID = 42");
  }
  EXPECT_EQ(1, count(*db_->connect(), "ID = 42 AND I IS NULL OR ID = 50"));
}

TEST(CreateDatabase, AnExistingFileIsRefusedAndLeftAlone) {
  test::TempDir dir;
  const std::string path = (dir / "dms.fdb").string();
  test::writeFile(path, "not a database");
  EXPECT_EQ("The database file " + path + " already exists; it was left untouched",
            outcome([&] { CreateDatabase(path, true); }));
  EXPECT_EQ("not a database", test::readFile(path));
  EXPECT_THROW(CreateDatabase((dir / "x" / "dms.fdb").string(), false), DatabaseError);
}

const char* const kJournal = "CAC_ATUALIZACOES_LEADVW";

SqlRowSet journalRows() {
  return {{"ID_LEAD_VW", "SEQUENCIA", "ENVIOU", "CODIGO_ERRO", "DESCRICAO_ERRO", "DTA_ATUALIZACAO"},
          {{SqlValue::integer(555), SqlValue::integer(2), SqlValue::text("N"),
            SqlValue::integer(297), SqlValue::text("em envio"), SqlValue()}}};
}

TEST(TClientDataSet, PostedEditIsOneUpdateOfTheChangedColumnsKeyedByTheOriginalKey) {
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
}

TEST(TClientDataSet, UpdatesNeedAKeyAndARowAndARefusedPostKeepsTheEdit) {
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

TEST_F(OnFirebird, ConexaoSimplificadaMissingRowsNullsAndTransactions) {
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
}

TEST_F(OnFirebird, EditAndAppendJoinTheCallersTransaction) {
  auto observer = db_->connect();
  TConexaoSimplificada conexao(*connection_), outra(*observer);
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
