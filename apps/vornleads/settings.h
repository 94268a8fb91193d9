// The effective settings of the vornleads command line and where each came from.
//
// Precedence, highest first: the command-line option, the environment variable, the
// configuration file, the built-in default. The configuration file is /etc/vornleads/
// vornleads.conf when present (a missing default file leaves the defaults in force), or the
// file named by --config, which must exist. It is INI text with one section, [vornleads]:
//
//   [vornleads]
//   ; comments start with ; or #
//   db = firebird://vornleads:secret@127.0.0.1/dms
//   endpoint = https://leads.example/VornLeadsVW/VornISAPILeadsVW.dll/soap/VornLeadsVW
//   home = /var/lib/vornleads
//   intake-every = 300
//   resend-every = 900
//   codepage = UTF-8
//   receive-timeout-ms = 180000
//   ca-file = /etc/ssl/certs/dealer-ca.pem
//   max-reply-bytes = 67108864
//   status-port = 9100
//   status-bind = 127.0.0.1
//   retry-delay = 30000
//   log-keep-days = 90
//   lock-timeout = 60
//   connect-timeout = 30
//
// A value may stand in double or single quotes, which are removed; a UTF-8 byte-order mark at
// the start of the file is skipped. An unknown section or key, a line that is not
// "key = value", a value that does not parse, or a key given twice is a usage error
// (CLI::ValidationError, exit status 2) naming the file, the line(s) and the key; a file that
// cannot be read, or is no regular file, is an error with the system's reason (exit status 1).
//
// Settings the library edition reads from the environment (endpoint, home, codepage,
// receive-timeout-ms, ca-file, max-reply-bytes) are put into this process's environment when
// they come from the file, so the library and the programs it starts see the same values.
//
// lock-timeout and connect-timeout (whole seconds, at least 1) bound every connection the
// programs open: how long a statement waits for a row another transaction holds, and how long
// opening the database may take.
#pragma once

#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "vornleads/db/sql_connection.h"

namespace vornleads::cli {

struct SettingValue {
  std::string value;
  std::string source;  // "option --db", "environment VORNLEADS_DB", "file F:3", "default"
};

class Settings {
 public:
  static constexpr const char* kDefaultFile = "/etc/vornleads/vornleads.conf";

  // Resolves every setting. options: the command-line values given (key -> value);
  // configFile: the --config value, empty for the default file.
  // An option or environment value that does not parse is a usage error naming its source.
  void resolve(const std::map<std::string, std::string>& options, const std::string& configFile);
  // Resolves again with the options and file of the last resolve(), reading the file anew.
  // Raises as resolve() does; the settings are then partly replaced, so callers that must
  // keep the old ones on failure reload a copy.
  void reload();
  // The configuration file read, empty when there is none (the default file is absent).
  std::string fileInUse() const;

  const SettingValue& at(const std::string& key) const { return values_.at(key); }
  const std::string& value(const std::string& key) const { return at(key).value; }
  bool fromDefault(const std::string& key) const { return at(key).source == "default"; }

  // "key = value  (source)" lines in a fixed order, passwords masked (maskPassword).
  std::vector<std::string> describe() const;
  // The same as one object: {"db": {"value": ..., "source": ..., "variable": "VORNLEADS_DB"}, ...}.
  nlohmann::ordered_json json() const;

  // The connection bounds of lock-timeout and connect-timeout.
  ConnectionOptions connection() const;

 private:
  std::map<std::string, SettingValue> values_;
  std::map<std::string, std::string> options_;
  std::string configFile_;
  std::map<std::string, std::string> exported_;  // variable -> value this object set
};


}  // namespace vornleads::cli
