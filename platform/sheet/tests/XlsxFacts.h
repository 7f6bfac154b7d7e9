#pragma once

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

namespace tolvaren::testing {

// What a reader outside this code finds in an Excel file: each part with its checksum, the
// time it was written left out, and any part that is not well-formed XML.
inline std::string XlsxFacts(const std::filesystem::path& xlsx) {
  const std::string command =
      "/usr/bin/python3 -c \"import sys, zipfile, hashlib, xml.dom.minidom as m\n"
      "z = zipfile.ZipFile(sys.argv[1])\n"
      "for n in sorted(z.namelist()):\n"
      "  d = z.read(n)\n"
      "  if n.endswith(('.xml', '.rels')):\n"
      "    try: m.parseString(d)\n"
      "    except Exception as e: print('broken', n, e)\n"
      "  if n != 'docProps/core.xml': print(n, len(d), hashlib.sha256(d).hexdigest())\n"
      "\" '" +
      xlsx.string() + "' 2>&1";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  std::string out;
  char buffer[4096];
  while (pipe && fgets(buffer, sizeof buffer, pipe.get())) out += buffer;
  return out;
}

}  // namespace tolvaren::testing
