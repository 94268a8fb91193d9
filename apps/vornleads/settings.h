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
//   status-port = 9100
//   status-bind = 127.0.0.1
//   retry-delay = 30000
//   log-keep-days = 90
//
// A value may stand in double or single quotes, which are removed; a UTF-8 byte-order mark at
// the start of the file is skipped. An unknown section or key, a line that is not
// "key = value", a value that does not parse, or a key given twice is a usage error
// (CLI::ValidationError, exit status 2) naming the file, the line(s) and the key; a file that
// cannot be read, or is no regular file, is an error with the system's reason (exit status 1).
//
// Settings the library edition reads from the environment (endpoint, home, codepage,
// receive-timeout-ms, ca-file) are put into this process's environment when they come from
// the file, so the library and the programs it starts see the same values.
#pragma once

#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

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
  void resolve(const std::map<std::string, std::string>& options, const std::string& configFile);

  const SettingValue& at(const std::string& key) const { return values_.at(key); }
  const std::string& value(const std::string& key) const { return at(key).value; }
  bool fromDefault(const std::string& key) const { return at(key).source == "default"; }

  // "key = value  (source)" lines in a fixed order, passwords masked (maskPassword).
  std::vector<std::string> describe() const;
  // The same as one object: {"db": {"value": ..., "source": ..., "variable": "VORNLEADS_DB"}, ...}.
  nlohmann::ordered_json json() const;

 private:
  std::map<std::string, SettingValue> values_;
};


}  // namespace vornleads::cli
