/*
 * Checks the program's libraries against a layer table, where each line names a library, its
 * folder, its archive and the earlier libraries it builds on. Parsing closes those deps into a
 * per-library uses set. The include check walks a source tree and gives each file to the library
 * with the longest matching folder. It blanks comments and raw strings, then reports quoted
 * includes of a library outside that set, or of another top folder's _internal.h header. The
 * symbol check runs nm over each archive and reports undefined symbols that only libraries outside
 * the set define strongly. Both checks read the uses sets, so ParseLayerTable must run first.
 */
#include "tools/layers/layer_check.h"

#include <cxxabi.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <system_error>

extern char** environ;

namespace fs = std::filesystem;

namespace {

// Reads the file as raw bytes; false when it cannot be opened or the read goes bad, with *out left
// untouched.
bool ReadWholeFile(const std::string& path, std::string* out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) return false;
  *out = text.str();
  return true;
}

// Newline is not counted as space, because callers pass single lines already split on it.
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }
bool IsIdentStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool IsIdentChar(char c) { return IsIdentStart(c) || (c >= '0' && c <= '9'); }

// Runs of blanks give no empty fields: "  a  b " gives {"a", "b"}, and a blank line gives none.
std::vector<std::string> SplitFields(const std::string& line) {
  std::vector<std::string> fields;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && IsSpace(line[i])) ++i;
    size_t start = i;
    while (i < line.size() && !IsSpace(line[i])) ++i;
    if (i > start) fields.push_back(line.substr(start, i - start));
  }
  return fields;
}

// Letter or underscore first, then letters, digits or underscores; an empty string fails.
bool IsIdentifier(const std::string& s) {
  if (s.empty() || !IsIdentStart(s[0])) return false;
  return std::all_of(s.begin(), s.end(), IsIdentChar);
}

// Folders are matched against include paths as written, so they must be in
// the same plain form: no empty, "." or ".." parts and no backslashes.
bool IsPlainFolder(const std::string& folder) {
  if (folder.find('\\') != std::string::npos) return false;
  // Splits on '/' and rejects any empty, "." or ".." part, so "a/b" passes while "a//b", "/a",
  // "a/" and "./a" fail.
  size_t start = 0;
  while (true) {
    size_t slash = folder.find('/', start);
    std::string part = folder.substr(start, slash == std::string::npos ? std::string::npos
                                                                       : slash - start);
    if (part.empty() || part == "." || part == "..") return false;
    if (slash == std::string::npos) return true;
    start = slash + 1;
  }
}

// Text before the first slash, or the whole path when there is no slash.
std::string FirstComponent(const std::string& path) { return path.substr(0, path.find('/')); }

bool EndsWith(const std::string& s, const std::string& suffix) {
  return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

std::string FileName(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A quote after a number is a digit separator (1'000), not a character
// literal; after an encoding prefix (u8'x') it opens one.
bool QuoteIsDigitSeparator(const std::string& s, size_t quote) {
  // Walks back over identifier characters: in "1'000" the run starts at '1', a digit, so the quote
  // is a separator; in u8'x' it starts at 'u'.
  size_t start = quote;
  while (start > 0 && IsIdentChar(s[start - 1])) --start;
  return start < quote && s[start] >= '0' && s[start] <= '9';
}

// R"delim( ... )delim" and its u8R, uR, UR, LR forms: the prefix ends just
// before the quote at `quote`.
bool OpensRawString(const std::string& s, size_t quote) {
  // The prefix is the identifier run just before the quote, so "xR" or a bare quote opens no raw
  // string.
  size_t start = quote;
  while (start > 0 && IsIdentChar(s[start - 1])) --start;
  std::string prefix = s.substr(start, quote - start);
  return prefix == "R" || prefix == "u8R" || prefix == "uR" || prefix == "UR" || prefix == "LR";
}

// The source with comments and raw-string contents blanked out and every
// newline kept, so directives can be read line by line at their own line
// numbers. Ordinary string and character literals are kept as written (an
// include's path is one); they are only followed so that "//" or "/*"
// inside them starts nothing. A literal left open ends at its line's end.
std::string BlankComments(const std::string& s) {
  // Blanking happens only in the comment states and inside raw strings; the string and char states
  // only track where literals end.
  enum class State { kCode, kLineComment, kBlockComment, kString, kChar };
  State state = State::kCode;
  // Output starts as a copy and is only overwritten in place, so its length and every newline's
  // position match the source.
  std::string out(s);
  size_t i = 0;
  while (i < s.size()) {
    char c = s[i];
    char next = i + 1 < s.size() ? s[i + 1] : '\0';
    switch (state) {
      case State::kCode:
        if (c == '/' && next == '/') {
          out[i] = out[i + 1] = ' ';
          state = State::kLineComment;
          i += 2;
          continue;
        }
        if (c == '/' && next == '*') {
          out[i] = out[i + 1] = ' ';
          state = State::kBlockComment;
          i += 2;
          continue;
        }
        if (c == '"' && OpensRawString(s, i)) {
          size_t open = s.find('(', i + 1);
          // A raw delimiter is at most 16 characters. With no '(' or a longer delimiter, the quote
          // is passed over as plain code.
          if (open == std::string::npos || open - i - 1 > 16) break;
          // The closing sequence is ')' plus the delimiter plus '"'; R"xy(a)xy" closes at )xy".
          std::string close = ")" + s.substr(i + 1, open - i - 1) + "\"";
          size_t end = s.find(close, open + 1);
          // An unclosed raw string blanks everything to the end of the source.
          if (end == std::string::npos) end = s.size();
          for (size_t k = open + 1; k < end; ++k) {
            if (out[k] != '\n') out[k] = ' ';
          }
          // Resumes just after the closing quote, or at the end when there is none.
          i = std::min(s.size(), end + close.size());
          continue;
        }
        if (c == '"') state = State::kString;
        // Digit separators leave the state unchanged, so 1'000 opens no character literal.
        if (c == '\'' && !QuoteIsDigitSeparator(s, i)) state = State::kChar;
        break;
      case State::kLineComment:
        if (c == '\n') {
          state = State::kCode;
        } else {
          out[i] = ' ';
        }
        break;
      case State::kBlockComment:
        if (c == '*' && next == '/') {
          out[i] = out[i + 1] = ' ';
          state = State::kCode;
          i += 2;
          continue;
        }
        if (c != '\n') out[i] = ' ';
        break;
      case State::kString:
      case State::kChar:
        // A backslash skips the next character, so \" or \' does not end the literal; a backslash
        // before a newline is not skipped.
        if (c == '\\' && next != '\0' && next != '\n') {
          i += 2;
          continue;
        }
        // A newline also ends the literal, so an unbalanced quote cannot swallow the following
        // lines.
        if (c == '\n' || (state == State::kString && c == '"') ||
            (state == State::kChar && c == '\'')) {
          state = State::kCode;
        }
        break;
    }
    ++i;
  }
  return out;
}

// The path of `#include "PATH"` on one blanked line, or false.
bool IncludeOnLine(const std::string& line, std::string* path) {
  // Spaces are allowed before and after '#' and before the quote: `  #  include "a/b.h"` gives
  // a/b.h.
  size_t i = 0;
  while (i < line.size() && IsSpace(line[i])) ++i;
  if (i == line.size() || line[i] != '#') return false;
  ++i;
  while (i < line.size() && IsSpace(line[i])) ++i;
  static const std::string kInclude = "include";
  if (line.compare(i, kInclude.size(), kInclude) != 0) return false;
  i += kInclude.size();
  if (i < line.size() && IsIdentChar(line[i])) return false;  // #include_next, #includes
  while (i < line.size() && IsSpace(line[i])) ++i;
  if (i == line.size() || line[i] != '"') return false;
  size_t close = line.find('"', i + 1);
  // An empty path "" or a missing closing quote is not an include.
  if (close == std::string::npos || close == i + 1) return false;
  *path = line.substr(i + 1, close - i - 1);
  return true;
}

// Only these four endings are scanned; other files in a library's folder are ignored.
bool IsSourceFile(const std::string& name) {
  return EndsWith(name, ".h") || EndsWith(name, ".hpp") || EndsWith(name, ".cpp") ||
         EndsWith(name, ".cc");
}

// One finding, kept apart from the text so all can be sorted by file and line.
struct IncludeViolation {
  std::string path;
  int line;
  std::string reason;
};

void CheckFileIncludes(const LayerTable& table, const std::string& path, int owner,
                       const std::string& text, std::vector<IncludeViolation>* out) {
  // owner is the index OwningLibrary gave this file's path.
  const LayerLibrary& user = table.libraries[owner];
  for (const QuotedInclude& inc : QuotedIncludes(text)) {
    // An include outside every library's folder gives -1 and is not judged for layering.
    int used = OwningLibrary(table, inc.path);
    // uses holds the library itself, so includes within its own folder always pass.
    if (used >= 0 && !user.uses[used]) {
      out->push_back({path, inc.line,
                      "includes " + inc.path + " (" + table.libraries[used].name + "), which " +
                          user.name + " does not build on"});
    }
    // A bare file name has no top folder to be internal to; ours are always
    // written from the root, so only those are judged.
    if (EndsWith(FileName(inc.path), "_internal.h") && inc.path.find('/') != std::string::npos &&
        FirstComponent(inc.path) != FirstComponent(path)) {
      out->push_back({path, inc.line,
                      "includes " + inc.path + ", internal to " + FirstComponent(inc.path) + "/"});
    }
  }
}

// nm's uppercase types for global text, data, bss, read-only and common symbols count; weak (W, V)
// and undefined (U) ones do not.
bool IsStrongDefinition(char type) {
  return type == 'T' || type == 'D' || type == 'B' || type == 'R' || type == 'C';
}

// Runs nm with POSIX-format output of external symbols and collects its standard output through a
// pipe; nm's standard error is not captured.
bool RunNm(const std::string& archive, std::string* output, std::string* error) {
  int fds[2];
  if (pipe(fds) != 0) {
    *error = std::string("cannot make a pipe: ") + std::strerror(errno);
    return false;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child's standard output becomes the pipe's write end, and both original ends are closed in
  // the child.
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  if (fds[1] != STDOUT_FILENO) posix_spawn_file_actions_addclose(&actions, fds[1]);
  // "--" keeps an archive named "-x.a" from reading as an option.
  std::vector<std::string> args = {"nm", "-P", "-g", "--", archive};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  int spawned = posix_spawnp(&pid, "nm", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent closes its write end at once; otherwise read would never see end of file.
  close(fds[1]);
  if (spawned != 0) {
    close(fds[0]);
    *error = std::string("cannot run nm: ") + std::strerror(spawned);
    return false;
  }
  output->clear();
  char buffer[65536];
  while (true) {
    ssize_t n = read(fds[0], buffer, sizeof buffer);
    if (n > 0) {
      output->append(buffer, static_cast<size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      break;
    }
  }
  close(fds[0]);
  int status = 0;
  // The child is reaped even after a read error, retrying only when waitpid is interrupted.
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) {
      *error = std::string("cannot wait for nm: ") + std::strerror(errno);
      return false;
    }
  }
  // Only a normal exit with status 0 succeeds; death by a signal or a non-zero status is an error.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    *error = WIFEXITED(status) ? "nm ended with status " + std::to_string(WEXITSTATUS(status))
                               : std::string("nm was killed");
    return false;
  }
  return true;
}

}  // namespace

// Text after '#' is a comment. "view view libview.a base" declares view in folder view, archive
// libview.a, built on base. An archive of "-" is stored empty, and CheckSymbols then skips that
// library.
bool ParseLayerTable(const std::string& text, const std::string& file, LayerTable* out,
                     std::string* error) {
  std::vector<std::vector<std::string>> lines;  // fields of each line, comments removed
  std::istringstream in(text);
  std::string raw;
  while (std::getline(in, raw)) lines.push_back(SplitFields(raw.substr(0, raw.find('#'))));

  // Every name's first line, so a dep on a later line can be told from a
  // misspelt one.
  std::map<std::string, int> declaredOn;
  // emplace keeps a name's first line only; this map serves just to word the error for a forward
  // reference.
  for (size_t n = 0; n < lines.size(); ++n) {
    if (!lines[n].empty()) declaredOn.emplace(lines[n][0], static_cast<int>(n) + 1);
  }

  LayerTable table;
  std::map<std::string, size_t> byName;
  std::map<std::string, size_t> byFolder;
  for (size_t n = 0; n < lines.size(); ++n) {
    const std::vector<std::string>& f = lines[n];
    if (f.empty()) continue;
    int lineNo = static_cast<int>(n) + 1;
    auto fail = [&](const std::string& reason) {
      *error = file + ":" + std::to_string(lineNo) + ": " + reason;
      return false;
    };
    // Name, folder and archive are required; deps are optional.
    if (f.size() < 3) return fail("expected <name> <folder> <archive> [<dep> ...]");
    LayerLibrary lib;
    lib.name = f[0];
    lib.folder = f[1];
    lib.archive = f[2] == "-" ? "" : f[2];
    lib.line = lineNo;
    if (!IsIdentifier(lib.name)) return fail("'" + lib.name + "' is not a library name");
    if (auto it = byName.find(lib.name); it != byName.end()) {
      return fail("library " + lib.name + " is already declared on line " +
                  std::to_string(table.libraries[it->second].line));
    }
    if (!IsPlainFolder(lib.folder)) {
      return fail("folder '" + lib.folder + "' is not a plain relative path like a/b");
    }
    // Two libraries cannot share a folder, since OwningLibrary must give each file one owner.
    if (auto it = byFolder.find(lib.folder); it != byFolder.end()) {
      return fail("folder " + lib.folder + " already belongs to " +
                  table.libraries[it->second].name);
    }
    for (size_t d = 3; d < f.size(); ++d) {
      const std::string& dep = f[d];
      if (dep == lib.name) return fail("library " + lib.name + " depends on itself");
      auto it = byName.find(dep);
      if (it == byName.end()) {
        auto later = declaredOn.find(dep);
        if (later != declaredOn.end()) {
          return fail(lib.name + " depends on " + dep + ", which is declared later (line " +
                      std::to_string(later->second) + "); deps must come first");
        }
        return fail(lib.name + " depends on unknown library " + dep);
      }
      // Deps are stored as indices, each lower than this library's own.
      lib.deps.push_back(it->second);
    }
    byName.emplace(lib.name, table.libraries.size());
    byFolder.emplace(lib.folder, table.libraries.size());
    table.libraries.push_back(std::move(lib));
  }

  // Deps always come first, so one pass in table order closes them.
  size_t count = table.libraries.size();
  // Each dep has a lower index, so its uses set is complete before it is merged. With a; b a; c b,
  // c's set becomes {a, b, c}.
  for (size_t i = 0; i < count; ++i) {
    LayerLibrary& lib = table.libraries[i];
    lib.uses.assign(count, false);
    lib.uses[i] = true;
    for (size_t d : lib.deps) {
      const std::vector<bool>& below = table.libraries[d].uses;
      for (size_t j = 0; j < count; ++j) {
        if (below[j]) lib.uses[j] = true;
      }
    }
  }
  *out = std::move(table);
  return true;
}

bool ReadLayerTable(const std::string& path, LayerTable* out, std::string* error) {
  std::string text;
  if (!ReadWholeFile(path, &text)) {
    *error = path + ": cannot read";
    return false;
  }
  return ParseLayerTable(text, path, out, error);
}

// Longest folder that prefixes the path and is followed by '/'. With folders view and view/fonts,
// view/fonts/x.h goes to view/fonts; viewer/x.h and view itself go to neither.
int OwningLibrary(const LayerTable& table, const std::string& path) {
  int best = -1;
  size_t bestLength = 0;
  for (size_t i = 0; i < table.libraries.size(); ++i) {
    const std::string& folder = table.libraries[i].folder;
    if (path.size() > folder.size() && path[folder.size()] == '/' &&
        path.compare(0, folder.size(), folder) == 0 && folder.size() > bestLength) {
      best = static_cast<int>(i);
      bestLength = folder.size();
    }
  }
  return best;
}

// Line numbers start at 1 and match the source, because blanking keeps newlines. The <= test also
// reads a last line with no newline; a trailing newline adds one empty line that matches nothing.
std::vector<QuotedInclude> QuotedIncludes(const std::string& source) {
  std::vector<QuotedInclude> found;
  std::string blanked = BlankComments(source);
  size_t start = 0;
  int line = 1;
  while (start <= blanked.size()) {
    size_t end = blanked.find('\n', start);
    if (end == std::string::npos) end = blanked.size();
    std::string path;
    if (IncludeOnLine(blanked.substr(start, end - start), &path)) found.push_back({line, path});
    start = end + 1;
    ++line;
  }
  return found;
}

bool CheckIncludes(const LayerTable& table, const std::string& root,
                   std::vector<std::string>* violations, std::string* error) {
  std::error_code ec;
  if (!fs::is_directory(root, ec)) {
    *error = root + ": not a folder";
    return false;
  }
  std::vector<IncludeViolation> found;
  fs::recursive_directory_iterator it(root, ec);
  for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    const fs::directory_entry& entry = *it;
    std::string name = entry.path().filename().string();
    std::error_code typeError;
    if (entry.is_directory(typeError)) {
      // Hidden folders and folders whose names start with build are not descended into; rfind(x,
      // 0) == 0 is a prefix test.
      if (name.rfind('.', 0) == 0 || name.rfind("build", 0) == 0) it.disable_recursion_pending();
      continue;
    }
    // The type check guards against special files carrying a source ending.
    if (!IsSourceFile(name) || !entry.is_regular_file(typeError)) continue;
    // A root-relative path with '/' separators, in the same form as table folders and include
    // paths.
    std::string relative = entry.path().lexically_relative(root).generic_string();
    int owner = OwningLibrary(table, relative);
    // Files outside every library's folder are not checked.
    if (owner < 0) continue;
    std::string text;
    if (!ReadWholeFile(entry.path().string(), &text)) {
      *error = entry.path().string() + ": cannot read";
      return false;
    }
    CheckFileIncludes(table, relative, owner, text, &found);
  }
  if (ec) {
    *error = root + ": cannot walk: " + ec.message();
    return false;
  }
  // Stable, so a line's layer finding stays ahead of its internal one.
  std::stable_sort(found.begin(), found.end(),
                   [](const IncludeViolation& a, const IncludeViolation& b) {
                     return a.path != b.path ? a.path < b.path : a.line < b.line;
                   });
  for (const IncludeViolation& v : found) {
    violations->push_back(v.path + ":" + std::to_string(v.line) + ": " + v.reason);
  }
  return true;
}

std::vector<ArchiveSymbol> ParseNmOutput(const std::string& output) {
  std::vector<ArchiveSymbol> symbols;
  std::istringstream in(output);
  std::string line;
  while (std::getline(in, line)) {
    std::vector<std::string> f = SplitFields(line);
    // Member headers ("lib.a[x.o]:") are one field; a symbol line has its
    // name and a one-letter type, then value and size unless undefined.
    if (f.size() < 2 || f[1].size() != 1 || line.back() == ':') continue;
    // Only the name and the one-letter type are kept.
    symbols.push_back({f[0], f[1][0]});
  }
  return symbols;
}

bool ListArchiveSymbols(const std::string& archive, std::vector<ArchiveSymbol>* out,
                        std::string* error) {
  std::string output;
  if (!RunNm(archive, &output, error)) return false;
  *out = ParseNmOutput(output);
  return true;
}

// The readable C++ name, or the symbol unchanged when it is not mangled, as with a C name.
std::string DemangleSymbol(const std::string& symbol) {
  int status = 0;
  char* readable = abi::__cxa_demangle(symbol.c_str(), nullptr, nullptr, &status);
  if (status != 0 || readable == nullptr) {
    std::free(readable);
    return symbol;
  }
  std::string result(readable);
  std::free(readable);
  return result;
}

void CheckSymbols(const LayerTable& table, std::vector<std::string>* violations) {
  size_t count = table.libraries.size();
  std::vector<std::string> found;
  std::vector<std::set<std::string>> undefined(count);
  // Each symbol maps to the libraries that define it strongly, in ascending table index.
  std::map<std::string, std::vector<size_t>> definedBy;  // strong definitions only, table order
  for (size_t i = 0; i < count; ++i) {
    const LayerLibrary& lib = table.libraries[i];
    if (lib.archive.empty()) continue;
    std::error_code ec;
    // A missing or unlistable archive becomes a finding, and the other libraries are still
    // checked.
    if (!fs::exists(lib.archive, ec)) {
      found.push_back(lib.archive + ": missing archive of " + lib.name);
      continue;
    }
    std::vector<ArchiveSymbol> symbols;
    std::string error;
    if (!ListArchiveSymbols(lib.archive, &symbols, &error)) {
      found.push_back(lib.archive + ": cannot list the symbols of " + lib.name + ": " + error);
      continue;
    }
    for (const ArchiveSymbol& s : symbols) {
      if (s.type == 'U') {
        undefined[i].insert(s.name);
      } else if (IsStrongDefinition(s.type)) {
        std::vector<size_t>& by = definedBy[s.name];
        // Several members of one archive may define the same name. Indices only grow, so comparing
        // with the back keeps one entry per library.
        if (by.empty() || by.back() != i) by.push_back(i);
      }
    }
  }
  for (size_t i = 0; i < count; ++i) {
    const LayerLibrary& lib = table.libraries[i];
    for (const std::string& symbol : undefined[i]) {
      auto it = definedBy.find(symbol);
      if (it == definedBy.end()) continue;  // the system's
      // Fine while its own archive or any library it builds on defines it;
      // otherwise the first library in the table that does is named.
      const std::vector<size_t>& by = it->second;
      if (std::any_of(by.begin(), by.end(), [&](size_t d) { return lib.uses[d]; })) continue;
      found.push_back("library " + lib.name + " uses " + DemangleSymbol(symbol) + " of " +
                      table.libraries[by.front()].name + ", which it does not build on");
    }
  }
  // Sorted for a stable order between runs, then appended after anything the caller already holds.
  std::sort(found.begin(), found.end());
  violations->insert(violations->end(), found.begin(), found.end());
}
