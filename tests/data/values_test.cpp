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
  for (const auto& [value, text] : inteiro) {
    EXPECT_EQ(text, test::outcome([&] { return value.asInteger(); }));
  }
  EXPECT_EQ(1234.56, SqlValue::text("1.234,56").asFloat());
  EXPECT_EQ(3.0, SqlValue::integer(3).asFloat());
  EXPECT_EQ("\"abc\" is not a valid floating point value",
            test::outcome([] { SqlValue::text("abc").asFloat(); }));
  EXPECT_EQ(test::leadDate(), SqlValue::text("05/03/2024 14:07:09").asDateTime());
  EXPECT_THROW(SqlValue::text("31/02/2024").asDateTime(), ConversionError);
  EXPECT_EQ(EncodeDate(2024, 3, 5), SqlValue::date(EncodeDate(2024, 3, 5) + 0.75).asDateTime());
  // Equal values need the same kind.
  EXPECT_EQ(SqlValue::text("a"), SqlValue::text("a"));
  EXPECT_NE(SqlValue::integer(1), SqlValue::real(1.0));
  EXPECT_NE(SqlValue::date(45000), SqlValue::dateTime(45000));
  EXPECT_NE(SqlValue::text(""), SqlValue());
  SqlRowSet rows{{"EMPRESA", "NOME_FANTASIA"}, {{SqlValue::integer(1), SqlValue::text("Vorn")}}};
  EXPECT_EQ(SqlValue::text("Vorn"), rows.value(0, "Nome_Fantasia"));
  EXPECT_EQ("Field 'REVENDA' not found", test::outcome([&] { rows.columnIndex("REVENDA"); }));
  EXPECT_EQ("Row 1 out of range", test::outcome([&] { rows.value(1, "EMPRESA"); }));
}

TEST(MontaSQLInsert, EveryKindOfValueWithoutExponents) {
  TInsert insert("CAC_INTERESSE", "SQLSERVER");
  insert.AddCampo("INTERESSE", int32_t{7});
  insert.AddCampo("CONTATO", int64_t{9876543210});
  insert.AddCampo("MODELO", std::string("x'y"));
  insert.AddCampo("PRETENDIDO_NU", "N");
  for (const double value : {3.0, 1e20, 0.000001, -89990.99, 0.1 + 0.2})
    insert.AddCampo("A", value);
  insert.AddCampoDataHora("DTA", EncodeDateTime({2024, 3, 5, 14, 7, 9, 500}));
  insert.AddCampoDataHora("DIA", EncodeDate(2024, 3, 5));
  insert.AddCampoNulo("TIPO_MOEDA");
  EXPECT_EQ(
      "INSERT INTO CAC_INTERESSE (INTERESSE, CONTATO, MODELO, PRETENDIDO_NU, A, A, A, A, A, "
      "DTA, DIA, TIPO_MOEDA) VALUES (7, 9876543210, 'x''y', 'N', 3.0, "
      "100000000000000000000.0, 0.000001, -89990.99, 0.30000000000000004, "
      "CAST('05-03-2024 14:07:09' AS DATETIME), CAST('05-03-2024' AS DATETIME), NULL)",
      MontaSQLInsert(insert));
  TInsert oracle("T", "ORACLE");
  oracle.AddCampoDataHora("DIA", EncodeDate(2024, 3, 5));
  EXPECT_EQ("INSERT INTO T (DIA) VALUES (TO_DATE('05/03/2024','dd/mm/yyyy'))",
            MontaSQLInsert(oracle));
  EXPECT_THROW(MontaSQLInsert(TInsert("T", "INTERBASE")), VornError);
  oracle.AddCampo("A", std::numeric_limits<double>::infinity());
  EXPECT_THROW(MontaSQLInsert(oracle), VornError);
  for (const auto& [in, out] :
       {std::pair{"1234", "01234"}, {"", "00000"}, {"1234567", "1234567"}}) {
    EXPECT_EQ(out, FormataString(in, "00000")) << in;  // pads digits, never cuts
  }
}

TEST(ConnectionUri, TargetsOfEachKind) {
  // clang-format off
  const std::vector<std::pair<std::string, std::string>> casos = {
      // uri; driver|backend|connect string|description|password
      {"/var/dms/dms.fdb", "Firebird|firebird|service=\"/var/dms/dms.fdb\" user=SYSDBA "
       "charset=UTF8|/var/dms/dms.fdb|"},
      {"firebird:/tmp/com espaço.fdb", "Firebird|firebird|service=\"/tmp/com espaço.fdb\" "
       "user=SYSDBA charset=UTF8|/tmp/com espaço.fdb|"},
      {"firebird://SYSDBA:p%40ss%3Aw0rd@dbhost:3051//var/db/dms.fdb", "Firebird|firebird|"
       "service=\"dbhost/3051:/var/db/dms.fdb\" user=\"SYSDBA\" password=\"p@ss:w0rd\" "
       "charset=UTF8|firebird://SYSDBA@dbhost:3051//var/db/dms.fdb|p@ss:w0rd"},
      {"firebird://u:p@dbhost/employee", "Firebird|firebird|service=\"dbhost:employee\" "
       "user=\"u\" password=\"p\" charset=UTF8|firebird://u@dbhost/employee|p"},
      {"odbc:DRIVER={FreeTDS};UID=vorn;PWD=s3cr3t;", "MSSQL|odbc|DRIVER={FreeTDS};UID=vorn;"
       "PWD=s3cr3t;|odbc:DRIVER={FreeTDS};UID=vorn;PWD=***;|s3cr3t"},
      {"odbc:PWD=a1;DSN=x; Password=b2;XPWD=c3", "MSSQL|odbc|PWD=a1;DSN=x; Password=b2;XPWD=c3|"
       "odbc:PWD=***;DSN=x; Password=***;XPWD=c3|b2"},
      {"oracle://vorn:tiger@dmsprod", "ORACLE|oracle|service=dmsprod user=vorn password=tiger|"
       "oracle://vorn@dmsprod|tiger"}};
  // clang-format on
  for (const auto& [uri, expected] : casos) {
    const ConnectionTarget t = parseConnectionUri(uri);
    EXPECT_EQ(expected, t.driverName + "|" + t.backend + "|" + t.connectString + "|" +
                            t.description + "|" + t.password);
  }
  EXPECT_EQ("user=a password=*** again ***", scrubPassword("user=a password=xy again xy", "xy"));
  EXPECT_EQ("nothing to hide", scrubPassword("nothing to hide", ""));
}

TEST(ConnectionUri, RefusalsNeverShowThePassword) {
  // Port 1 on the loopback refuses at once; no ODBC driver is installed on the build machine.
  const std::vector<std::pair<std::string, std::string>> casos = {
      {"firebird://u:segredo@host",
       "Malformed Firebird server URI \"firebird://u@host\": expected "
       "firebird://USER:PASSWORD@HOST[:PORT]/PATH"},
      {"oracle://", "Malformed Oracle URI \"oracle://\": expected oracle://USER:PASSWORD@SERVICE"},
      {"mysql://root:segredo@host/db",
       "Unknown kind of database URI \"mysql://...\": use a file path, firebird:, firebird://, "
       "odbc: or oracle://"},
      {"firebird:", "No database path in \"firebird:\""},
      {"a\"b.fdb", "The path of a Firebird database cannot contain a double quote: a\"b.fdb"},
      {"oracle://vorn:segredo@dmsprod",
       "Cannot open oracle://vorn@dmsprod: the Oracle backend is not available in this build"},
      {"firebird://SYSDBA:segredo@127.0.0.1:1/dms",
       "Cannot open firebird://SYSDBA@127.0.0.1:1/dms: "},
      {"odbc:DRIVER={Nenhum};UID=u;PWD=segredo", "Cannot open odbc:DRIVER={Nenhum};UID=u;PWD=***"}};
  for (const auto& [uri, message] : casos) {
    const std::string error = test::outcome([&] { OpenConnection(uri); });
    EXPECT_EQ(0u, error.find(message)) << error;
    EXPECT_EQ(std::string::npos, error.find("segredo")) << error;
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
