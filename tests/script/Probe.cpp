// A program for the setup script's GUI tests to start as Setup or Presetup:
// it writes the parameters it received and its current folder into
// probe-<name>.txt in that folder, name being its own file name, so a test
// reads back what the module started and where.
#include <windows.h>

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
  std::string parameters;
  for (int i = 1; i < argc; i++)
    parameters += (i > 1 ? " " : "") + std::string(argv[i]);
  char folder[MAX_PATH] = "";
  GetCurrentDirectoryA(MAX_PATH, folder);
  std::string name = argv[0];
  name = name.substr(name.find_last_of("\\/") + 1);
  if (name.size() > 4 && name.compare(name.size() - 4, 4, ".exe") == 0)
    name.resize(name.size() - 4);
  FILE* out = std::fopen(("probe-" + name + ".txt").c_str(), "wb");
  if (out == nullptr)
    return 1;
  std::fprintf(out, "%s|%s", parameters.c_str(), folder);
  std::fclose(out);
  return 0;
}
