#include "platform/desktop/registry.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <new>

#include "platform/base/bytes.h"
#include "platform/base/text_utf.h"

namespace plat {

namespace {

constexpr std::string_view kHeader = "REGEDIT4";
constexpr std::string_view kHeader5 = "Windows Registry Editor Version 5.00";
constexpr std::string_view kRootName = "HKEY_CURRENT_USER";

void (*g_beforeReplace)() = nullptr;
std::string g_setAside;  // where the last unreadable file went, until taken

std::string Fold(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::string_view Trim(std::string_view s) {
  std::size_t a = 0, b = s.size();
  while (a < b && IsSpace(s[a])) ++a;
  while (b > a && IsSpace(s[b - 1])) --b;
  return s.substr(a, b - a);
}

bool IsHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

uint32_t HexDigit(char c) {
  if (c <= '9') return static_cast<uint32_t>(c - '0');
  return static_cast<uint32_t>((c | 0x20) - 'a' + 10);
}

// Up to eight hex digits, all of `s`.
bool ParseHexNumber(std::string_view s, uint32_t* n) {
  if (s.empty() || s.size() > 8) return false;
  uint32_t v = 0;
  for (char c : s) {
    if (!IsHex(c)) return false;
    v = v << 4 | HexDigit(c);
  }
  *n = v;
  return true;
}

// A quoted string with \" and \\ escapes, starting at s[*i] == '"'.
bool ParseQuoted(std::string_view s, std::size_t* i, std::string* out) {
  if (*i >= s.size() || s[*i] != '"') return false;
  out->clear();
  for (std::size_t k = *i + 1; k < s.size(); ++k) {
    if (s[k] == '\\') {
      if (++k >= s.size()) return false;
      out->push_back(s[k]);
    } else if (s[k] == '"') {
      *i = k + 1;
      return true;
    } else {
      out->push_back(s[k]);
    }
  }
  return false;
}

bool ParseHexBytes(std::string_view text, std::vector<uint8_t>* out) {
  out->clear();
  std::string_view t = Trim(text);
  if (t.empty()) return true;
  std::size_t i = 0;
  for (;;) {
    while (i < t.size() && IsSpace(t[i])) ++i;
    if (i + 2 > t.size() || !IsHex(t[i]) || !IsHex(t[i + 1])) return false;
    out->push_back(static_cast<uint8_t>(HexDigit(t[i]) << 4 | HexDigit(t[i + 1])));
    i += 2;
    while (i < t.size() && IsSpace(t[i])) ++i;
    if (i == t.size()) return true;
    if (t[i] != ',') return false;
    ++i;
  }
}

std::vector<uint8_t> Utf16Bytes(const std::u16string& s) {
  std::vector<uint8_t> out;
  out.reserve(s.size() * 2 + 2);
  for (char16_t u : s) {
    out.push_back(static_cast<uint8_t>(u & 0xFF));
    out.push_back(static_cast<uint8_t>(u >> 8));
  }
  out.push_back(0);
  out.push_back(0);
  return out;
}

// A value line, continuations joined: "Name"=... or @=...
bool ParseValue(std::string_view line, RegTextLine* v) {
  std::size_t i = 0;
  if (line.empty()) return false;
  if (line[0] == '@') {
    v->name.clear();
    i = 1;
  } else if (!ParseQuoted(line, &i, &v->name)) {
    return false;
  }
  while (i < line.size() && IsSpace(line[i])) ++i;
  if (i >= line.size() || line[i] != '=') return false;
  std::string_view rest = Trim(line.substr(i + 1));
  if (!rest.empty() && rest[0] == '"') {
    std::size_t k = 0;
    std::string text;
    if (!ParseQuoted(rest, &k, &text) || !Trim(rest.substr(k)).empty()) return false;
    v->type = RegTypeString;
    v->data = Utf16Bytes(Utf8ToUtf16(text));
    return true;
  }
  if (rest.starts_with("dword:")) {
    uint32_t n = 0;
    if (!ParseHexNumber(Trim(rest.substr(6)), &n)) return false;
    v->type = RegTypeNumber;
    v->data = {static_cast<uint8_t>(n), static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n >> 16),
               static_cast<uint8_t>(n >> 24)};
    return true;
  }
  if (rest.starts_with("hex:")) {
    v->type = RegTypeBinary;
    return ParseHexBytes(rest.substr(4), &v->data);
  }
  if (rest.starts_with("hex(")) {
    std::size_t close = rest.find("):");
    uint32_t type = 0;
    if (close == std::string_view::npos || !ParseHexNumber(rest.substr(4, close - 4), &type)) return false;
    v->type = type;
    return ParseHexBytes(rest.substr(close + 2), &v->data);
  }
  return false;
}

// A text in UTF-16LE after its byte-order mark, as UTF-8; false when it has
// an odd byte at the end.
bool FromUtf16Le(std::string_view bytes, std::string* out) {
  if (bytes.size() % 2) return false;
  std::u16string units(bytes.size() / 2, u'\0');
  for (std::size_t i = 0; i < units.size(); ++i)
    units[i] = static_cast<char16_t>(static_cast<uint8_t>(bytes[2 * i]) |
                                     static_cast<uint8_t>(bytes[2 * i + 1]) << 8);
  *out = Utf16ToUtf8(units);
  return true;
}

void IndexValue(RegText* doc, std::size_t section, std::size_t line) {
  const RegTextSection& s = doc->sections[section];
  RegTextKey& key = doc->keys[Fold(s.path)];
  key.values[Fold(s.lines[line].name)] = {section, line};
}

// Registers a section as the latest one of its key.
void IndexSection(RegText* doc, std::size_t section) {
  const RegTextSection& s = doc->sections[section];
  RegTextKey& key = doc->keys[Fold(s.path)];
  if (key.values.empty() && key.path.empty()) key.path = s.path;
  key.section = section;
}

std::string Quote(std::string_view s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

void AppendHexList(std::string* out, const std::vector<uint8_t>& data) {
  static const char kDigits[] = "0123456789abcdef";
  for (std::size_t i = 0; i < data.size(); ++i) {
    if (i) *out += ',';
    *out += kDigits[data[i] >> 4];
    *out += kDigits[data[i] & 15];
  }
}

// Strings are written as text only when they are a well-formed UTF-16
// string with one terminating zero unit; anything else keeps its bytes.
bool AsText(const RegTextLine& v, std::string* text) {
  if (v.type != RegTypeString || v.data.size() < 2 || v.data.size() % 2) return false;
  std::u16string s;
  for (std::size_t i = 0; i + 1 < v.data.size(); i += 2) s += static_cast<char16_t>(ReadLe16(&v.data[i]));
  if (s.back() != 0) return false;
  s.pop_back();
  if (s.find(u'\0') != std::u16string::npos || s.find(u'\n') != std::u16string::npos ||
      s.find(u'\r') != std::u16string::npos)
    return false;
  *text = Utf16ToUtf8(s);
  return Utf8ToUtf16(*text) == s;
}

void AppendValueLine(std::string* out, const RegTextLine& v, const std::string& eol) {
  *out += v.name.empty() ? "@" : Quote(v.name);
  *out += '=';
  std::string text;
  if (AsText(v, &text)) {
    *out += Quote(text);
  } else if (v.type == RegTypeNumber && v.data.size() == 4) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "dword:%08x", ReadLe32(v.data.data()));
    *out += buf;
  } else if (v.type == RegTypeBinary) {
    *out += "hex:";
    AppendHexList(out, v.data);
  } else {
    char buf[24];
    std::snprintf(buf, sizeof buf, "hex(%x):", v.type);
    *out += buf;
    AppendHexList(out, v.data);
  }
  *out += eol;
}

std::string SectionHeader(const std::string& path) {
  return "[" + std::string(kRootName) + (path.empty() ? "" : "\\" + path) + "]";
}

RegTextLine RawLine(std::string raw) {
  RegTextLine line;
  line.raw = std::move(raw);
  return line;
}

std::string CleanPath(std::string_view p) {
  while (!p.empty() && p.back() == '\\') p.remove_suffix(1);
  while (!p.empty() && p.front() == '\\') p.remove_prefix(1);
  return std::string(p);
}

}  // namespace

bool ParseRegistryText(std::string_view bytes, RegText* doc) {
  *doc = RegText{};
  doc->sections.emplace_back();
  std::string decoded;
  if (bytes.size() >= 2 && static_cast<uint8_t>(bytes[0]) == 0xFF && static_cast<uint8_t>(bytes[1]) == 0xFE) {
    if (!FromUtf16Le(bytes.substr(2), &decoded)) return false;
    bytes = decoded;
  } else if (bytes.starts_with("\xEF\xBB\xBF")) {
    bytes.remove_prefix(3);
  }
  if (bytes.find('\0') != std::string_view::npos) return false;

  // Physical lines, line ends included.
  std::vector<std::string_view> lines;
  for (std::size_t start = 0; start < bytes.size();) {
    std::size_t end = bytes.find('\n', start);
    end = end == std::string_view::npos ? bytes.size() : end + 1;
    lines.push_back(bytes.substr(start, end - start));
    start = end;
  }
  auto content = [](std::string_view line) {
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
    return line;
  };

  std::size_t n = 0;
  for (; n < lines.size(); ++n) {
    std::string_view t = Trim(content(lines[n]));
    if (t.empty()) {
      doc->sections[0].lines.push_back(RawLine(std::string(lines[n])));
      continue;
    }
    if (t != kHeader && t != kHeader5) return false;
    doc->hasHeader = true;
    if (lines[n].ends_with("\r\n")) doc->eol = "\r\n";
    // Written back as what it is now: REGEDIT4.
    doc->sections[0].lines.push_back(RawLine(std::string(kHeader) + doc->eol));
    ++n;
    break;
  }

  RegTextSection* section = &doc->sections[0];
  for (; n < lines.size(); ++n) {
    std::string_view t = Trim(content(lines[n]));
    if (!t.empty() && t[0] == '[') {
      RegTextSection s;
      s.header = std::string(lines[n]);
      if (t.back() == ']') {
        std::string_view path = t.substr(1, t.size() - 2);
        if (Fold(path.substr(0, kRootName.size())) == Fold(kRootName) &&
            (path.size() == kRootName.size() || path[kRootName.size()] == '\\')) {
          s.known = true;
          s.path = CleanPath(path.substr(kRootName.size()));
        }
      }
      doc->sections.push_back(std::move(s));
      section = &doc->sections.back();
      if (section->known) IndexSection(doc, doc->sections.size() - 1);
      continue;
    }
    RegTextLine line;
    line.raw = std::string(lines[n]);
    if (!t.empty() && (t[0] == '"' || t[0] == '@')) {
      // A value line ending in '\' goes on in the next line, whatever it holds.
      std::string logical(t);
      while (!logical.empty() && logical.back() == '\\') {
        logical.pop_back();
        if (n + 1 >= lines.size()) {
          line.openAtEnd = true;
          break;
        }
        ++n;
        line.raw += lines[n];
        logical += Trim(content(lines[n]));
      }
      if (!line.openAtEnd && section->known && ParseValue(logical, &line)) line.isValue = true;
    }
    if (!line.isValue) {
      line.name.clear();
      line.data.clear();
      line.type = 0;
    }
    section->lines.push_back(std::move(line));
    if (section->lines.back().isValue)
      IndexValue(doc, doc->sections.size() - 1, section->lines.size() - 1);
  }
  return true;
}

std::string FormatRegistryText(const RegText& doc) {
  std::string out;
  out.reserve(64);
  if (!doc.hasHeader) out += std::string(kHeader) + doc.eol;
  bool open = false;  // the last line asked for a continuation the text lacked
  auto begin = [&] {
    if (!out.empty() && out.back() != '\n') out += doc.eol;
    // A line for the open continuation to take, so that it cannot swallow
    // what follows; ';' keeps it unreadable, as it was.
    if (open) out += ";" + doc.eol;
    open = false;
  };
  for (std::size_t i = 0; i < doc.sections.size(); ++i) {
    const RegTextSection& s = doc.sections[i];
    if (i > 0) {
      begin();
      out += s.header.empty() ? doc.eol + SectionHeader(s.path) + doc.eol : s.header;
    }
    for (const RegTextLine& line : s.lines) {
      begin();
      if (line.changed || line.raw.empty()) {
        AppendValueLine(&out, line, doc.eol);
      } else {
        out += line.raw;
        open = line.openAtEnd;
      }
    }
  }
  return out;
}

const RegTextLine* FindRegistryValue(const RegText& doc, std::string_view keyPath, std::string_view name) {
  auto key = doc.keys.find(Fold(CleanPath(keyPath)));
  if (key == doc.keys.end()) return nullptr;
  auto value = key->second.values.find(Fold(name));
  if (value == key->second.values.end()) return nullptr;
  return &doc.sections[value->second.first].lines[value->second.second];
}

namespace {

// The key's entry, with a section made at the end when it has none.
RegTextKey& EnsureKey(RegText* doc, const std::string& path) {
  auto it = doc->keys.find(Fold(path));
  if (it != doc->keys.end()) return it->second;
  if (!doc->hasHeader) {
    doc->hasHeader = true;
    doc->sections[0].lines.insert(doc->sections[0].lines.begin(),
                                  RawLine(std::string(kHeader) + doc->eol));
  }
  RegTextSection s;
  s.known = true;
  s.path = path;
  doc->sections.push_back(std::move(s));
  IndexSection(doc, doc->sections.size() - 1);
  return doc->keys[Fold(path)];
}

}  // namespace

void SetRegistryValue(RegText* doc, std::string_view keyPath, std::string_view name, uint32_t type,
                      std::vector<uint8_t> data) {
  if (doc->sections.empty()) doc->sections.emplace_back();
  RegTextKey& key = EnsureKey(doc, CleanPath(keyPath));
  auto found = key.values.find(Fold(name));
  if (found != key.values.end()) {
    RegTextLine& line = doc->sections[found->second.first].lines[found->second.second];
    line.type = type;
    line.data = std::move(data);
    line.changed = true;
    return;
  }
  // After the key's last value: only lines that are not indexed move.
  std::vector<RegTextLine>& lines = doc->sections[key.section].lines;
  std::size_t at = lines.size();
  while (at > 0 && !lines[at - 1].isValue) --at;
  if (at == 0) {
    // No value yet: after the last line that is not blank.
    at = lines.size();
    while (at > 0 && Trim(lines[at - 1].raw).find_first_not_of('\n') == std::string_view::npos) --at;
  }
  RegTextLine line;
  line.isValue = true;
  line.changed = true;
  line.name = std::string(name);
  line.type = type;
  line.data = std::move(data);
  lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), std::move(line));
  key.values[Fold(name)] = {key.section, at};
}

void AddRegistryKey(RegText* doc, std::string_view keyPath) {
  if (doc->sections.empty()) doc->sections.emplace_back();
  std::string p = CleanPath(keyPath);
  for (std::size_t i = 0; i <= p.size(); ++i)
    if (i == p.size() || p[i] == '\\') EnsureKey(doc, p.substr(0, i));
}

bool RegistryKeyExists(const RegText& doc, std::string_view keyPath) {
  std::string folded = Fold(CleanPath(keyPath));
  if (folded.empty() || doc.keys.count(folded)) return true;
  auto child = doc.keys.lower_bound(folded + "\\");
  return child != doc.keys.end() && child->first.starts_with(folded + "\\");
}

namespace {

struct Identity {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  timespec modified{};
  timespec changed{};
};

bool SameIdentity(const Identity& a, const Identity& b) {
  return a.device == b.device && a.inode == b.inode && a.size == b.size &&
         a.modified.tv_sec == b.modified.tv_sec && a.modified.tv_nsec == b.modified.tv_nsec &&
         a.changed.tv_sec == b.changed.tv_sec && a.changed.tv_nsec == b.changed.tv_nsec;
}

Identity IdentityOf(const struct stat& st) {
  return {st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
}

using Document = std::shared_ptr<const RegText>;

// The file as last parsed, kept while it is unchanged on disk.
struct Cache {
  std::string target;
  Identity identity;
  Document doc;
} g_cache;

Document EmptyDocument() {
  auto doc = std::make_shared<RegText>();
  doc->sections.emplace_back();
  return doc;
}

std::string Folder(const std::string& path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
}

std::string BaseName(const std::string& path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The file that a symbolic link at `path` leads to (a link stays a link:
// its target is what gets replaced), or `path` itself.
std::string Target(const std::string& path) {
  std::string p = path;
  for (int depth = 0; depth < 16; ++depth) {
    struct stat st {};
    if (lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return p;
    char buf[4096];
    ssize_t n = readlink(p.c_str(), buf, sizeof buf - 1);
    if (n <= 0) return p;
    std::string to(buf, static_cast<std::size_t>(n));
    p = to[0] == '/' ? to : Folder(p) + "/" + to;
  }
  return p;
}

// A folder of this user's that no one else may write to.
bool OwnFolder(const std::string& folder, std::string* why) {
  struct stat st {};
  if (stat(folder.c_str(), &st) != 0) {
    *why = std::strerror(errno);
    return false;
  }
  if (!S_ISDIR(st.st_mode)) {
    *why = "not a folder";
    return false;
  }
  if (st.st_uid != geteuid() || (st.st_mode & 022) != 0) {
    *why = "the folder " + folder + " is not the user's own (owned by another user or writable by others)";
    return false;
  }
  return true;
}

void MakeFolders(const std::string& folder) {
  for (std::size_t i = 1; i <= folder.size(); ++i)
    if (i == folder.size() || folder[i] == '/') mkdir(folder.substr(0, i).c_str(), 0700);
}

// Moves an unreadable file aside so that it is never overwritten.
void SetAside(const std::string& path) {
  char stamp[32];
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
  std::string aside = path + ".corrupt-" + stamp;
  for (int n = 1; access(aside.c_str(), F_OK) == 0 && n < 100; ++n)
    aside = path + ".corrupt-" + stamp + "-" + std::to_string(n);
  if (rename(path.c_str(), aside.c_str()) == 0) {
    std::fprintf(stderr, "registry: %s could not be read; kept as %s\n", path.c_str(), aside.c_str());
    g_setAside = aside;
  }
}

// The document as on disk now, parsed again only when the file changed. A
// file that is not an export is set aside and the document starts empty;
// false (with the reason) when the file exists but cannot be read, so that
// nobody writes over what could not be read.
bool LoadDocument(const std::string& target, Document* doc, std::string* why) {
  struct stat st {};
  if (stat(target.c_str(), &st) != 0) {
    if (errno != ENOENT) {
      *why = std::strerror(errno);
      return false;
    }
    *doc = EmptyDocument();
    return true;
  }
  if (g_cache.doc && g_cache.target == target && SameIdentity(g_cache.identity, IdentityOf(st))) {
    *doc = g_cache.doc;
    return true;
  }
  int fd = open(target.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    *why = std::strerror(errno);
    return false;
  }
  // The identity of what is read, not of what was looked at before.
  if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    *why = S_ISDIR(st.st_mode) ? "a folder stands where the file should be" : std::strerror(errno);
    close(fd);
    return false;
  }
  std::string text;
  text.reserve(static_cast<std::size_t>(st.st_size));
  char buf[65536];
  for (;;) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      *why = std::strerror(errno);
      close(fd);
      return false;
    }
    if (n == 0) break;
    text.append(buf, static_cast<std::size_t>(n));
  }
  close(fd);
  auto parsed = std::make_shared<RegText>();
  if (!ParseRegistryText(text, parsed.get())) {
    SetAside(target);
    g_cache = {};
    *doc = EmptyDocument();
    return true;
  }
  // A file changed in place within the clock's last tick or so could change
  // again without a new time or size: only an older file is kept parsed.
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  const bool settled = st.st_mtim.tv_sec + 2 < now.tv_sec && st.st_ctim.tv_sec + 2 < now.tv_sec;
  g_cache = settled ? Cache{target, IdentityOf(st), parsed} : Cache{};
  *doc = parsed;
  return true;
}

bool WriteAll(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// Temporary files that writers killed before their rename left behind:
// ours under one name, older ones named after their process.
void RemoveStaleTemporaries(const std::string& target) {
  unlink((target + ".tmp").c_str());
  const std::string prefix = BaseName(target) + ".tmp-";
  DIR* dir = opendir(Folder(target).c_str());
  if (!dir) return;
  while (dirent* e = readdir(dir)) {
    std::string_view name = e->d_name;
    if (name.starts_with(prefix) && name.size() > prefix.size() &&
        name.substr(prefix.size()).find_first_not_of("0123456789") == std::string_view::npos)
      unlinkat(dirfd(dir), e->d_name, 0);
  }
  closedir(dir);
}

// Replaces `target` with `text`: a temporary file in the same folder, under
// the lock so one name does, flushed, then renamed over the old one.
bool ReplaceFile(const std::string& target, const std::string& text, std::string* why) {
  RemoveStaleTemporaries(target);
  std::string temp = target + ".tmp";
  int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    *why = std::strerror(errno);
    return false;
  }
  bool ok = WriteAll(fd, text) && fsync(fd) == 0;
  if (!ok) *why = std::strerror(errno);
  if (close(fd) != 0 && ok) {
    *why = std::strerror(errno);
    ok = false;
  }
  if (ok && g_beforeReplace) g_beforeReplace();
  if (ok && rename(temp.c_str(), target.c_str()) != 0) {
    *why = errno == EISDIR || errno == ENOTEMPTY || errno == EEXIST
               ? "a folder stands where the file should be"
               : std::strerror(errno);
    ok = false;
  }
  if (!ok) {
    unlink(temp.c_str());
    return false;
  }
  int dir = open(Folder(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    fsync(dir);
    close(dir);
  }
  return true;
}

void TellSaveFailed(const std::string& why) {
  std::fprintf(stderr, "tovanel: could not save the settings to %s: %s\n", RegistryFilePath().c_str(),
               why.c_str());
}

// Runs `change` on a copy of the document as on disk, under the file's
// lock, and writes the result back; the new document in *result. A failure
// is told on standard error, once per write, and leaves the file as it was.
template <typename Change>
bool UpdateDocument(Change change, Document* result) {
  const std::string path = RegistryFilePath();
  const std::string target = Target(path);
  std::string why;
  bool ok = false;
  MakeFolders(Folder(path));
  if (OwnFolder(Folder(path), &why) && (Folder(target) == Folder(path) || OwnFolder(Folder(target), &why))) {
    int lock = open((path + ".lock").c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (lock < 0) why = std::strerror(errno);
    while (lock >= 0 && flock(lock, LOCK_EX) != 0) {
      if (errno != EINTR) {
        why = std::strerror(errno);
        close(lock);
        lock = -1;
      }
    }
    if (lock >= 0) {
      // Out of memory the write fails like any other, and the lock is let go.
      try {
        Document doc;
        if (LoadDocument(target, &doc, &why)) {
          auto changed = std::make_shared<RegText>(*doc);
          change(changed.get());
          if (ReplaceFile(target, FormatRegistryText(*changed), &why)) {
            ok = true;
            struct stat st {};
            if (stat(target.c_str(), &st) == 0)
              g_cache = {target, IdentityOf(st), changed};
            else
              g_cache = {};
            if (result) *result = changed;
          }
        }
      } catch (const std::bad_alloc&) {
        why = "not enough memory";
      }
      flock(lock, LOCK_UN);
      close(lock);
    }
  }
  if (!ok) TellSaveFailed(why);
  return ok;
}

// Reading: the file as on disk, or an empty document when there is no
// folder yet. False (with the reason) when the folder is not the user's own
// or the file cannot be read.
bool ReadDocument(Document* doc, std::string* why) {
  const std::string path = RegistryFilePath();
  const std::string target = Target(path);
  struct stat st {};
  if (stat(Folder(path).c_str(), &st) != 0) {
    *doc = EmptyDocument();
    return true;
  }
  if (!OwnFolder(Folder(path), why) || (Folder(target) != Folder(path) && !OwnFolder(Folder(target), why)))
    return false;
  return LoadDocument(target, doc, why);
}

// Every call reads or writes the whole document in memory: one that runs
// out of it fails like any other instead of throwing.
template <typename Body>
int32_t NoThrow(Body body) {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    return RegInvalid;
  }
}

struct Pending {
  std::string name;
  uint32_t type;
  std::vector<uint8_t> data;
};

}  // namespace

struct RegKey {
  std::string path;  // UTF-8 as asked for
  uint32_t access;
  Document doc;      // the file as it was when the key was opened or last written
  bool batching = false;
  std::vector<Pending> pending;
};

std::string RegistryFilePath() {
  if (const char* explicitPath = std::getenv("TOVANEL_REGISTRY"); explicitPath && *explicitPath)
    return explicitPath;
  std::string base;
  // A relative XDG_CONFIG_HOME is invalid and ignored.
  if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && config[0] == '/') {
    base = config;
  } else if (const char* home = std::getenv("HOME"); home && *home) {
    base = std::string(home) + "/.config";
  } else if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir && pw->pw_dir[0]) {
    base = std::string(pw->pw_dir) + "/.config";
  } else {
    base = "/";  // no home at all: a folder nobody may write to fails the checks
  }
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  return (base == "/" ? "" : base) + "/tovanel/registry.reg";
}

std::string TakeRegistrySetAside() {
  std::string out;
  out.swap(g_setAside);
  return out;
}

void SetRegistryBeforeReplaceHook(void (*hook)()) { g_beforeReplace = hook; }

int32_t RegOpenKey(uintptr_t root, const char16_t* path, uint32_t access, RegKey** key) {
  return NoThrow([&]() -> int32_t {
    if (!key) return RegInvalid;
    *key = nullptr;
    if (root != RegRootCurrentUser) return RegInvalid;
    std::string p = CleanPath(path ? Utf16ToUtf8(path) : "");
    Document doc;
    std::string why;
    if (!ReadDocument(&doc, &why)) return RegAccessDenied;
    if (!RegistryKeyExists(*doc, p)) return RegNotFound;
    *key = new (std::nothrow) RegKey{p, access, std::move(doc), false, {}};
    return *key ? RegOk : RegInvalid;
  });
}

int32_t RegCreateKey(uintptr_t root, const char16_t* path, uint32_t access, RegKey** key) {
  return NoThrow([&]() -> int32_t {
    if (!key) return RegInvalid;
    *key = nullptr;
    if (root != RegRootCurrentUser) return RegInvalid;
    std::string p = CleanPath(path ? Utf16ToUtf8(path) : "");
    Document doc;
    std::string why;
    // Keys are created to be written: a file that cannot be read is a save
    // that fails.
    if (!ReadDocument(&doc, &why)) {
      TellSaveFailed(why);
      return RegAccessDenied;
    }
    if (!p.empty() && !doc->keys.count(Fold(p))) {
      if (!UpdateDocument([&](RegText* d) { AddRegistryKey(d, p); }, &doc)) return RegWriteFailed;
    }
    *key = new (std::nothrow) RegKey{p, access, std::move(doc), false, {}};
    return *key ? RegOk : RegInvalid;
  });
}

void RegCloseKey(RegKey* key) { delete key; }

int32_t RegQueryValue(RegKey* key, const char16_t* name, uint32_t* type, uint8_t* data,
                      uint32_t* size) {
  return NoThrow([&]() -> int32_t {
    if (!key) return RegInvalid;
    const std::string n = name ? Utf16ToUtf8(name) : "";
    const uint32_t* foundType = nullptr;
    const std::vector<uint8_t>* found = nullptr;
    for (auto it = key->pending.rbegin(); it != key->pending.rend() && !found; ++it)
      if (Fold(it->name) == Fold(n)) {
        foundType = &it->type;
        found = &it->data;
      }
    if (!found) {
      const RegTextLine* v = FindRegistryValue(*key->doc, key->path, n);
      if (!v) return RegNotFound;
      foundType = &v->type;
      found = &v->data;
    }
    if (type) *type = *foundType;
    const auto needed = static_cast<uint32_t>(found->size());
    if (!data) {
      if (size) *size = needed;
      return RegOk;
    }
    if (!size) return RegInvalid;
    if (*size < needed) {
      *size = needed;
      return RegMoreData;
    }
    if (needed) std::memcpy(data, found->data(), needed);
    *size = needed;
    return RegOk;
  });
}

int32_t RegSetValue(RegKey* key, const char16_t* name, uint32_t type, const uint8_t* data,
                    uint32_t size) {
  return NoThrow([&]() -> int32_t {
    if (!key) return RegInvalid;
    if (key->access != RegAccessAll) return RegAccessDenied;
    if (size && !data) return RegInvalid;
    Pending value{name ? Utf16ToUtf8(name) : "", type, std::vector<uint8_t>(data, data + size)};
    if (key->batching) {
      key->pending.push_back(std::move(value));
      return RegOk;
    }
    bool ok = UpdateDocument(
        [&](RegText* d) { SetRegistryValue(d, key->path, value.name, value.type, std::move(value.data)); },
        &key->doc);
    return ok ? RegOk : RegWriteFailed;
  });
}

int32_t RegBeginBatch(RegKey* key) {
  if (!key) return RegInvalid;
  if (key->access != RegAccessAll) return RegAccessDenied;
  key->batching = true;
  key->pending.clear();
  return RegOk;
}

int32_t RegCommitBatch(RegKey* key) {
  return NoThrow([&]() -> int32_t {
    if (!key || !key->batching) return RegInvalid;
    key->batching = false;
    std::vector<Pending> pending = std::move(key->pending);
    key->pending.clear();
    if (pending.empty()) return RegOk;
    bool ok = UpdateDocument(
        [&](RegText* d) {
          for (Pending& v : pending) SetRegistryValue(d, key->path, v.name, v.type, v.data);
        },
        &key->doc);
    return ok ? RegOk : RegWriteFailed;
  });
}

}  // namespace plat
