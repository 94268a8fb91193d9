// Values as the host's fields convert them, INSERT statements, database URIs and SQL scripts.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "data/connection_uri.h"
#include "data/schema_text.h"
#include "fixture.h"
#include "vornleads/data/conexao_simplificada.h"
#include "vornleads/data/formata_string.h"
#include "vornleads/data/insert_builder.h"
#include "vornleads/data/schema.h"
#include "vornleads/data/sql_value.h"

namespace vornleads {
namespace {

TEST(SqlValue, Conversions) {
  const SqlValue null;
  EXPECT_EQ(0, null.asInteger());
  EXPECT_EQ(0.0, null.asFloat());
  EXPECT_EQ("", null.asString());
  EXPECT_EQ(0.0, null.asDateTime());
  const std::vector<std::pair<SqlValue, std::string>> texto = {
      {SqlValue::integer(-42), "-42"},
      {SqlValue::real(1.5), "1,5"},
      {SqlValue::date(EncodeDate(2024, 3, 5)), "05/03/2024"},
      {SqlValue::dateTime(test::leadDate()), "05/03/2024 14:07:09"},
      {SqlValue::dateTime(EncodeDate(2024, 3, 5)), "05/03/2024"}};
  for (const auto& [value, text] : texto) EXPECT_EQ(text, value.asString());
  // Floats round half to even; text must hold an integer.
  const std::vector<std::pair<SqlValue, int64_t>> inteiro = {{SqlValue::real(2.5), 2},
                                                             {SqlValue::real(3.5), 4},
                                                             {SqlValue::real(-2.6), -3},
                                                             {SqlValue::text(" 12 "), 12},
                                                             {SqlValue::text("-7"), -7}};
  for (const auto& [value, number] : inteiro) EXPECT_EQ(number, value.asInteger());
  EXPECT_EQ("\"12a\" is not a valid integer value",
            test::errorOf([] { SqlValue::text("12a").asInteger(); }));
  EXPECT_THROW(SqlValue::text("").asInteger(), ConversionError);
  EXPECT_THROW(SqlValue::real(1e300).asInteger(), ConversionError);
  EXPECT_EQ(1234.56, SqlValue::text("1.234,56").asFloat());
  EXPECT_EQ(89990.5, SqlValue::text("89990.5").asFloat());
  EXPECT_EQ(3.0, SqlValue::integer(3).asFloat());
  EXPECT_EQ("\"abc\" is not a valid floating point value",
            test::errorOf([] { SqlValue::text("abc").asFloat(); }));
  EXPECT_EQ(test::leadDate(), SqlValue::text("05/03/2024 14:07:09").asDateTime());
  EXPECT_THROW(SqlValue::text("31/02/2024").asDateTime(), ConversionError);
  EXPECT_EQ(EncodeDate(2024, 3, 5), SqlValue::date(EncodeDate(2024, 3, 5) + 0.75).asDateTime());
  // Equal values need the same kind.
  EXPECT_EQ(SqlValue::text("a"), SqlValue::text("a"));
  EXPECT_NE(SqlValue::integer(1), SqlValue::real(1.0));
  EXPECT_NE(SqlValue::date(45000), SqlValue::dateTime(45000));
  EXPECT_NE(SqlValue::text(""), SqlValue());
}

TEST(SqlRowSet, ColumnsAreFoundWhateverTheCase) {
  SqlRowSet rows{{"EMPRESA", "NOME_FANTASIA"}, {{SqlValue::integer(1), SqlValue::text("Vorn")}}};
  EXPECT_EQ(1u, rows.columnIndex("nome_fantasia"));
  EXPECT_EQ(SqlValue::text("Vorn"), rows.value(0, "Nome_Fantasia"));
  EXPECT_EQ("Field 'REVENDA' not found", test::errorOf([&] { rows.columnIndex("REVENDA"); }));
  EXPECT_EQ("Row 1 out of range", test::errorOf([&] { rows.value(1, "EMPRESA"); }));
}

TEST(MontaSQLInsert, StatementsInTheThreeDialects) {
  const std::vector<std::pair<std::string, std::string>> casos = {
      {"INTERBASE", "CAST('2024-03-05 14:07:09' AS TIMESTAMP), CAST('2024-03-05' AS DATE)"},
      {"SQLSERVER", "CAST('05-03-2024 14:07:09' AS DATETIME), CAST('05-03-2024' AS DATETIME)"},
      {"ORACLE",
       "TO_DATE('05/03/2024 14:07:09','dd/mm/yyyy HH24:MI:SS'), "
       "TO_DATE('05/03/2024','dd/mm/yyyy')"}};
  for (const auto& [banco, datas] : casos) {
    TInsert insert("CAC_INTERESSE", banco);
    insert.AddCampo("INTERESSE", int32_t{7});
    insert.AddCampo("CONTATO", int64_t{9876543210});
    insert.AddCampo("MODELO", std::string("x'y"));
    insert.AddCampo("PRETENDIDO_NU", "N");
    insert.AddCampo("PRECO", 1.5);
    insert.AddCampo("QTD", 3.0);
    insert.AddCampoDataHora("DTA", EncodeDateTime({2024, 3, 5, 14, 7, 9, 500}));
    insert.AddCampoDataHora("DIA", EncodeDate(2024, 3, 5));
    insert.AddCampoNulo("TIPO_MOEDA");
    EXPECT_EQ(
        "INSERT INTO CAC_INTERESSE (INTERESSE, CONTATO, MODELO, PRETENDIDO_NU, PRECO, QTD, DTA, "
        "DIA, TIPO_MOEDA) VALUES (7, 9876543210, 'x''y', 'N', 1.5, 3.0, " +
            datas + ", NULL)",
        MontaSQLInsert(insert));
  }
  TInsert floats("T", "INTERBASE");  // never an exponent
  for (const double value : {1e20, 0.000001, -89990.99, 0.1 + 0.2}) floats.AddCampo("A", value);
  EXPECT_EQ(
      "INSERT INTO T (A, A, A, A) VALUES (100000000000000000000.0, 0.000001, -89990.99, "
      "0.30000000000000004)",
      MontaSQLInsert(floats));
  EXPECT_THROW(MontaSQLInsert(TInsert("T", "INTERBASE")), VornError);
  TInsert infinite("T", "INTERBASE");
  infinite.AddCampo("A", std::numeric_limits<double>::infinity());
  EXPECT_THROW(MontaSQLInsert(infinite), VornError);
}

TEST(FormataString, PadsDigitsWithZerosToTheMaskNeverCuts) {
  const std::vector<std::pair<std::string, std::string>> casos = {
      {"1234", "01234"}, {"", "00000"}, {"12345", "12345"}, {"1234567", "1234567"}};
  for (const auto& [in, out] : casos) EXPECT_EQ(out, FormataString(in, "00000")) << in;
}

TEST(ConnectionUri, TargetsOfEachKind) {
  struct Caso {
    const char *uri, *driver, *backend, *connect, *description, *password;
  };
  const Caso casos[] = {
      {"/var/dms/dms.fdb", "Firebird", "firebird",
       "service=\"/var/dms/dms.fdb\" user=SYSDBA charset=UTF8", "/var/dms/dms.fdb", ""},
      {"firebird:/tmp/com espaço.fdb", "Firebird", "firebird",
       "service=\"/tmp/com espaço.fdb\" user=SYSDBA charset=UTF8", "/tmp/com espaço.fdb", ""},
      {"firebird://SYSDBA:p%40ss%3Aw0rd@dbhost:3051//var/db/dms.fdb", "Firebird", "firebird",
       "service=\"dbhost/3051:/var/db/dms.fdb\" user=\"SYSDBA\" password=\"p@ss:w0rd\" "
       "charset=UTF8",
       "firebird://SYSDBA@dbhost:3051//var/db/dms.fdb", "p@ss:w0rd"},
      {"firebird://u:p@dbhost/employee", "Firebird", "firebird",
       "service=\"dbhost:employee\" user=\"u\" password=\"p\" charset=UTF8",
       "firebird://u@dbhost/employee", "p"},
      {"odbc:DRIVER={FreeTDS};SERVER=sql1;UID=vorn;PWD=s3cr3t;", "MSSQL", "odbc",
       "DRIVER={FreeTDS};SERVER=sql1;UID=vorn;PWD=s3cr3t;",
       "odbc:DRIVER={FreeTDS};SERVER=sql1;UID=vorn;PWD=***;", "s3cr3t"},
      {"odbc:PWD=a1;DSN=x; Password=b2;XPWD=c3", "MSSQL", "odbc",
       "PWD=a1;DSN=x; Password=b2;XPWD=c3", "odbc:PWD=***;DSN=x; Password=***;XPWD=c3", "b2"},
      {"oracle://vorn:tiger@dmsprod", "ORACLE", "oracle",
       "service=dmsprod user=vorn password=tiger", "oracle://vorn@dmsprod", "tiger"}};
  for (const Caso& c : casos) {
    const ConnectionTarget target = parseConnectionUri(c.uri);
    EXPECT_EQ(c.driver, target.driverName) << c.uri;
    EXPECT_EQ(c.backend, target.backend) << c.uri;
    EXPECT_EQ(c.connect, target.connectString) << c.uri;
    EXPECT_EQ(c.description, target.description) << c.uri;
    EXPECT_EQ(c.password, target.password) << c.uri;
  }
  EXPECT_EQ("user=a password=*** again ***", scrubPassword("user=a password=xy again xy", "xy"));
  EXPECT_EQ("nothing to hide", scrubPassword("nothing to hide", ""));
}

TEST(ConnectionUri, RefusalsNeverShowThePassword) {
  const std::vector<std::pair<std::string, std::string>> casos = {
      {"firebird://u:segredo@host",
       "Malformed Firebird server URI \"firebird://u@host\": expected "
       "firebird://USER:PASSWORD@HOST[:PORT]/PATH"},
      {"oracle://", "Malformed Oracle URI \"oracle://\": expected oracle://USER:PASSWORD@SERVICE"},
      {"mysql://root:segredo@host/db",
       "Unknown kind of database URI \"mysql://...\": use a file path, firebird:, firebird://, "
       "odbc: or oracle://"},
      {"firebird:", "No database path in \"firebird:\""},
      {"a\"b.fdb", "The path of a Firebird database cannot contain a double quote: a\"b.fdb"}};
  for (const auto& [uri, message] : casos) {
    EXPECT_EQ(message, test::errorOf([&] { parseConnectionUri(uri); })) << uri;
  }
  EXPECT_EQ("Cannot open oracle://vorn@dmsprod: the Oracle backend is not available in this build",
            test::errorOf([] { OpenConnection("oracle://vorn:tiger@dmsprod"); }));
  // Port 1 on the loopback refuses at once; no ODBC driver is installed on the build machine.
  const std::vector<std::pair<std::string, std::string>> falhas = {
      {"firebird://SYSDBA:NaoMostre123@127.0.0.1:1/dms",
       "Cannot open firebird://SYSDBA@127.0.0.1:1/dms: "},
      {"odbc:DRIVER={Nenhum};SERVER=x;UID=u;PWD=Oculto99",
       "Cannot open odbc:DRIVER={Nenhum};SERVER=x;UID=u;PWD=***"}};
  for (const auto& [uri, start] : falhas) {
    try {
      OpenConnection(uri);
      ADD_FAILURE() << "opened " << uri;
    } catch (const DatabaseError& error) {
      const std::string message = error.what();
      EXPECT_EQ(0u, message.find(start)) << message;
      EXPECT_EQ(std::string::npos, message.find("NaoMostre123")) << message;
      EXPECT_EQ(std::string::npos, message.find("Oculto99")) << message;
    }
  }
}

TEST(SplitSqlScript, SplitsAtSemicolonsOutsideTextAndComments) {
  EXPECT_EQ(
      (test::Statements{"CREATE TABLE A (X INTEGER)",
                        "INSERT INTO A VALUES ('a;b'' -- not a comment; ')",
                        "INSERT INTO A VALUES (2 / 1)", "X 'open; quote"}),
      splitSqlScript("-- heading; with a semicolon\n"
                     "CREATE TABLE A (X INTEGER);\n"
                     "/* block; comment */ INSERT INTO A VALUES ('a;b'' -- not a comment; ');\n"
                     "INSERT INTO A VALUES (2 / 1) -- trailing\n;\n  ;\n-- end\n"
                     "X 'open; quote"));
}

}  // namespace
}  // namespace vornleads
