// The DMS database connection every data-layer routine and worker takes.
//
// Implementations: the SOCI-backed connection of OpenConnection (Firebird embedded or
// server, SQL Server through ODBC, Oracle where SOCI's backend is installed), and, in tests,
// recording fakes for the databases this machine cannot run. Backend exceptions never leave
// an implementation: every failure is a DatabaseError carrying the database's message and
// the statement.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "vornleads/db/sql_value.h"

namespace vornleads {

class SqlConnection {
 public:
  virtual ~SqlConnection() = default;

  // The driver name that BuscaBanco maps: "Firebird", "MSSQL", "ORACLE" (or what a fake says).
  virtual std::string driverName() const = 0;

  // Runs a statement that returns rows and reads them all.
  virtual SqlRowSet query(const std::string& sql) = 0;
  // Runs a statement without rows; returns the number of rows affected (-1 when unknown).
  virtual int64_t execute(const std::string& sql) = 0;

  // One transaction at a time. Outside a transaction every statement takes effect at once.
  // commit and rollback without a transaction raise VornError.
  virtual void beginTransaction() = 0;
  virtual void commit() = 0;
  virtual void rollback() = 0;
  virtual bool inTransaction() const = 0;

  // Primary-key columns of a table, upper case, in key order (empty when it has none).
  virtual std::vector<std::string> primaryKey(const std::string& table) = 0;

  // A connection of its own to the same database, for work that must begin and commit alone,
  // whatever transaction this connection has open (record counters drawn while a lead is
  // being written). Opened on first use, then kept and owned by this connection, so it lives
  // no longer than this one. It sees what other transactions committed, never this
  // connection's open transaction. DatabaseError when it cannot be opened.
  //
  // Beware of rows this connection's open transaction has already updated: the other
  // transaction waits for that one to end before it can update them too. On Firebird this is
  // a second transaction on the same attachment (not a second attachment: see
  // data/firebird_sibling.h), whose lock waits end after a few seconds with a DatabaseError.
  virtual SqlConnection& autonomous() = 0;
};

// Bounds on the waits of a connection (whole seconds, at least 1).
struct ConnectionOptions {
  // How long a statement of any transaction of the connection (its own, autonomous()'s) waits
  // for a row another transaction holds before it fails with a DatabaseError that says it
  // waited for a lock.
  int lockTimeoutSeconds = 60;
  // How long opening the connection may take before it fails with a DatabaseError that says
  // the database did not answer.
  int connectTimeoutSeconds = 30;
};

// Opens a connection from a URI:
//   PATH or firebird:PATH                             Firebird embedded (no server)
//   firebird://USER:PASSWORD@HOST[:PORT]/PATH          Firebird server
//   odbc:CONNECTION-STRING                            SQL Server through ODBC
//   oracle://USER:PASSWORD@SERVICE                    Oracle, where SOCI's backend is installed
// Raises DatabaseError when the database cannot be opened (the message never holds the
// password); an oracle:// URI raises DatabaseError "... the Oracle backend is not available in
// this build".
//
// Firebird: values travel as UTF8. Transactions use snapshot isolation and wait on locks:
// when two connections update the same row, the second waits for the first to end and, if
// the first commits, fails with a DatabaseError whose message holds "update conflicts with
// concurrent update" (a caller that can, retries); if the first is still open after
// options.lockTimeoutSeconds, with one that starts "Waited N s for a row locked by another
// transaction on table T: ". A server that stops answering fails the call in hand after
// lock + connect time-out seconds with "The database did not answer in N s: ...", and the
// connection with it; no error of a lost connection, not even while closing, ends the program. A connection destroyed with a transaction
// open rolls it back. execute() answers -1 for statements without a row count (DDL).
std::unique_ptr<SqlConnection> OpenConnection(const std::string& uri,
                                              const ConnectionOptions& options = {});

// A transaction scope: begins on construction, rolls back on destruction unless committed.
class Transaction {
 public:
  explicit Transaction(SqlConnection& connection);
  ~Transaction();
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;

  void commit();
  void rollback();

 private:
  SqlConnection& connection_;
  bool open_ = true;
};

}  // namespace vornleads
