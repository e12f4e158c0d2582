// A program for the setup script's GUI tests to start as Setup or Presetup:
// it writes the parameters it received and its current folder into
// probe-<name>.txt in that folder, name being its own file name, so a test
// reads back what the module started and where; probe-<name>.tick, written
// first, holds the tick count of its end, from which a test measures how
// long the module went on afterwards. Each file appears whole (written under
// another name, then renamed), so a test that sees it can read it at once.
// With YUL_PROBE_RECORDS set, the files go to that folder instead: a
// temporary folder that the module removes would take them along.
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

bool WriteWhole(const std::string& name, const std::string& text) {
  const std::string partial = name + ".part";
  FILE* out = std::fopen(partial.c_str(), "wb");
  if (out == nullptr)
    return false;
  const bool written = std::fwrite(text.data(), 1, text.size(), out) == text.size();
  if (std::fclose(out) != 0 || !written)
    return false;
  return MoveFileExA(partial.c_str(), name.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
}

}  // namespace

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
  char records[MAX_PATH] = "";
  const DWORD length = GetEnvironmentVariableA("YUL_PROBE_RECORDS", records, MAX_PATH);
  const std::string place = length > 0 && length < MAX_PATH ? std::string(records) + "\\" : "";
  const std::string base = place + "probe-" + name;
  const bool done = WriteWhole(base + ".tick", std::to_string(GetTickCount64())) &&
                    WriteWhole(base + ".txt", parameters + "|" + folder);
  return done ? 0 : 1;
}
