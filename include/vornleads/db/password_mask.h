// Where the passwords of a connection text lie, and the text with them hidden: the one rule by
// which the connection layer describes a database and the programs show their settings.
//
// Recognised, in any text:
//   scheme://USER:PASSWORD@HOST...   the user information ends at the last "@" before the first
//                                    "/" that follows it, as OpenConnection reads the URI, so a
//                                    password may hold "@"; a password holding "/" is found too
//                                    (up to the last "@" of the text)
//   PWD=VALUE or Password=VALUE      of an ODBC connection string, in any case, at its start or
//                                    after ";", ":" or a blank; VALUE runs to the next ";", or
//                                    is braced ({se;cret}, "}}" standing for "}")
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace vornleads {

struct TextSpan {
  size_t begin = 0;
  size_t size = 0;
};

// The passwords' places, in text order; none when the text holds none.
std::vector<TextSpan> passwordSpans(const std::string& text);

// text with every password replaced by "***".
std::string maskPassword(const std::string& text);

}  // namespace vornleads
