// The engine adapter on its own: values and statements through a real database, transactions,
// new databases, connection URIs and their masking, SQL scripts.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <tuple>
#include <vector>

#include "db/connection_uri.h"
#include "db/schema_text.h"
#include "support/firebird_suite.h"
#include "vornleads/data/insert_builder.h"
#include "vornleads/db/password_mask.h"
#include "vornleads/db/schema.h"
#include "vornleads/db/sql_value.h"

namespace vornleads {
namespace {

using test::outcome;
using test::Statements;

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

TEST(SqlValue, ConversionsAsTheHostsFieldsMakeThem) {
  // clang-format off
  const std::vector<std::pair<SqlValue, std::string>> texto = {
      {SqlValue(), ""}, {SqlValue::integer(-42), "-42"}, {SqlValue::real(1.5), "1,5"},
      {SqlValue::date(EncodeDate(2024, 3, 5)), "05/03/2024"},
      {SqlValue::dateTime(test::leadDate()), "05/03/2024 14:07:09"},
      {SqlValue::dateTime(EncodeDate(2024, 3, 5)), "05/03/2024"}};
  // Floats round half to even; text must hold an integer.
  const std::vector<std::pair<SqlValue, std::string>> inteiro = {
      {SqlValue(), "0"}, {SqlValue::real(2.5), "2"}, {SqlValue::real(3.5), "4"},
      {SqlValue::real(-2.6), "-3"}, {SqlValue::text(" 12 "), "12"}, {SqlValue::text("-7"), "-7"},
      {SqlValue::text("12a"), "\"12a\" is not a valid integer value"},
      {SqlValue::text(""), "\"\" is not a valid integer value"},
      {SqlValue::real(1e300), "\"1E300\" is not a valid integer value"}};
  // clang-format on
  for (const auto& [value, text] : texto) EXPECT_EQ(text, value.asString());
  for (const auto& [value, text] : inteiro)
    EXPECT_EQ(text, test::outcome([&] { return value.asInteger(); }));
  EXPECT_EQ(1234.56, SqlValue::text("1.234,56").asFloat());
  EXPECT_EQ("\"abc\" is not a valid floating point value",
            test::outcome([] { SqlValue::text("abc").asFloat(); }));
  EXPECT_EQ(test::leadDate(), SqlValue::text("05/03/2024 14:07:09").asDateTime());
  EXPECT_EQ(EncodeDate(2024, 3, 5), SqlValue::date(EncodeDate(2024, 3, 5) + 0.75).asDateTime());
  // Equal values need the same kind.
  EXPECT_NE(SqlValue::date(45000), SqlValue::dateTime(45000));
  EXPECT_NE(SqlValue::text(""), SqlValue());
  SqlRowSet rows{{"EMPRESA", "NOME_FANTASIA"}, {{SqlValue::integer(1), SqlValue::text("Vorn")}}};
  EXPECT_EQ(SqlValue::text("Vorn"), rows.value(0, "Nome_Fantasia"));
  EXPECT_EQ("Field 'REVENDA' not found", test::outcome([&] { rows.columnIndex("REVENDA"); }));
  EXPECT_EQ("Row 1 out of range", test::outcome([&] { rows.value(1, "EMPRESA"); }));
}

TEST(ConnectionUri, TargetsOfEachKind) {
  // clang-format off
  const std::vector<std::pair<std::string, std::string>> casos = {
      // uri; driver|backend|connect string|description|password
      {"/var/dms/dms.fdb", "Firebird|firebird|service=\"/var/dms/dms.fdb\" user=SYSDBA "
       "charset=UTF8|/var/dms/dms.fdb|"},
      {"firebird://SYSDBA:p%40ss%3Aw0rd@dbhost:3051//var/db/dms.fdb", "Firebird|firebird|"
       "service=\"dbhost/3051:/var/db/dms.fdb\" user=\"SYSDBA\" password=\"p@ss:w0rd\" "
       "charset=UTF8|firebird://SYSDBA:***@dbhost:3051//var/db/dms.fdb|p@ss:w0rd"},
      {"firebird://u:p@dbhost/employee", "Firebird|firebird|service=\"dbhost:employee\" "
       "user=\"u\" password=\"p\" charset=UTF8|firebird://u:***@dbhost/employee|p"},
      {"odbc:DRIVER={FreeTDS};UID=vorn;PWD=s3cr3t;", "MSSQL|odbc|DRIVER={FreeTDS};UID=vorn;"
       "PWD=s3cr3t;|odbc:DRIVER={FreeTDS};UID=vorn;PWD=***;|s3cr3t"},
      {"odbc:PWD=a1;DSN=x; Password=b2;XPWD=c3", "MSSQL|odbc|PWD=a1;DSN=x; Password=b2;XPWD=c3|"
       "odbc:PWD=***;DSN=x; Password=***;XPWD=c3|b2"},
      {"oracle://vorn:tiger@dmsprod", "ORACLE|oracle|service=dmsprod user=vorn password=tiger|"
       "oracle://vorn:***@dmsprod|tiger"}};
  // clang-format on
  for (const auto& [uri, expected] : casos) {
    const ConnectionTarget t = parseConnectionUri(uri);
    EXPECT_EQ(expected, t.driverName + "|" + t.backend + "|" + t.connectString + "|" +
                            t.description + "|" + t.password);
  }
  EXPECT_EQ("user=a password=*** again ***", scrubPassword("user=a password=xy again xy", "xy"));
  EXPECT_EQ("nothing to hide", scrubPassword("nothing to hide", ""));
}

// The masking of every connection text a program shows: the connection layer's description
// and the settings use this one rule.
TEST(ConnectionUri, MaskPasswordWhateverItHolds) {
  const std::pair<const char*, const char*> casos[] = {
      {"firebird://u:Pa@ss@h/x", "firebird://u:***@h/x"},  // the last "@" ends the password
      {"firebird://u:p@h/data@2024.fdb", "firebird://u:***@h/data@2024.fdb"},
      {"firebird://u:p/w@h/x", "firebird://u:***@h/x"},  // a "/" in the password
      {"firebird://u:@h/x", "firebird://u:***@h/x"},
      {"firebird://SYSDBA@h/x", "firebird://SYSDBA@h/x"},  // no password
      {"firebird://h:3050/employee", "firebird://h:3050/employee"},
      {"https://svc:t0k:en@leads.example/soap", "https://svc:***@leads.example/soap"},
      {"/var/lib/vornleads/dms.fdb", "/var/lib/vornleads/dms.fdb"},
      {"odbc:DSN=x;Password=a;b=1", "odbc:DSN=x;Password=***;b=1"},
      {"odbc:pwd=a;PASSWORD = b;UID=u", "odbc:pwd=***;PASSWORD =***;UID=u"},
      {"odbc:DSN=x;PWD={se;cr}}et};UID=u", "odbc:DSN=x;PWD=***;UID=u"},
      {"odbc:DSN=x;XPWD=a;PWDX=b", "odbc:DSN=x;XPWD=a;PWDX=b"},  // other keys
  };
  for (const auto& [text, masked] : casos) EXPECT_EQ(masked, maskPassword(text)) << text;
}

TEST(ConnectionUri, RefusalsNeverShowThePassword) {
  // Port 1 on the loopback refuses at once; no ODBC driver is installed on the build machine.
  const std::vector<std::pair<std::string, std::string>> casos = {
      {"firebird://u:segredo@host",
       "Malformed Firebird server URI \"firebird://u:***@host\": expected "
       "firebird://USER:PASSWORD@HOST[:PORT]/PATH"},
      {"oracle://", "Malformed Oracle URI \"oracle://\": expected oracle://USER:PASSWORD@SERVICE"},
      {"mysql://root:segredo@host/db",
       "Unknown kind of database URI \"mysql://...\": use a file path, firebird:, firebird://, "
       "odbc: or oracle://"},
      {"a\"b.fdb", "The path of a Firebird database cannot contain a double quote: a\"b.fdb"},
      {"oracle://vorn:segredo@dmsprod",
       "Cannot open oracle://vorn:***@dmsprod: the Oracle backend is not available in this build"},
      {"firebird://SYSDBA:segredo@127.0.0.1:1/dms",
       "Cannot open firebird://SYSDBA:***@127.0.0.1:1/dms: "},
      {"odbc:DRIVER={Nenhum};UID=u;PWD=segredo", "Cannot open odbc:DRIVER={Nenhum};UID=u;PWD=***"}};
  for (const auto& [uri, message] : casos) {
    const std::string error = test::outcome([&] { OpenConnection(uri); });
    EXPECT_EQ(0u, error.find(message)) << error;
    EXPECT_EQ(std::string::npos, error.find("segredo")) << error;
  }
}

TEST(SplitSqlScript, SplitsAtSemicolonsOutsideTextAndComments) {
  EXPECT_EQ((Statements{"A", "B ('a;b'' -- no; ')", "C (2 / 1)", "D 'open; quote"}),
            splitSqlScript("-- heading; with a semicolon\nA;\n/* block; comment */ B ('a;b'' "
                           "-- no; ');\nC (2 / 1) -- trailing\n;\n  ;\n-- end\nD 'open; quote"));
}

}  // namespace
}  // namespace vornleads
