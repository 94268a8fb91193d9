// How a database URI becomes a SOCI backend and connect string (see OpenConnection).
#pragma once

#include <string>

namespace vornleads {

struct ConnectionTarget {
  std::string driverName;     // "Firebird", "MSSQL" or "ORACLE": what BuscaBanco maps
  std::string backend;        // SOCI backend: "firebird", "odbc" or "oracle"
  std::string connectString;  // SOCI connect string; holds the password, never shown
  std::string description;    // the database for messages, its password masked (maskPassword)
  std::string password;       // kept only to scrub it from messages that echo it
  std::string embeddedFile;   // the file of an embedded Firebird database, else ""
  // Firebird server only (empty otherwise): the database as the client library names it,
  // HOST[/PORT]:PATH, and the user, for an attachment made without SOCI.
  std::string server;
  std::string user;
};

// Parses:
//   PATH, firebird:PATH                           embedded Firebird file
//   firebird://USER:PASSWORD@HOST[:PORT]/PATH     Firebird server; PATH is everything after
//                                                 the "/" that ends the host ("employee" is
//                                                 an alias, "/var/db/dms.fdb" is written
//                                                 firebird://u:p@host//var/db/dms.fdb)
//   odbc:CONNECTION-STRING                        SQL Server through ODBC
//   oracle://USER:PASSWORD@SERVICE                Oracle
// USER and PASSWORD may be percent-encoded. Raises DatabaseError for a malformed URI.
ConnectionTarget parseConnectionUri(const std::string& uri);

// message with every occurrence of the password replaced by "***".
std::string scrubPassword(std::string message, const std::string& password);

}  // namespace vornleads
