// bin/vornleads's settings and installation: the configuration file and its errors, passwords
// never shown, the manual page that names every command, option and setting, and the
// first-day check.
#include <cctype>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "apps/cli.h"

namespace vornleads::test {
namespace {

using namespace std::chrono_literals;

// The settings of the command line only: no --db, --endpoint or --home, and none of the
// variables of the test's own environment.
class CliConfigTest : public CliTest {
 protected:
  CliRun settings(const std::string& arguments, const std::string& environment = "") {
    environment_ = "env -u VORNLEADS_DB -u VORNLEADS_ENDPOINT -u VORNLEADS_HOME " + environment;
    return bare(arguments);
  }
  std::string file(const std::string& text) {
    writeFile(scratch_ / "vornleads.conf", text);
    return (scratch_ / "vornleads.conf").string();
  }
};

// A file written in Notepad (byte-order mark, CR LF, quoted values) reads as meant; the
// password shows in neither form, whatever it holds.
TEST_F(CliConfigTest, OptionBeatsEnvironmentBeatsFileBeatsDefault) {
  const std::string conf = file(
      "\xEF\xBB\xBF; the dealership's settings\r\n[vornleads]\r\n"
      "db = \"firebird://SYSDBA:s3@cr@t@dms/base\"\r\nhome = '/from/file'\r\n"
      "intake-every = 60\r\ncodepage = CP1252\r\nretry-delay = 5000\r\nlock-timeout = 5\r\n");
  const CliRun run =
      settings("--config " + conf + " --home /from/option --connect-timeout 7 config",
               "VORNLEADS_HOME=/from/env VORNLEADS_INTAKE_EVERY=120 VORNLEADS_LOCK_TIMEOUT=9");
  ASSERT_EQ(run.status, 0) << run.err;
  for (const std::string& line : std::vector<std::string>{
           "db = firebird://SYSDBA:***@dms/base ", "(file " + conf + ":3)", "home = /from/option",
           "(option --home)", "intake-every = 120", "(environment VORNLEADS_INTAKE_EVERY)",
           "codepage = CP1252", "(file " + conf + ":6)", "resend-every = 900", "(default)",
           "retry-delay = 5000", "log-keep-days = 90", "lock-timeout = 9",
           "(environment VORNLEADS_LOCK_TIMEOUT)", "connect-timeout = 7",
           "(option --connect-timeout)"}) {
    EXPECT_NE(run.out.find(line), std::string::npos) << line << "\n" << run.out;
  }
  const CliRun json = settings("--config " + conf + " config --json",
                               "VORNLEADS_DB='odbc:DSN=dms;Password=s3cr;t'");
  ASSERT_EQ(json.status, 0) << json.err;
  EXPECT_EQ(Json::parse(json.out)["db"], Json({{"value", "odbc:DSN=dms;Password=***;t"},
                                               {"source", "environment VORNLEADS_DB"},
                                               {"variable", "VORNLEADS_DB"}}));
  EXPECT_EQ(Json::parse(json.out)["home"]["value"], "/from/file");
  for (const std::string& out : {run.out, json.out}) {
    EXPECT_EQ(out.find("s3"), std::string::npos) << "the password must not show: " << out;
  }
  EXPECT_EQ(settings("config", "VORNLEADS_RESEND_EVERY=never").status, 2);
}

// Each bad value names its setting and where it came from: the file (and line, both lines of
// a key given twice), the option or the environment variable.
TEST_F(CliConfigTest, BadValuesAreUsageErrorsNamingTheSettingAndItsSource) {
  const std::string seconds = "\" is not a whole number of seconds, 1 or more";
  const struct {
    std::string text, arguments, environment, message;
  } cases[] = {
      {"[vornleads]\nbogus = 1\n", "", "", "{conf}:2: unknown key bogus"},
      {"[vornleads]\n\nresend-every = soon\n", "", "",
       "{conf}:3: key resend-every: \"soon\" is not seconds"},
      {"[vornleads]\njust words\n", "", "", "{conf}:2: expected \"key = value\""},
      {"db = x\n", "", "", "{conf}:1: key db outside the [vornleads] section"},
      {"[vornleads]\ndb = a.fdb\n; again\ndb = b.fdb\n", "", "",
       "{conf}:4: key db given twice, on lines 2 and 4"},
      {"[vornleads]\nlog-keep-days = -1\n", "", "",
       "{conf}:2: key log-keep-days: \"-1\" is not a number of days"},
      {"[vornleads]\nlock-timeout = 0\n", "", "", "{conf}:2: key lock-timeout: \"0" + seconds},
      {"", "--connect-timeout 30s", "", "option --connect-timeout: \"30s" + seconds},
      {"", "", "VORNLEADS_LOCK_TIMEOUT=0", "environment VORNLEADS_LOCK_TIMEOUT: \"0" + seconds},
      {"", "", "VORNLEADS_RETRY_DELAY=soon", "environment VORNLEADS_RETRY_DELAY: \"soon"},
  };
  for (const auto& c : cases) {
    const std::string conf = file(c.text.empty() ? "[vornleads]\n" : c.text);
    std::string message = c.message;
    if (message.rfind("{conf}", 0) == 0) message.replace(0, 6, conf);
    const CliRun run = settings("--config " + conf + " " + c.arguments + " config", c.environment);
    EXPECT_EQ(run.status, 2) << c.text << c.arguments << c.environment;
    EXPECT_NE(run.err.find(message), std::string::npos) << message << "\n" << run.err;
  }
  // Not a file that can be read: an error with the system's reason, never the defaults.
  for (const auto& [path, reason] :
       {std::pair{(scratch_ / "none.conf").string(), "No such file or directory"},
        {scratch_.path().string(), "Is a directory"}}) {
    expectRun(settings("--config " + path + " config"), 1, "",
              "vornleads: cannot read the configuration file " + path + ": " + reason + "\n");
  }
}

// The first-day check passes on the sample database with the test's sandbox; an empty
// parameter and an unreachable service each fail with what to fix, and the others still run.
TEST_F(CliConfigTest, CheckSaysWhatIsMissingAndHowToFixIt) {
  const CliRun good = vornleads("check");
  EXPECT_EQ(good.status, 0) << good.out << good.err;
  for (const std::string& line :
       {"ok      database: " + uri_ + "\n", std::string("ok      tables: "),
        std::string("ok      branch 1.1 (dealer 01234): CRM and vehicle parameters set\n"),
        "ok      library edition: " + (home_ / "VornLeadsVW.dll").string() + "\n",
        std::string("ok      leads service: answered, 0 leads waiting\n")}) {
    EXPECT_NE(good.out.find(line), std::string::npos) << line << good.out;
  }
  db_->execute("UPDATE VEI_PARAMETRO SET DEPARTAMENTO = NULL");
  const CliRun bad = vornleads("check", "http://127.0.0.1:1/soap");
  EXPECT_EQ(bad.status, 1) << bad.out << bad.err;
  EXPECT_NE(bad.out.find("FAILED  branch 1.1 (dealer 01234): empty: VEI_PARAMETRO.DEPARTAMENTO; "
                         "to fix: "),
            std::string::npos)
      << bad.out;
  EXPECT_NE(bad.out.find("\nFAILED  leads service: "), std::string::npos) << bad.out;
  EXPECT_NE(bad.out.find("\nok      tables: "), std::string::npos) << bad.out;
  EXPECT_TRUE(sandbox_.updates().empty()) << "the check changes nothing at VW";
}

// The words of a help text that name an option ("--since"), and the commands it lists.
std::set<std::string> optionsIn(const std::string& help) {
  std::set<std::string> options;
  for (size_t at = help.find("--"); at != std::string::npos; at = help.find("--", at + 2)) {
    if (at > 0 && help[at - 1] != ' ' && help[at - 1] != ',' && help[at - 1] != '[') continue;
    size_t end = at + 2;
    while (end < help.size() &&
           (std::islower(static_cast<unsigned char>(help[end])) || help[end] == '-')) {
      ++end;
    }
    if (end > at + 2) options.insert(help.substr(at, end - at));
  }
  return options;
}

std::vector<std::string> commandsIn(const std::string& help) {
  std::vector<std::string> commands;
  std::istringstream lines(help.substr(help.find("\nSubcommands:\n") + 14));
  for (std::string line; std::getline(lines, line) && line.rfind("  ", 0) == 0;) {
    commands.push_back(line.substr(2, line.find(' ', 2) - 2));
  }
  return commands;
}

// The manual page, the bash completion and each command's --help agree with what the program
// knows: every command, option and setting (with its variable) is in the manual page, every
// command and option in the completion, and each --help ends with an example.
TEST_F(CliConfigTest, TheManualPageNamesEveryCommandOptionAndSetting) {
  std::string manual;
  const std::string page = readFile(std::string(VORNLEADS_SOURCE_DIR) + "/contrib/man/vornleads.1");
  for (size_t i = 0; i < page.size(); ++i) {  // the text without \fB-style fonts, "\-" as "-"
    if (page[i] == '\\' && i + 1 < page.size() && page[i + 1] == 'f') {
      i += 2;
    } else if (page[i] != '\\' || i + 1 >= page.size() || page[i + 1] != '-') {
      manual += page[i];
    }
  }
  const std::string completion =
      readFile(std::string(VORNLEADS_SOURCE_DIR) + "/contrib/vornleads.bash-completion");
  const CliRun top = settings("--help");
  const std::vector<std::string> commands = commandsIn(top.out);
  EXPECT_GE(commands.size(), 11u) << top.out;
  for (const std::string& command : commands) {
    EXPECT_NE(manual.find("\n.B " + command), std::string::npos) << command;
    EXPECT_NE(completion.find("\n    " + command + ")"), std::string::npos) << command;
    const CliRun help = settings(command + " --help");
    EXPECT_EQ(help.status, 0) << command;
    EXPECT_NE(help.out.find("vornleads ", help.out.find("\nExample:\n  ")), std::string::npos)
        << command << help.out;
    for (const std::string& option : optionsIn(help.out + top.out)) {
      EXPECT_NE(manual.find(option), std::string::npos) << command << " " << option;
      EXPECT_NE(completion.find(option), std::string::npos) << command << " " << option;
    }
  }
  const CliRun config = settings("config --json");
  ASSERT_EQ(config.status, 0) << config.err;
  const Json known = Json::parse(config.out);
  for (const auto& [key, setting] : known.items()) {
    EXPECT_NE(manual.find("\n.BR " + key + " \", \" " + setting.at("variable").get<std::string>()),
              std::string::npos)
        << key;
  }
}

}  // namespace
}  // namespace vornleads::test
