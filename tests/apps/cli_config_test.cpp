// The configuration file and the precedence of settings: option, environment, file, default.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

#include "apps/feedback_cli.h"
#include "support/child_process.h"

namespace vornleads::test {
namespace {

// The settings of the command line only: the fixture's --db, --endpoint and --home and the
// variables of the test's own environment stay out.
class CliConfigTest : public FeedbackCliTest {
 protected:
  CliRun settingsRun(const std::string& arguments, const std::string& environment = "") {
    environment_ = "env -u VORNLEADS_DB -u VORNLEADS_ENDPOINT -u VORNLEADS_HOME " + environment;
    return vornleadsBare(arguments);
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
  const CliRun run = settingsRun("--config " + conf + " --home /from/option config",
                                 "VORNLEADS_HOME=/from/env VORNLEADS_INTAKE_EVERY=120");
  ASSERT_EQ(run.status, 0) << run.err;
  for (const std::string& line : std::vector<std::string>{
           "db = firebird://SYSDBA:***@dms/base", "(file " + conf + ":3)", "home = /from/option",
           "(option --home)", "intake-every = 120", "(environment VORNLEADS_INTAKE_EVERY)",
           "codepage = CP1252", "(file " + conf + ":6)", "resend-every = 900", "(default)"}) {
    EXPECT_NE(run.out.find(line), std::string::npos) << line << "\n" << run.out;
  }
  EXPECT_EQ(run.out.find("s3cret"), std::string::npos) << "the password must not show";
}

TEST_F(CliConfigTest, BadLinesAreUsageErrorsNamingFileLineAndKey) {
  const struct {
    const char* text;
    const char* message;
  } cases[] = {
      {"[vornleads]\nbogus = 1\n", ":2: unknown key bogus"},
      {"[vornleads]\n\nresend-every = soon\n", ":3: key resend-every: \"soon\" is not seconds"},
      {"[vornleads]\nreceive-timeout-ms = -5\n", ":2: key receive-timeout-ms"},
      {"[vornleads]\ncodepage = latin9\n", ":2: key codepage"},
      {"[vornleads]\njust words\n", ":2: expected \"key = value\""},
      {"[other]\ndb = x\n", ":1: unknown section [other]"},
      {"db = x\n", ":1: key db outside the [vornleads] section"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const std::string conf = file(c.text);
    const CliRun run = settingsRun("--config " + conf + " config");
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find(conf + c.message), std::string::npos) << run.err;
  }
  const CliRun missing = settingsRun("--config " + (scratch_ / "none.conf").string() + " config");
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("cannot read the configuration file"), std::string::npos);
}

// What the file says reaches the library edition (the endpoint of the call) and the service
// (its intervals).
TEST_F(CliConfigTest, TheFilesSettingsReachTheServiceAndTheSchedule) {
  const std::string conf =
      file("[vornleads]\nendpoint = " + sandbox_.url() + "\nhome = " + home_.path().string() +
           "\nintake-every = 0.5\ndb = " + (scratch_ / "none.fdb").string() + "\n");
  const CliRun run = settingsRun("--config " + conf +
                                 " call BuscaLeadsStatus '{\"DNs\":\"1234\",\"Status\":\"0\"}'");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("\"Codigo\":0"), std::string::npos) << run.out;

  ChildProcess served({(binDir() / "vornleads").string(), "--config", conf, "serve"});
  EXPECT_TRUE(ChildProcess::waitUntil(
      [&] { return served.err().find("serve: intake every") != std::string::npos; },
      std::chrono::seconds(20)));
  served.signal(SIGTERM);
  EXPECT_EQ(served.wait(std::chrono::seconds(20)), 0) << served.err();
  EXPECT_NE(served.err().find("serve: intake every 0.5 s, resend every 900 s"), std::string::npos)
      << served.err();

  EXPECT_EQ(settingsRun("config", "VORNLEADS_RESEND_EVERY=never").status, 2);
}

}  // namespace
}  // namespace vornleads::test
