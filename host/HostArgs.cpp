/*
 * Turns the host's argv into a HostArgs record and provides the usage text. Arguments are scanned
 * left to right. Each option either sets a flag or takes the next argument as its value, checked
 * as UTF-8 text, kept as raw bytes, or read as a decimal number. Any argument not starting with
 * '-' is an export name, kept in the order given. Every problem throws std::invalid_argument with
 * a message that names the option.
 */
#include "host/HostArgs.h"

#include <charconv>
#include <limits>
#include <set>
#include <stdexcept>

#include "platform/text/Utf.h"

const char* HostUsage() {
  // The exit statuses listed here are the ones main returns: 0, 4, 2 and 3.
  return "usage: tolvaren-host EXPORT [EXPORT...] [options]\n"
         "  EXPORT: ShowTolvarenMainForm, ShowTolvarenMainForm2, ShowAddTolvarenForm,\n"
         "          ShowRefreshDataForm, ShowRefreshDataForm2, ShowTolvarenRefreshForm,\n"
         "          ShowZPTolvarenForm, ShowPXTolvarenForm, OutZPDidaVarDataFile,\n"
         "          OutPXDidaVarDataFile (several are called in order in one process)\n"
         "options (the connection defaults reach the embedded demo database):\n"
         "  --server S          ServerName; \"sqlite:\" (default), \"sqlite:DIR\", "
         "\"sqlite:FILE.db\"\n"
         "  --database D        DatabaseName (default DPK)\n"
         "  --user U            operator name (default SA)\n"
         "  --login L           database login (default sa)\n"
         "  --password P        database password\n"
         "  --condition C       extra condition on the roster list\n"
         "  --person-source T   person source text, or a list of quoted person ids\n"
         "  --auto-refresh      refresh automatically after the window opens\n"
         "  --mcid N            start roster id (in and out for the designer exports);\n"
         "                      default -1: none (the first roster listed, a new roster)\n"
         "  --mcid-list L       comma list of roster ids the list is limited to\n"
         "  --module-list L     module list of new rosters\n"
         "  --person-source-is-param  ShowTolvarenMainForm2's flag\n"
         "  --window ID         native window id of the host's main window\n"
         "  --save-as FILE.vts  after a data-file export: copy the data file to FILE.vts and\n"
         "                      write the filled roster as FILE.xlsx and FILE.html beside it\n"
         "  --print-pdf FILE.pdf  after a data-file export: print the filled roster to FILE.pdf\n"
         "                      with its stored page setup, as the window's print does\n"
         "  --library PATH      the module library (default: libTolvaren.so beside this program)\n"
         "  --help              this text\n"
         "The reasons the module logs during the calls are printed on standard error. Exit\n"
         "status: 0 when every export did its work, 4 when one failed (no connection, nothing\n"
         "filled, no data file kept, nothing printed, no display for a window), 2 for a bad "
         "command line, 3 when\n"
         "the library or an export cannot be loaded.\n";
}

HostArgs ParseHostArgs(int argc, char** argv) {
  HostArgs args;
  // Holds each "--" argument seen, flags included, so a repeated --auto-refresh is refused too. An
  // argument taken as a value skips this check: "--password --x" sets the password to "--x".
  std::set<std::string> given;
  for (int i = 1; i < argc; ++i) {
    // An empty argument fails the '-' test below and becomes an export name.
    const std::string arg = argv[i];
    // The last of two values would win silently, so one option given twice is refused.
    if (arg.rfind("--", 0) == 0 && !given.insert(arg).second)
      throw std::invalid_argument(arg + " is given twice");
    // Advances the loop's own index past the value it takes, so the value is never read as an
    // option. A value missing at the end of argv throws.
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) throw std::invalid_argument(arg + " needs a value");
      return argv[++i];
    };
    // What goes into the records is text; a path (--save-as, --print-pdf, --library) is taken
    // as the bytes given.
    auto textValue = [&]() -> std::string {
      std::string given = value();
      // Refuses any value that is not well-formed UTF-8 before it reaches a record field.
      if (!tolvaren::utf::IsValid(given))
        throw std::invalid_argument("the value of " + arg + " is not UTF-8 text");
      return given;
    };
    // Decimal digits only (a leading "-" where the type is signed), within the type's range:
    // "010" is ten; an octal or hexadecimal reading, or a cut to the type, would name another
    // roster.
    auto number = [&]<typename T>(T& target) {
      const std::string text = value();
      T n{};
      // Base 10 only. A '+' sign is refused, and a '-' sign only parses when T is signed, so
      // "--window -1" throws. "2147483648" for the int32 mcid throws as out of range. "12a" throws
      // because end stops before the 'a'.
      const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), n, 10);
      if (text.empty() || error != std::errc{} || end != text.data() + text.size())
        throw std::invalid_argument("bad number for " + arg + ": '" + text + "' (decimal digits, " +
                                    std::to_string(std::numeric_limits<T>::min()) + " to " +
                                    std::to_string(std::numeric_limits<T>::max()) + ")");
      // Assigned only on success, so the field keeps its default until a number parses.
      target = n;
    };
    // clang-format off
    if (arg == "--server") args.server = textValue();
    else if (arg == "--database") args.database = textValue();
    else if (arg == "--user") args.user = textValue();
    else if (arg == "--login") args.login = textValue();
    else if (arg == "--password") args.password = textValue();
    else if (arg == "--condition") args.condition = textValue();
    else if (arg == "--person-source") args.personSource = textValue();
    else if (arg == "--auto-refresh") args.autoRefresh = true;
    else if (arg == "--mcid") number(args.mcid);
    else if (arg == "--mcid-list") args.mcidList = textValue();
    else if (arg == "--module-list") args.moduleList = textValue();
    else if (arg == "--person-source-is-param") args.personSourceIsParam = true;
    else if (arg == "--window") number(args.window);
    else if (arg == "--library") args.library = value();
    else if (arg == "--save-as") args.saveAs = value();
    else if (arg == "--print-pdf") args.printPdf = value();
    else if (arg == "--help") args.help = true;
    else if (!arg.empty() && arg[0] == '-') throw std::invalid_argument("unknown option " + arg);
    else args.exports.push_back(arg);
    // clang-format on
  }
  // --help skips the export check, so "--help" alone is accepted. Options given after it are still
  // parsed and can still throw.
  if (args.help) return args;
  // Without --help, at least one export must be named; options alone are refused.
  if (args.exports.empty()) throw std::invalid_argument("name an export to call");
  return args;
}
