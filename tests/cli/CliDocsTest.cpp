// The manual page and the bash completion name the options fenk-cli has, no more and no fewer,
// and the completion offers what each option takes.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>

#include "cli/CliOptions.h"
#include "tests/cli/ChildProcess.h"
#include "tests/support/TestEnvironment.h"

namespace fenk {
namespace {

using Words = std::set<std::string>;

const std::string kManPage = FENK_SOURCE_DIR "/cli/fenk-cli.1.in";
const std::string kCompletion = FENK_SOURCE_DIR "/cli/fenk-cli.bash";

// Every "-x" and "--name" a text shows as an option.
Words OptionsIn(const std::string& text) {
  Words options;
  static const std::regex option(R"((^|[\s,\[])(--?[a-z][a-z-]*))");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), option);
       it != std::sregex_iterator(); ++it) {
    options.insert((*it)[2]);
  }
  return options;
}

// The text of the manual page as the reader sees it: fonts and escapes taken out.
std::string ManPageText() {
  std::string text = test::ReadFile(kManPage);
  text = std::regex_replace(text, std::regex(R"(^\.\\".*$)", std::regex::multiline), "");
  text = std::regex_replace(text, std::regex(R"(\\f[BIRP])"), "");
  text = std::regex_replace(text, std::regex(R"(\\-)"), "-");
  text = std::regex_replace(
      text, std::regex(R"(^\.(TP|B|BR|I|IR|RI|PP|RS|RE|EX|EE|SH|TH|br)\b)", std::regex::multiline),
      "");
  return text;
}

// What the completion offers for the command line `words`, the last one being completed.
Words Complete(const std::vector<std::string>& words, const std::string& folder = "/") {
  std::string script = "cd '" + folder + "' && source '" + kCompletion + "' && COMP_WORDS=(";
  for (const std::string& word : words) {
    script += " '" + word + "'";
  }
  script += " ); COMP_CWORD=" + std::to_string(words.size() - 1) +
            "; _fenk_cli; printf '%s\\n' \"${COMPREPLY[@]}\"";
  const test::CliRun run = test::RunToEnd("/bin/bash", {"--norc", "-c", script});
  EXPECT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(run.errors, "");
  Words offered;
  for (const std::string& line : run.lines) {
    if (!line.empty()) {
      offered.insert(line);
    }
  }
  return offered;
}

TEST(CliDocsTest, TheManPageAndTheCompletionNameEveryOptionOfTheHelp) {
  const Words help = OptionsIn(CliUsage());
  ASSERT_TRUE(help.contains("--storage") && help.contains("-j") && help.contains("--version"));
  Words manPage = OptionsIn(ManPageText());
  // The manual page shows examples of other programs' options too.
  std::erase_if(manPage, [](const std::string& o) { return o == "-c"; });
  EXPECT_EQ(manPage, help);
  EXPECT_EQ(Complete({"fenk-cli", "-"}), help);
  EXPECT_EQ(Complete({"fenk-cli", "--st"}), Words{"--storage"});
  EXPECT_EQ(Complete({"fenk-cli", "--proxy"}), (Words{"--proxy", "--proxy-user"}));
}

TEST(CliDocsTest, TheCompletionOffersWhatEachOptionTakes) {
  const std::string folder = test::MakeTempDir("complete");
  std::filesystem::create_directories(folder + "/albums");
  std::filesystem::create_directories(folder + "/archive");
  test::WriteFile(folder + "/album-list.txt", "");
  const Words numbers = [] {
    Words all;
    for (int n = 1; n <= 16; ++n) all.insert(std::to_string(n));
    return all;
  }();
  const struct {
    std::vector<std::string> words;
    Words expected;
  } cases[] = {
      {{"fenk-cli", "-d", "al"}, {"albums"}},  // folders only
      {{"fenk-cli", "--storage", "a"}, {"albums", "archive"}},
      {{"fenk-cli", "--storage", "=", "al"}, {"albums"}},  // --storage=al, as bash splits it
      {{"fenk-cli", "--storage", "="}, {"albums", "archive"}},
      {{"fenk-cli", "-j", ""}, numbers},
      {{"fenk-cli", "--jobs", "1"}, {"1", "10", "11", "12", "13", "14", "15", "16"}},
      {{"fenk-cli", "--proxy", ""}, {}},
      {{"fenk-cli", "--proxy-user", ""}, {}},
      {{"fenk-cli", "--", "-"}, {}},  // after "--" only addresses
      {{"fenk-cli", "http://www.douban.com/photos/album/1/", "--js"}, {"--json"}},
  };
  for (const auto& c : cases) {
    std::string line;
    for (const std::string& word : c.words) line += word + " ";
    EXPECT_EQ(Complete(c.words, folder), c.expected) << line;
  }
}

}  // namespace
}  // namespace fenk
