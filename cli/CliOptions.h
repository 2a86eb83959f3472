// The command line of fenk-cli.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace fenk {

struct CliOptions {
  std::vector<std::string> addresses;
  bool quiet = false;
  bool json = false;   // one JSON object per event on standard output
  bool force = false;  // fetch every photo again
  bool list = false;
  bool help = false;
  bool version = false;
  bool noProxy = false;
  bool raw = false;  // photos of the image hosts in their original size first
  // The albums of the catalogue (all of them without addresses) checked for new photos.
  bool update = false;
  std::optional<std::string> storage;
  std::optional<std::string> proxy;  // "host:port"
  std::optional<std::string> proxyUser;
  std::optional<int> jobs;               // photos fetched at once for this run, 1 to 16
  std::optional<std::string> cookies;    // a cookies file in the Netscape format, only read
  std::optional<std::string> userAgent;  // in place of the default user agent
  // A file of addresses, one a line, downloaded after those of the command line; "-": standard
  // input.
  std::optional<std::string> input;
};

struct CliParseResult {
  CliOptions options;
  std::string error;  // not empty: a usage error
};

// GNU style: long options take their value as "--name=value" or in the next argument, short
// ones attached ("-j4") or in the next argument, and flags cluster ("-qf"); "--" ends the
// options, and "-" alone is an address.
CliParseResult ParseCliArguments(const std::vector<std::string>& arguments);

// What --help and --version print.
std::string CliUsage();
std::string CliVersion();

}  // namespace fenk
