#include "report/environment.h"

#include <link.h>
#include <odbcinst.h>
#include <sql.h>
#include <sqlext.h>
#include <sys/utsname.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <thread>

#include "core/connectionstring.h"
#include "core/version.h"

namespace kalvar::report {

namespace {

// FIPS 180-4, for files of any size: 64-byte blocks fed one after the other.
class Sha256 {
 public:
  void add(const unsigned char* data, std::size_t size) {
    length_ += size;
    while (size > 0) {
      const std::size_t take = std::min(size, block_.size() - filled_);
      std::memcpy(block_.data() + filled_, data, take);
      filled_ += take;
      data += take;
      size -= take;
      if (filled_ == block_.size()) {
        compress();
        filled_ = 0;
      }
    }
  }

  std::string hex() {
    const std::uint64_t bits = length_ * 8;
    const unsigned char one = 0x80;
    add(&one, 1);
    const unsigned char zero = 0;
    while (filled_ != 56) add(&zero, 1);
    unsigned char tail[8];
    for (int i = 0; i < 8; ++i) tail[i] = static_cast<unsigned char>(bits >> (56 - 8 * i));
    add(tail, 8);
    std::string text;
    char digits[9];
    for (std::uint32_t word : state_) {
      std::snprintf(digits, sizeof digits, "%08x", word);
      text += digits;
    }
    return text;
  }

 private:
  static std::uint32_t rotate(std::uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

  void compress() {
    static constexpr std::uint32_t k[64] = {
        0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4,
        0xab1c5ed5, 0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe,
        0x9bdc06a7, 0xc19bf174, 0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f,
        0x4a7484aa, 0x5cb0a9dc, 0x76f988da, 0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7,
        0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967, 0x27b70a85, 0x2e1b2138, 0x4d2c6dfc,
        0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85, 0xa2bfe8a1, 0xa81a664b,
        0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070, 0x19a4c116,
        0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
        0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7,
        0xc67178f2};
    std::uint32_t w[64];
    for (int i = 0; i < 16; ++i)
      w[i] = std::uint32_t(block_[4 * i]) << 24 | std::uint32_t(block_[4 * i + 1]) << 16 |
             std::uint32_t(block_[4 * i + 2]) << 8 | std::uint32_t(block_[4 * i + 3]);
    for (int i = 16; i < 64; ++i) {
      const std::uint32_t s0 = rotate(w[i - 15], 7) ^ rotate(w[i - 15], 18) ^ (w[i - 15] >> 3);
      const std::uint32_t s1 = rotate(w[i - 2], 17) ^ rotate(w[i - 2], 19) ^ (w[i - 2] >> 10);
      w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    std::uint32_t a = state_[0], b = state_[1], c = state_[2], d = state_[3], e = state_[4],
                  f = state_[5], g = state_[6], h = state_[7];
    for (int i = 0; i < 64; ++i) {
      const std::uint32_t t1 =
          h + (rotate(e, 6) ^ rotate(e, 11) ^ rotate(e, 25)) + ((e & f) ^ (~e & g)) + k[i] + w[i];
      const std::uint32_t t2 =
          (rotate(a, 2) ^ rotate(a, 13) ^ rotate(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
      h = g;
      g = f;
      f = e;
      e = d + t1;
      d = c;
      c = b;
      b = a;
      a = t1 + t2;
    }
    const std::uint32_t next[8] = {a, b, c, d, e, f, g, h};
    for (int i = 0; i < 8; ++i) state_[i] += next[i];
  }

  std::array<std::uint32_t, 8> state_ = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                         0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
  std::array<unsigned char, 64> block_{};
  std::size_t filled_ = 0;
  std::uint64_t length_ = 0;
};

std::string infoText(SQLHDBC connection, SQLUSMALLINT type) {
  // Room past the length given, so that a driver writing past it harms nothing here.
  constexpr SQLSMALLINT given = 512;
  SQLCHAR value[given + 256] = {};
  SQLSMALLINT length = 0;
  const SQLRETURN rc = SQLGetInfo(connection, type, value, given, &length);
  if (!SQL_SUCCEEDED(rc)) return {};
  value[given - 1] = 0;  // a driver that fills the buffer without its terminator
  return reinterpret_cast<const char*>(value);
}

std::string profileValue(const std::string& section, const char* key, const char* file) {
  char value[1024] = {};
  const int length = SQLGetPrivateProfileString(section.c_str(), key, "", value,
                                                static_cast<int>(sizeof value), file);
  if (length <= 0) return {};
  value[sizeof value - 1] = 0;
  return value;
}

// The path a loaded object was opened by whose file name is name.
std::string loadedPath(const std::string& name) {
  struct Search {
    std::string name;
    std::string found;
  } search{std::filesystem::path(name).filename().string(), {}};
  dl_iterate_phdr(
      [](dl_phdr_info* info, std::size_t, void* data) {
        auto* s = static_cast<Search*>(data);
        if (!info->dlpi_name || !*info->dlpi_name) return 0;
        if (std::filesystem::path(info->dlpi_name).filename() == s->name) {
          s->found = info->dlpi_name;
          return 1;
        }
        return 0;
      },
      &search);
  return search.found;
}

std::string firstLine(const std::string& path, const std::string& key) {
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line))
    if (line.starts_with(key)) {
      const auto colon = line.find(':');
      if (colon == std::string::npos) return {};
      const auto start = line.find_first_not_of(" \t", colon + 1);
      return start == std::string::npos ? std::string() : line.substr(start);
    }
  return {};
}

}  // namespace

const char* reportVersion() { return kalvarVersion; }

std::string sha256(const std::string& bytes) {
  Sha256 hash;
  hash.add(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  return hash.hex();
}

std::optional<std::string> sha256OfFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  Sha256 hash;
  std::array<char, 65536> chunk;
  while (in) {
    in.read(chunk.data(), chunk.size());
    hash.add(reinterpret_cast<const unsigned char*>(chunk.data()),
             static_cast<std::size_t>(in.gcount()));
  }
  if (in.bad()) return std::nullopt;
  return hash.hex();
}

void recordMachine(Environment& environment) {
  environment.cores = std::thread::hardware_concurrency();
  environment.cpu = firstLine("/proc/cpuinfo", "model name");
  utsname name{};
  if (uname(&name) == 0)
    environment.kernel =
        std::string(name.sysname) + " " + name.release + " " + name.version + " " + name.machine;
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char date[32];
  std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%SZ", &utc);
  environment.date = date;
  environment.reportVersion = reportVersion();
}

void recordDriver(Environment& environment, const std::string& connectionString,
                  SQLHDBC connection) {
  environment.driverName = infoText(connection, SQL_DRIVER_NAME);
  environment.driverVersion = infoText(connection, SQL_DRIVER_VER);
  environment.driverOdbcVersion = infoText(connection, SQL_DRIVER_ODBC_VER);
  environment.driverManagerVersion = infoText(connection, SQL_DM_VER);
  environment.dbmsName = infoText(connection, SQL_DBMS_NAME);
  environment.dbmsVersion = infoText(connection, SQL_DBMS_VER);

  // unixODBC takes whichever of DSN and DRIVER comes first.
  std::string library;
  if (namesDataSource(connectionString)) {
    const std::string dsn = connectionAttribute(connectionString, "DSN").value_or("");
    library = profileValue(dsn, "Driver", "odbc.ini");
    if (!library.empty() && library.find('/') == std::string::npos) {
      const std::string named = profileValue(library, "Driver", "odbcinst.ini");
      if (!named.empty()) library = named;
    }
  } else if (const auto driver = connectionAttribute(connectionString, "DRIVER")) {
    library = driver->find('/') != std::string::npos
                  ? *driver
                  : profileValue(*driver, "Driver", "odbcinst.ini");
  }
  environment.driverLibrary = library;
  // The file actually loaded: odbcinst often names a library by its file name alone.
  std::string path = loadedPath(library.empty() ? environment.driverName : library);
  if (path.empty() && library.find('/') != std::string::npos) path = library;
  if (path.empty()) {
    environment.driverLibraryNote = "the driver's library is not among the loaded ones";
    return;
  }
  std::error_code error;
  const auto resolved = std::filesystem::canonical(path, error);
  environment.driverLibraryPath = error ? path : resolved.string();
  const auto size = std::filesystem::file_size(environment.driverLibraryPath, error);
  if (!error) environment.driverLibrarySize = static_cast<long long>(size);
  if (const auto digest = sha256OfFile(environment.driverLibraryPath))
    environment.driverLibrarySha256 = *digest;
  else
    environment.driverLibraryNote = "the driver's library could not be read";
}

}  // namespace kalvar::report
