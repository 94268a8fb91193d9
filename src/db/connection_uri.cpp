#include "db/connection_uri.h"

#include <cctype>

#include "vornleads/db/password_mask.h"
#include "vornleads/error.h"

namespace vornleads {
namespace {

bool startsWith(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

std::string percentDecoded(const std::string& text) {
  std::string result;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() &&
        std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
        std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
      result += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      result += text[i];
    }
  }
  return result;
}

// SOCI's Firebird connect string takes values in double quotes and has no escape for them.
std::string quotedValue(const std::string& value, const std::string& what, const std::string& uri) {
  if (value.find('"') != std::string::npos) {
    throw DatabaseError(
        "The " + what + " of a Firebird database cannot contain a double quote: " + uri, "");
  }
  return "\"" + value + "\"";
}

struct Credentials {
  std::string user;
  std::string password;
  std::string rest;  // what follows the "@"
  bool present = false;
};

Credentials splitCredentials(const std::string& authorityAndPath) {
  Credentials credentials;
  const size_t at = authorityAndPath.rfind('@', authorityAndPath.find('/'));
  if (at == std::string::npos) {
    credentials.rest = authorityAndPath;
    return credentials;
  }
  credentials.present = true;
  const std::string userInfo = authorityAndPath.substr(0, at);
  credentials.rest = authorityAndPath.substr(at + 1);
  const size_t colon = userInfo.find(':');
  credentials.user = percentDecoded(userInfo.substr(0, colon));
  if (colon != std::string::npos) credentials.password = percentDecoded(userInfo.substr(colon + 1));
  return credentials;
}

ConnectionTarget firebirdEmbedded(const std::string& path, const std::string& uri) {
  if (path.empty()) throw DatabaseError("No database path in \"" + uri + "\"", "");
  ConnectionTarget target;
  target.driverName = "Firebird";
  target.backend = "firebird";
  target.connectString = "service=" + quotedValue(path, "path", uri) + " user=SYSDBA charset=UTF8";
  target.description = path;
  target.embeddedFile = path;
  return target;
}

ConnectionTarget firebirdServer(const std::string& uri) {
  const Credentials credentials = splitCredentials(uri.substr(std::string("firebird://").size()));
  const std::string description = maskPassword(uri);
  const size_t slash = credentials.rest.find('/');
  if (slash == std::string::npos || slash == 0 || slash + 1 == credentials.rest.size()) {
    throw DatabaseError("Malformed Firebird server URI \"" + description +
                            "\": expected firebird://USER:PASSWORD@HOST[:PORT]/PATH",
                        "");
  }
  std::string host = credentials.rest.substr(0, slash);
  const std::string path = credentials.rest.substr(slash + 1);
  // Firebird writes the port after a slash: HOST/PORT:PATH.
  const size_t colon = host.find(':');
  if (colon != std::string::npos) host = host.substr(0, colon) + "/" + host.substr(colon + 1);

  ConnectionTarget target;
  target.driverName = "Firebird";
  target.backend = "firebird";
  target.connectString = "service=" + quotedValue(host + ":" + path, "path", description);
  if (credentials.present) {
    target.connectString += " user=" + quotedValue(credentials.user, "user", description);
    target.connectString +=
        " password=" + quotedValue(credentials.password, "password", description);
  }
  target.connectString += " charset=UTF8";
  target.description = description;
  target.password = credentials.password;
  target.server = host + ":" + path;
  target.user = credentials.user;
  return target;
}

ConnectionTarget odbc(const std::string& uri) {
  ConnectionTarget target;
  target.driverName = "MSSQL";
  target.backend = "odbc";
  target.connectString = uri.substr(std::string("odbc:").size());
  if (target.connectString.empty())
    throw DatabaseError("No ODBC connection string in \"odbc:\"", "");
  // The last PWD= or Password= is the one the driver takes.
  const std::vector<TextSpan> passwords = passwordSpans(target.connectString);
  if (!passwords.empty()) {
    target.password = target.connectString.substr(passwords.back().begin, passwords.back().size);
  }
  const std::string description = maskPassword(target.connectString);
  target.description = "odbc:" + description;
  return target;
}

ConnectionTarget oracle(const std::string& uri) {
  const Credentials credentials = splitCredentials(uri.substr(std::string("oracle://").size()));
  const std::string description = maskPassword(uri);
  if (!credentials.present || credentials.rest.empty()) {
    throw DatabaseError(
        "Malformed Oracle URI \"" + description + "\": expected oracle://USER:PASSWORD@SERVICE",
        "");
  }
  ConnectionTarget target;
  target.driverName = "ORACLE";
  target.backend = "oracle";
  target.connectString = "service=" + credentials.rest + " user=" + credentials.user +
                         " password=" + credentials.password;
  target.description = description;
  target.password = credentials.password;
  return target;
}

}  // namespace

ConnectionTarget parseConnectionUri(const std::string& uri) {
  if (startsWith(uri, "firebird://")) return firebirdServer(uri);
  if (startsWith(uri, "firebird:")) return firebirdEmbedded(uri.substr(9), uri);
  if (startsWith(uri, "odbc:")) return odbc(uri);
  if (startsWith(uri, "oracle://")) return oracle(uri);
  if (uri.find("://") != std::string::npos) {
    throw DatabaseError("Unknown kind of database URI \"" + uri.substr(0, uri.find("://") + 3) +
                            "...\": use a file path, firebird:, firebird://, odbc: or oracle://",
                        "");
  }
  return firebirdEmbedded(uri, uri);
}

std::string scrubPassword(std::string message, const std::string& password) {
  if (password.empty()) return message;
  size_t position = 0;
  while ((position = message.find(password, position)) != std::string::npos) {
    message.replace(position, password.size(), "***");
    position += 3;
  }
  return message;
}

}  // namespace vornleads
