// bin/vornleads's settings and installation: the configuration file and its errors, passwords
// never shown, the manual page that names every command, option and setting, and the
// first-day check.
#include <signal.h>

#include <fstream>
#include <cctype>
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

TEST_F(CliConfigTest, OptionBeatsEnvironmentBeatsFileBeatsDefault) {
  const std::string conf = file(
      "; the dealership's settings\n[vornleads]\ndb = firebird://SYSDBA:s3cret@dms/base\n"
      "home = /from/file\nintake-every = 60\ncodepage = CP1252\n");
  const CliRun run = settings("--config " + conf + " --home /from/option config",
                              "VORNLEADS_HOME=/from/env VORNLEADS_INTAKE_EVERY=120");
  ASSERT_EQ(run.status, 0) << run.err;
  for (const std::string& line : std::vector<std::string>{
           "db = firebird://SYSDBA:***@dms/base", "(file " + conf + ":3)", "home = /from/option",
           "(option --home)", "intake-every = 120", "(environment VORNLEADS_INTAKE_EVERY)",
           "codepage = CP1252", "(file " + conf + ":6)", "resend-every = 900", "(default)"}) {
    EXPECT_NE(run.out.find(line), std::string::npos) << line << "\n" << run.out;
  }
  EXPECT_EQ(run.out.find("s3cret"), std::string::npos) << "the password must not show";
  EXPECT_EQ(settings("config", "VORNLEADS_RESEND_EVERY=never").status, 2);
}

TEST_F(CliConfigTest, BadLinesAreUsageErrorsNamingFileLineAndKey) {
  const std::pair<const char*, const char*> cases[] = {
      {"[vornleads]\nbogus = 1\n", ":2: unknown key bogus"},
      {"[vornleads]\n\nresend-every = soon\n", ":3: key resend-every: \"soon\" is not seconds"},
      {"[vornleads]\nreceive-timeout-ms = -5\n", ":2: key receive-timeout-ms"},
      {"[vornleads]\njust words\n", ":2: expected \"key = value\""},
      {"db = x\n", ":1: key db outside the [vornleads] section"},
  };
  for (const auto& [text, message] : cases) {
    const std::string conf = file(text);
    const CliRun run = settings("--config " + conf + " config");
    EXPECT_EQ(run.status, 2) << text;
    EXPECT_NE(run.err.find(conf + message), std::string::npos) << run.err;
  }
  const CliRun missing = settings("--config " + (scratch_ / "none.conf").string() + " config");
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("cannot read the configuration file"), std::string::npos);
}

// What the file says reaches the library edition (the endpoint) and the service (intervals).
TEST_F(CliConfigTest, TheFilesSettingsReachTheServiceAndTheSchedule) {
  const std::string conf =
      file("[vornleads]\nendpoint = " + sandbox_.url() + "\nhome = " + home_.path().string() +
           "\nintake-every = 0.5\ndb = " + (scratch_ / "none.fdb").string() + "\n");
  const CliRun run =
      settings("--config " + conf + R"( call BuscaLeadsStatus '{"DNs":"1234","Status":"0"}')");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, leadsReply() + "\n");
  ChildProcess served({(binDir() / "vornleads").string(), "--config", conf, "serve"});
  EXPECT_TRUE(ChildProcess::waitUntil(
      [&] { return served.err().find("serve: intake every") != std::string::npos; }, 20s));
  served.signal(SIGTERM);
  EXPECT_EQ(served.wait(20s), 0) << served.err();
  EXPECT_NE(served.err().find("serve: intake every 0.5 s, resend every 900 s"), std::string::npos)
      << served.err();
}

// The words of a help text that name an option ("--since"), and the commands it lists.
std::set<std::string> optionsIn(const std::string& help) {
  std::set<std::string> options;
  for (size_t at = help.find("--"); at != std::string::npos; at = help.find("--", at + 2)) {
    if (at > 0 && help[at - 1] != ' ' && help[at - 1] != ',' && help[at - 1] != '[') continue;
    size_t end = at + 2;
    while (end < help.size() && (std::islower(static_cast<unsigned char>(help[end])) ||
                                 help[end] == '-')) {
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
    EXPECT_NE(completion.find(" " + command + " "), std::string::npos) << command;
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
  for (const auto& [key, setting] : Json::parse(config.out).items()) {
    EXPECT_NE(manual.find("\n.BR " + key + " \", \" " + setting.at("variable").get<std::string>()),
              std::string::npos)
        << key;
  }
}

}  // namespace
}  // namespace vornleads::test
