// Runs AES stream jobs for the cross-check against an independent
// implementation (tests/fixtures/aes_reference.py):
//
//   aes_stream_tool JOBS RESULTS
//
// JOBS holds one job per line, tab-separated "encrypt|decrypt MODE
// PASSWORD-HEX IN OUT" (an empty password as "-");
// for each, RESULTS gets one line with the TOpResult number. OUT receives
// whatever the operation wrote, also when it failed. The buffer is the
// restore program's 512 KiB.
#include <windows.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "archive/AesLib.h"

namespace {

std::vector<uint8_t> ReadFileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string FromHex(const std::string& hex) {
  std::string s;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) s += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  return s;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: aes_stream_tool JOBS RESULTS\n");
    return 2;
  }
  std::ifstream jobs{std::filesystem::path(argv[1])};
  std::ofstream results{std::filesystem::path(argv[2])};
  std::string line;
  while (std::getline(jobs, line)) {
    std::istringstream fields(line);
    std::vector<std::string> f;
    for (std::string field; std::getline(fields, field, '\t');) f.push_back(field);
    if (f.size() != 5) {
      results << "-1\n";
      continue;
    }
    const std::string &op = f[0], &in = f[3], &out = f[4];
    const int mode = std::stoi(f[1]);
    std::string passwordHex = f[2];
    if (passwordHex == "-") passwordHex.clear();
    TEncryption crypt(FromHex(passwordHex), mode, 0x80000);
    TMemoryStream source(ReadFileBytes(in)), dest;
    const TOpResult result =
        op == "encrypt"
            ? crypt.EncryptStreamEx(source, dest, false, nullptr)
            : crypt.DecryptStreamEx(source, &dest, static_cast<int64_t>(source.Data().size()), false, nullptr);
    std::ofstream(out, std::ios::binary)
        .write(reinterpret_cast<const char*>(dest.Data().data()), static_cast<std::streamsize>(dest.Data().size()));
    results << static_cast<int>(result) << "\n";
  }
  return results.good() ? 0 : 1;
}
