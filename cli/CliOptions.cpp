/*
 * Turns the argument list into a set of options or one error text, and builds the help and version
 * texts. Parsing runs in two steps: a scan from left to right that stores each option and stops at
 * the first error, then checks of options that depend on or exclude each other. Short letters are
 * translated to long names first, so both forms go through the same code. An empty error text in
 * the result means the arguments were accepted; no file named by an option is opened here.
 */
#include "cli/CliOptions.h"

#include <algorithm>
#include <charconv>
#include <iterator>

#include "catalogue/ProgramSettings.h"
#include "cli/LibraryVersions.h"
#include "engine/FrontEndTexts.h"
#include "platform/TextConvert.h"

namespace fenk {
namespace {

// Splits at the last colon and wants text on both sides, so ":8080" and "proxy:" fail. The host
// part is only checked for not being empty.
bool IsValidProxy(const std::string& proxy) {
  const size_t colon = proxy.rfind(':');
  if (colon == std::string::npos || colon == 0 || colon + 1 == proxy.size()) {
    return false;
  }
  unsigned port = 0;
  const char* first = proxy.data() + colon + 1;
  const char* last = proxy.data() + proxy.size();
  const auto [end, error] = std::from_chars(first, last, port);
  // The number has to reach the end of the text: "proxy:80a" parses as 80 but stops before the "a"
  // and is refused. "proxy:70000" parses whole and fails on the range.
  return error == std::errc() && end == last && port >= 1 && port <= 65535;
}

// Gives nothing for text that is not a whole number in range: "" and "4x" fail on the parse or its
// end, "0", "-3" and "17" on the limits. A number too large for an int comes back as an error of
// the parse.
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

// The range 1 to 16 and the default 4 are written out in this text, so a change of the constants
// in catalogue/ProgramSettings.h has to be made here too.
std::string CliUsage() {
  return "Usage: fenk-cli [OPTION]... ADDRESS...\n"
         "  or:  fenk-cli [OPTION]... -i FILE [ADDRESS]...\n"
         "  or:  fenk-cli [OPTION]... --update [ADDRESS]...\n"
         "  or:  fenk-cli --list\n"
         "Download each photo album ADDRESS in turn into a folder named after the album.\n"
         "An ADDRESS may also be a page that leads to albums (a member's album list or\n"
         "home, a small site's page, an event's or an online activity's page): every album\n"
         "it lists, over all its pages, is downloaded in turn.\n"
         "\n"
         "Mandatory arguments to long options are mandatory for short options too.\n"
         "  -d, --storage=DIR       store albums under DIR for this run (made when missing)\n"
         "  -i, --input=FILE        also download the addresses of FILE, one a line (blank\n"
         "                            lines and lines starting with # are left out); - reads\n"
         "                            standard input\n"
         "      --proxy=HOST:PORT   use this HTTP proxy for this run\n"
         "      --proxy-user=USER   the proxy's user name; the password is read from the\n"
         "                            environment variable FENK_PROXY_PASSWORD\n"
         "      --no-proxy          ignore the stored proxy for this run\n"
         "  -j, --jobs=N            fetch up to N photos at once for this run (1 to 16; the\n"
         "                            stored setting otherwise, 4 unless changed)\n"
         "  -f, --force             fetch every photo again, also those already saved\n"
         "  -u, --update            check the albums of the catalogue for new photos: every\n"
         "                            album, or those of the ADDRESSes (a page that leads\n"
         "                            to albums: those it lists); only new or missing photos\n"
         "                            are fetched, an album whose folder is gone is skipped\n"
         "      --raw               fetch photos in their original size where the site\n"
         "                            gives it (the large size otherwise)\n"
         "      --cookies=FILE      send the cookies of FILE (Netscape format, as browser\n"
         "                            extensions export it; never written)\n"
         "      --user-agent=TEXT   send TEXT as the user agent for this run\n"
         "  -q, --quiet             print only the completion line or what failed, and no\n"
         "                            status line\n"
         "      --json              print every event as one JSON object a line instead\n"
         "      --list              print the catalogue: name, folder, addresses\n"
         "  -h, --help              display this help and exit\n"
         "      --version           output version information and exit\n"
         "\n"
         "An album downloaded before is walked again and only the photos its folder lacks\n"
         "are fetched.\n"
         "\n"
         "Exit status:\n"
         "  0    every album is complete, every photo saved\n"
         "  1    an album failed, had no photo, lacks a photo or met the site's\n"
         "       verification or login page, or a page of albums could not be had\n"
         "  2    usage error\n"
         "  130  interrupted\n"
         "\n"
         "The catalogue and the storage folder: see fenk-cli(1).\n"
         "Report problems to: " +
         Utf16ToUtf8(FeedbackGroupAddress()) + "\n";
}

// FENK_VERSION has to be a string literal: it is joined to the literals beside it at compile time,
// before the library versions are appended.
std::string CliVersion() { return "fenk-cli (Fenk) " FENK_VERSION "\n" + LibraryVersions() + "\n"; }

CliParseResult ParseCliArguments(const std::vector<std::string>& arguments) {
  CliParseResult result;
  CliOptions& options = result.options;
  // Options that take a value, by their long name; `-d` and `-j` are short for two of them.
  const auto takesValue = [](std::string_view name) {
    return name == "--storage" || name == "--proxy" || name == "--proxy-user" || name == "--jobs" ||
           name == "--cookies" || name == "--user-agent" || name == "--input";
  };
  // An empty name means that the letter is unknown. Long options without a letter here, such as
  // --raw, can only be given in full.
  const auto longName = [](char letter) -> std::string {
    switch (letter) {
      case 'd':
        return "--storage";
      case 'j':
        return "--jobs";
      case 'i':
        return "--input";
      case 'f':
        return "--force";
      case 'q':
        return "--quiet";
      case 'h':
        return "--help";
      case 'u':
        return "--update";
      default:
        return {};
    }
  };
  // One option with its value, if it takes one.
  const auto apply = [&](const std::string& name, const std::optional<std::string>& value) {
    // `value` is set for each name that takesValue accepts and empty for flags; the branches below
    // dereference it without a test and rely on that. An option given twice keeps its later value,
    // so "-j2 -j3" leaves 3.
    if (name == "--quiet") {
      options.quiet = true;
    } else if (name == "--force") {
      options.force = true;
    } else if (name == "--raw") {
      options.raw = true;
    } else if (name == "--cookies") {
      options.cookies = value;
      if (value->empty()) {
        result.error = "--cookies needs a file";
      }
    } else if (name == "--user-agent") {
      options.userAgent = value;
      // A line break would end the header line of an HTTP request early, so the text has to stay
      // on one line.
      if (value->empty() || value->find_first_of("\r\n") != std::string::npos) {
        result.error = "--user-agent needs a text of one line";
      }
    } else if (name == "--input") {
      options.input = value;
      if (value->empty()) {
        result.error = "--input needs a file";
      }
    } else if (name == "--json") {
      options.json = true;
    } else if (name == "--update") {
      options.update = true;
    } else if (name == "--list") {
      options.list = true;
    } else if (name == "--help") {
      options.help = true;
    } else if (name == "--version") {
      options.version = true;
    } else if (name == "--no-proxy") {
      options.noProxy = true;
    } else if (name == "--storage") {
      options.storage = value;
    } else if (name == "--proxy") {
      options.proxy = value;
      if (!IsValidProxy(*value)) {
        result.error = "--proxy needs HOST:PORT with a port from 1 to 65535";
      }
    } else if (name == "--jobs") {
      // Text that is refused leaves the option unset as well as setting the error.
      options.jobs = ParseJobs(*value);
      if (!options.jobs) {
        result.error = "--jobs needs a number from 1 to 16";
      }
    } else if (name == "--proxy-user") {
      options.proxyUser = value;
    }
  };
  bool onlyAddresses = false;
  for (size_t i = 0; i < arguments.size() && result.error.empty(); ++i) {
    const std::string& argument = arguments[i];
    // The value of an option: what follows it in the same argument, else the next argument.
    const auto valueOf = [&](const std::string& name,
                             std::optional<std::string> attached) -> std::optional<std::string> {
      // An attached value counts even when it is empty: "--input=" gives "" and does not take the
      // next argument.
      if (attached) {
        return attached;
      }
      if (i + 1 >= arguments.size()) {
        result.error = "option " + name + " needs a value";
        return std::nullopt;
      }
      // Moves the index of the outer loop, so that the value is not read again as an argument of
      // its own. The value is taken whatever it looks like: "--input -" gives "-", and "--storage
      // --json" gives a folder named "--json".
      return arguments[++i];
    };
    // A lone "-" and an empty argument count as addresses. This test comes before the one for
    // "--", so a second "--" is an address too.
    if (onlyAddresses || argument.size() < 2 || argument[0] != '-') {
      options.addresses.push_back(argument);
    } else if (argument == "--") {
      onlyAddresses = true;
    } else if (argument.starts_with("--")) {
      // Only the first "=" splits, so "--user-agent=a=b" gives the value "a=b". Without one, the
      // name is the whole argument.
      const size_t equals = argument.find('=');
      const std::string name = argument.substr(0, equals);
      const std::optional<std::string> attached =
          equals == std::string::npos ? std::nullopt
                                      : std::optional<std::string>(argument.substr(equals + 1));
      // A new flag needs an entry here and a branch in `apply`: without the entry it is refused as
      // unknown, without the branch it is accepted and does nothing. An option with a value needs
      // takesValue and `apply` instead.
      static const char* const kFlags[] = {"--quiet",   "--force",    "--json", "--list",  "--help",
                                           "--version", "--no-proxy", "--raw",  "--update"};
      const bool flag = std::find(std::begin(kFlags), std::end(kFlags), name) != std::end(kFlags);
      if (!flag && !takesValue(name)) {
        result.error = "unknown option " + name;
      } else if (flag && attached) {
        // Even an empty attached value is refused, as in "--json=".
        result.error = "option " + name + " takes no value";
      } else if (flag) {
        apply(name, std::nullopt);
      } else if (const std::optional<std::string> value = valueOf(name, attached)) {
        apply(name, value);
      }
    } else {
      // One or more short options: "-qf", "-j4", "-d DIR".
      for (size_t k = 1; k < argument.size() && result.error.empty(); ++k) {
        const std::string name = longName(argument[k]);
        if (name.empty()) {
          result.error = std::string("unknown option -") + argument[k];
        } else if (!takesValue(name)) {
          apply(name, std::nullopt);
        } else {
          // The rest of the argument is the value: in "-qj4", `k` is 2 at the "j" and "4" is
          // attached. In "-d DIR" nothing follows the letter, so the next argument is used. An "="
          // is not skipped: "-j=4" passes "=4" and fails as a number.
          const std::optional<std::string> attached =
              k + 1 < argument.size() ? std::optional<std::string>(argument.substr(k + 1))
                                      : std::nullopt;
          if (const std::optional<std::string> value = valueOf(name, attached)) {
            apply(name, value);
          }
          // The remaining letters belonged to the value; going on would read the "f" of "-dfoo" as
          // --force.
          break;
        }
      }
    }
  }
  // Help and version need no address and skip the checks of combinations, but an error met during
  // the scan still stands: "--help --bogus" is an error.
  if (!result.error.empty() || options.help || options.version) {
    return result;
  }
  // These checks wait until the scan is over because options may come in any order:
  // "--proxy-user=USER" may stand before its "--proxy". The first one that fails gives the error.
  if (options.proxyUser && !options.proxy) {
    result.error = "--proxy-user needs --proxy";
  } else if (options.noProxy && options.proxy) {
    result.error = "--proxy and --no-proxy exclude each other";
  } else if (options.list && options.update) {
    result.error = "--list and --update exclude each other";
  } else if (!options.list && !options.update && options.addresses.empty() && !options.input) {
    // Naming an input file is enough here, even if it turns out to hold no address, and --update
    // can do without both.
    result.error = "no album address given";
  }
  return result;
}

}  // namespace fenk
