// Database URIs: which backend, which driver name, and that no password ever shows.
#include "data/connection_uri.h"

#include <gtest/gtest.h>

#include <string>

#include "vornleads/data/sql_connection.h"
#include "vornleads/error.h"

namespace vornleads {
namespace {

TEST(ConnectionUri, EmbeddedFirebirdFromAPathOrTheFirebirdPrefix) {
  for (const std::string uri : {"/var/dms/dms.fdb", "firebird:/var/dms/dms.fdb"}) {
    const ConnectionTarget target = parseConnectionUri(uri);
    EXPECT_EQ("Firebird", target.driverName);
    EXPECT_EQ("firebird", target.backend);
    EXPECT_EQ("service=\"/var/dms/dms.fdb\" user=SYSDBA charset=UTF8", target.connectString);
    EXPECT_EQ("/var/dms/dms.fdb", target.description);
  }
  EXPECT_EQ("service=\"./dms.fdb\" user=SYSDBA charset=UTF8",
            parseConnectionUri("./dms.fdb").connectString);
  EXPECT_EQ("service=\"/tmp/com espaço.fdb\" user=SYSDBA charset=UTF8",
            parseConnectionUri("firebird:/tmp/com espaço.fdb").connectString);
}

TEST(ConnectionUri, FirebirdServerWithPortAndEncodedPassword) {
  const ConnectionTarget target =
      parseConnectionUri("firebird://SYSDBA:p%40ss%3Aw0rd@dbhost:3051//var/db/dms.fdb");
  EXPECT_EQ("Firebird", target.driverName);
  EXPECT_EQ(
      "service=\"dbhost/3051:/var/db/dms.fdb\" user=\"SYSDBA\" password=\"p@ss:w0rd\" charset=UTF8",
      target.connectString);
  EXPECT_EQ("firebird://SYSDBA@dbhost:3051//var/db/dms.fdb", target.description);
  EXPECT_EQ("p@ss:w0rd", target.password);

  EXPECT_EQ("service=\"dbhost:employee\" user=\"u\" password=\"p\" charset=UTF8",
            parseConnectionUri("firebird://u:p@dbhost/employee").connectString);
}

TEST(ConnectionUri, OdbcIsSqlServerAndHidesThePassword) {
  const ConnectionTarget target =
      parseConnectionUri("odbc:DRIVER={FreeTDS};SERVER=sql1;DATABASE=DMS;UID=vorn;PWD=s3cr3t;");
  EXPECT_EQ("MSSQL", target.driverName);
  EXPECT_EQ("odbc", target.backend);
  EXPECT_EQ("DRIVER={FreeTDS};SERVER=sql1;DATABASE=DMS;UID=vorn;PWD=s3cr3t;", target.connectString);
  EXPECT_EQ("odbc:DRIVER={FreeTDS};SERVER=sql1;DATABASE=DMS;UID=vorn;PWD=***;", target.description);
  EXPECT_EQ("s3cr3t", target.password);
}

TEST(ConnectionUri, OracleIsParsedButRefusedClearlyWhenOpened) {
  const ConnectionTarget target = parseConnectionUri("oracle://vorn:tiger@dmsprod");
  EXPECT_EQ("ORACLE", target.driverName);
  EXPECT_EQ("oracle://vorn@dmsprod", target.description);
  try {
    OpenConnection("oracle://vorn:tiger@dmsprod");
    FAIL() << "an Oracle connection was opened";
  } catch (const DatabaseError& error) {
    EXPECT_STREQ(
        "Cannot open oracle://vorn@dmsprod: the Oracle backend is not available in this build",
        error.what());
  }
}

TEST(ConnectionUri, MalformedUrisAreRefusedWithoutThePassword) {
  const auto messageOf = [](const std::string& uri) {
    try {
      parseConnectionUri(uri);
    } catch (const DatabaseError& error) {
      return std::string(error.what());
    }
    return std::string("accepted");
  };
  EXPECT_EQ(
      "Malformed Firebird server URI \"firebird://u@host\": expected "
      "firebird://USER:PASSWORD@HOST[:PORT]/PATH",
      messageOf("firebird://u:segredo@host"));
  EXPECT_EQ("Malformed Oracle URI \"oracle://\": expected oracle://USER:PASSWORD@SERVICE",
            messageOf("oracle://"));
  EXPECT_EQ(
      "Unknown kind of database URI \"mysql://...\": use a file path, firebird:, firebird://, "
      "odbc: or oracle://",
      messageOf("mysql://root:segredo@host/db"));
  EXPECT_EQ("No database path in \"firebird:\"", messageOf("firebird:"));
  EXPECT_EQ("The path of a Firebird database cannot contain a double quote: a\"b.fdb",
            messageOf("a\"b.fdb"));
}

TEST(ConnectionUri, AFailedServerConnectionNeverShowsThePassword) {
  // Port 1 on the loopback refuses at once.
  try {
    OpenConnection("firebird://SYSDBA:NaoMostre123@127.0.0.1:1/dms");
    FAIL() << "connected to port 1";
  } catch (const DatabaseError& error) {
    const std::string message = error.what();
    EXPECT_EQ(std::string::npos, message.find("NaoMostre123")) << message;
    EXPECT_EQ(0u, message.find("Cannot open firebird://SYSDBA@127.0.0.1:1/dms: ")) << message;
  }
}

TEST(ConnectionUri, ScrubPasswordReplacesEveryOccurrence) {
  EXPECT_EQ("user=a password=*** again ***", scrubPassword("user=a password=xy again xy", "xy"));
  EXPECT_EQ("nothing to hide", scrubPassword("nothing to hide", ""));
}

TEST(ConnectionUri, OdbcWithoutADriverFailsAsADatabaseError) {
  // No ODBC driver is installed on the build machine; whatever the driver manager says, the
  // failure is a DatabaseError and keeps the password out.
  try {
    OpenConnection("odbc:DRIVER={Nenhum};SERVER=x;UID=u;PWD=Oculto99");
    FAIL() << "an ODBC connection was opened";
  } catch (const DatabaseError& error) {
    const std::string message = error.what();
    EXPECT_EQ(std::string::npos, message.find("Oculto99")) << message;
    EXPECT_EQ(0u, message.find("Cannot open odbc:DRIVER={Nenhum};SERVER=x;UID=u;PWD=***"))
        << message;
  }
}

}  // namespace
}  // namespace vornleads
