// tolvaren-sql: runs SQL Server statements through the embedded database's dialect layer and
// prints result rows tab-separated.
//
//   tolvaren-sql [--create] [--header] DATABASE [STATEMENT...]
//   tolvaren-sql [--header] --server S [--database D] [--login L] [--password P] [STATEMENT...]
//
// The second form runs the statements unchanged on a SQL Server through ODBC (the FreeTDS
// driver, TDS 7.4), with the server options of tolvaren-host.
//
// Without statements it reads standard input: one statement per line, or several lines joined
// until a line that is "GO" or ends with ";". Errors go to standard error; the exit status is 1
// when any statement failed.
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "platform/db/ConnectionFactory.h"
#include "platform/db/SqliteConnection.h"
#include "platform/text/Blanks.h"

namespace {

void Usage() {
  std::cerr << "usage: tolvaren-sql [--create] [--header] DATABASE [STATEMENT...]\n"
               "       tolvaren-sql [--header] --server S [--database D] [--login L] "
               "[--password P] [STATEMENT...]\n";
}

// NULL prints as "NULL"; tabs and line breaks inside values are escaped so rows stay one line.
std::string Field(const tolvaren::db::DbValue& v) {
  if (v.IsNull()) return "NULL";
  if (v.IsBlob()) return "<blob " + std::to_string(v.AsBlob().size()) + " bytes>";
  std::string out;
  for (char c : v.AsText()) {
    if (c == '\t') {
      out += "\\t";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\\') {
      out += "\\\\";
    } else {
      out += c;
    }
  }
  return out;
}

// The statement without the blank lines and line ends around it: an error quoting its end
// ends on the line it reports.
bool Run(tolvaren::db::Connection& connection, const std::string& text, bool header) {
  const std::string sql = std::string(tolvaren::TrimBlanks(text, tolvaren::kSpacesTabsLineEnds));
  try {
    auto cursor = connection.Query(sql);
    if (header && cursor->ColumnCount() > 0) {
      for (int i = 0; i < cursor->ColumnCount(); ++i) {
        std::cout << (i ? "\t" : "") << cursor->ColumnName(i);
      }
      std::cout << "\n";
    }
    while (cursor->Next()) {
      for (int i = 0; i < cursor->ColumnCount(); ++i) {
        std::cout << (i ? "\t" : "") << Field(cursor->Value(i));
      }
      std::cout << "\n";
    }
    return true;
  } catch (const std::exception& e) {
    std::cerr << "error: "
              << std::string(tolvaren::TrimBlanks(e.what(), tolvaren::kSpacesTabsLineEnds)) << "\n";
    return false;
  }
}

bool Blank(const std::string& s) {
  return s.find_first_not_of(" \t\r\n") == std::string::npos;
}

// Follows standard input line by line: a "GO" line or a ";" at the end of a line ends the
// statement only outside text literals, quoted names and comments.
class StatementScanner {
 public:
  // Inside a literal, a quoted name or a block comment when the next line starts.
  bool Open() const { return closing_ != 0 || commentDepth_ > 0; }

  // Scans a line; true when it ends with ";" outside any literal or comment.
  bool EndsStatement(const std::string& line) {
    bool semicolon = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
      const char c = line[i];
      const char next = i + 1 < line.size() ? line[i + 1] : '\0';
      if (commentDepth_ > 0) {  // block comments nest on the server
        if (c == '*' && next == '/')
          --commentDepth_, ++i;
        else if (c == '/' && next == '*')
          ++commentDepth_, ++i;
        continue;
      }
      if (closing_ != 0) {
        if (c == closing_ && next == closing_)
          ++i;  // a doubled quote stays inside
        else if (c == closing_)
          closing_ = 0;
        continue;
      }
      if (c == '-' && next == '-') break;  // the rest of the line is a comment
      if (c == '/' && next == '*') {
        ++commentDepth_, ++i;
        continue;
      }
      if (c == '\'' || c == '"')
        closing_ = c;
      else if (c == '[')
        closing_ = ']';
      if (c == ';')
        semicolon = true;
      else if (c != ' ' && c != '\t' && c != '\r')
        semicolon = false;
    }
    return semicolon && !Open();
  }

 private:
  char closing_ = 0;
  int commentDepth_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  bool create = false;
  bool header = false;
  std::vector<std::string> positional;
  // The server options, as tolvaren-host takes them.
  tolvaren::db::ConnectTarget server{"", "DPK", "sa", ""};
  bool toServer = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    std::string* option = arg == "--server"     ? &server.serverName
                          : arg == "--database" ? &server.databaseName
                          : arg == "--login"    ? &server.login
                          : arg == "--password" ? &server.password
                                                : nullptr;
    if (option) {
      if (i + 1 >= argc) {
        Usage();
        return 2;
      }
      *option = argv[++i];
      toServer = toServer || arg == "--server";
    } else if (arg == "--create") {
      create = true;
    } else if (arg == "--header") {
      header = true;
    } else if (arg == "--help" || arg == "-h") {
      Usage();
      return 0;
    } else {
      positional.push_back(arg);
    }
  }
  if (toServer && tolvaren::db::IsEmbeddedServer(server.serverName)) {
    std::cerr << "error: give an embedded database as its file, not as --server\n";
    return 2;
  }
  if (!toServer && positional.empty()) {
    Usage();
    return 2;
  }
  // With --server every argument is a statement; else the first names the database file.
  if (toServer) positional.insert(positional.begin(), server.serverName);
  using tolvaren::db::SqliteConnection;
  std::unique_ptr<tolvaren::db::Connection> opened;
  try {
    if (toServer) {
      opened = tolvaren::db::CreateConnection(server, ".");
    } else {
      opened = std::make_unique<SqliteConnection>(
          positional[0], create ? SqliteConnection::OpenMode::CreateIfMissing
                                : SqliteConnection::OpenMode::ExistingOnly);
    }
    opened->Open();
  } catch (const std::exception& e) {
    std::cerr << "error: " << e.what() << "\n";
    return 2;
  }
  tolvaren::db::Connection& connection = *opened;
  bool ok = true;
  if (positional.size() > 1) {
    for (std::size_t i = 1; i < positional.size(); ++i)
      ok = Run(connection, positional[i], header) && ok;
    return ok ? 0 : 1;
  }
  std::string pending;
  std::string line;
  StatementScanner scanner;
  while (std::getline(std::cin, line)) {
    const std::string t = std::string(tolvaren::TrimBlanks(line, tolvaren::kSpacesTabsLineEnds));
    if (!scanner.Open() && (t == "GO" || t == "go")) {
      if (!Blank(pending)) ok = Run(connection, pending, header) && ok;
      pending.clear();
      continue;
    }
    pending += line + "\n";
    if (scanner.EndsStatement(line)) {
      ok = Run(connection, pending, header) && ok;
      pending.clear();
    }
  }
  if (!Blank(pending)) {
    // Lines without ";" or GO: each line is a statement of its own.
    std::string one;
    for (char c : pending) {
      if (c == '\n') {
        if (!Blank(one)) ok = Run(connection, one, header) && ok;
        one.clear();
      } else {
        one += c;
      }
    }
    if (!Blank(one)) ok = Run(connection, one, header) && ok;
  }
  return ok ? 0 : 1;
}
