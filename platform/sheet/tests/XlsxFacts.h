#pragma once

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

namespace tolvaren::testing {

// What a Python script given the Excel file as its one argument prints (its errors included).
inline std::string XlsxReadByPython(const std::string& script, const std::filesystem::path& xlsx) {
  const std::string command = "/usr/bin/python3 -c \"" + script + "\" '" + xlsx.string() + "' 2>&1";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  std::string out;
  char buffer[65536];
  while (pipe && fgets(buffer, sizeof buffer, pipe.get())) out += buffer;
  return out;
}

// What a reader outside this code finds in an Excel file: each part with its checksum, the
// time it was written left out, and any part that is not well-formed XML.
inline std::string XlsxFacts(const std::filesystem::path& xlsx) {
  return XlsxReadByPython(
      "import sys, zipfile, hashlib, xml.dom.minidom as m\n"
      "z = zipfile.ZipFile(sys.argv[1])\n"
      "for n in sorted(z.namelist()):\n"
      "  d = z.read(n)\n"
      "  if n.endswith(('.xml', '.rels')):\n"
      "    try: m.parseString(d)\n"
      "    except Exception as e: print('broken', n, e)\n"
      "  if n != 'docProps/core.xml': print(n, len(d), hashlib.sha256(d).hexdigest())\n",
      xlsx);
}

// Every part of an Excel file but the one holding its time of writing, as name and text.
inline std::string XlsxParts(const std::filesystem::path& xlsx) {
  return XlsxReadByPython(
      "import sys, zipfile\n"
      "z = zipfile.ZipFile(sys.argv[1])\n"
      "for n in sorted(z.namelist()):\n"
      "  if n != 'docProps/core.xml': sys.stdout.write(n + '\\n' + z.read(n).decode() + '\\n')\n",
      xlsx);
}

}  // namespace tolvaren::testing
