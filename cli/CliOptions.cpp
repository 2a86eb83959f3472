#include "cli/CliOptions.h"

#include <charconv>

#include "catalogue/ProgramSettings.h"

namespace fenk {
namespace {

bool IsValidProxy(const std::string& proxy) {
  const size_t colon = proxy.rfind(':');
  if (colon == std::string::npos || colon == 0 || colon + 1 == proxy.size()) {
    return false;
  }
  unsigned port = 0;
  const char* first = proxy.data() + colon + 1;
  const char* last = proxy.data() + proxy.size();
  const auto [end, error] = std::from_chars(first, last, port);
  return error == std::errc() && end == last && port >= 1 && port <= 65535;
}

std::optional<int> ParseJobs(const std::string& text) {
  int jobs = 0;
  const char* last = text.data() + text.size();
  const auto [end, error] = std::from_chars(text.data(), last, jobs);
  if (error != std::errc() || end != last || jobs < kMinParallelDownloads ||
      jobs > kMaxParallelDownloads) {
    return std::nullopt;
  }
  return jobs;
}

}  // namespace

std::string CliUsage() {
  return "Usage: fenk-cli [options] ADDRESS...\n"
         "Downloads each album address in turn into a folder named after the album.\n"
         "\n"
         "Options:\n"
         "  -d, --storage DIR     store albums under DIR for this run (DIR must exist)\n"
         "      --proxy HOST:PORT use this HTTP proxy for this run\n"
         "      --proxy-user USER the proxy's user name; the password is read from the\n"
         "                        environment variable FENK_PROXY_PASSWORD\n"
         "      --no-proxy        ignore the stored proxy for this run\n"
         "  -j, --jobs N          fetch up to N photos at once for this run (1 to 16; the\n"
         "                        stored setting otherwise, 4 unless changed)\n"
         "  -f, --force           fetch every photo again, also those already saved\n"
         "  -q, --quiet           print only the completion line or what failed\n"
         "      --json            print every event as one JSON object a line instead\n"
         "      --list            print the catalogue: name, folder, addresses\n"
         "  -h, --help            show this help\n"
         "      --version         show the version\n"
         "\n"
         "An album downloaded before is walked again and only the photos its folder lacks\n"
         "are fetched.\n"
         "\n"
         "Exit status: 0 every album is complete, every photo saved; 1 an album failed, had\n"
         "no photo or lacks a photo; 2 usage error; 130 interrupted.\n";
}

CliParseResult ParseCliArguments(const std::vector<std::string>& arguments) {
  CliParseResult result;
  CliOptions& options = result.options;
  bool onlyAddresses = false;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    auto value = [&](const char* name) -> std::optional<std::string> {
      if (i + 1 >= arguments.size()) {
        result.error = std::string("option ") + name + " needs a value";
        return std::nullopt;
      }
      return arguments[++i];
    };
    if (onlyAddresses || argument.empty() || argument[0] != '-' || argument == "-") {
      options.addresses.push_back(argument);
    } else if (argument == "--") {
      onlyAddresses = true;
    } else if (argument == "-q" || argument == "--quiet") {
      options.quiet = true;
    } else if (argument == "-f" || argument == "--force") {
      options.force = true;
    } else if (argument == "--json") {
      options.json = true;
    } else if (argument == "--list") {
      options.list = true;
    } else if (argument == "-h" || argument == "--help") {
      options.help = true;
    } else if (argument == "--version") {
      options.version = true;
    } else if (argument == "--no-proxy") {
      options.noProxy = true;
    } else if (argument == "-d" || argument == "--storage") {
      options.storage = value("--storage");
    } else if (argument == "--proxy") {
      options.proxy = value("--proxy");
      if (options.proxy && !IsValidProxy(*options.proxy)) {
        result.error = "--proxy needs HOST:PORT with a port from 1 to 65535";
      }
    } else if (argument == "-j" || argument == "--jobs") {
      if (const std::optional<std::string> text = value("--jobs")) {
        options.jobs = ParseJobs(*text);
        if (!options.jobs) {
          result.error = "--jobs needs a number from 1 to 16";
        }
      }
    } else if (argument == "--proxy-user") {
      options.proxyUser = value("--proxy-user");
    } else {
      result.error = "unknown option " + argument;
    }
    if (!result.error.empty()) {
      return result;
    }
  }
  if (options.help || options.version) {
    return result;
  }
  if (options.proxyUser && !options.proxy) {
    result.error = "--proxy-user needs --proxy";
  } else if (options.noProxy && options.proxy) {
    result.error = "--proxy and --no-proxy exclude each other";
  } else if (!options.list && options.addresses.empty()) {
    result.error = "no album address given";
  }
  return result;
}

}  // namespace fenk
