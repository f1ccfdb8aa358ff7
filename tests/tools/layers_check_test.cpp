// The layering check: reading the table, which includes break it in a small
// tree of four libraries, and which linked symbols break it in two archives
// built here.
#include "tools/layers/layer_check.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A fresh folder per test, named after it and this process.
class LayersFolder : public ::testing::Test {
 protected:
  // Tests the layering checker in four parts: parsing the layers table, finding quoted include
  // directives in source text, checking a small tree of files against a table, and checking linked
  // symbols in archives. LayersFolder gives each test a fresh temporary folder that Write fills
  // and Path resolves. The folder is removed before the test starts and again after it ends.
  // IncludeCheck runs each TreeCase over the same clean tree plus that case's extra files.
  // SymbolCheck builds archives with g++ and ar through the shell and is skipped when g++, ar or
  // nm is missing.
  void SetUp() override {
    // Parameterised tests have suite and test names containing '/', for example the instantiation
    // prefix and the case name. The slashes are replaced so the name stays one path component.
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "-" + info->name();
    for (char& c : name) {
      if (c == '/') c = '-';
    }
    // The process id in the folder name keeps two concurrent runs of the same test from sharing a
    // folder.
    dir_ = fs::temp_directory_path() / ("tovanel-layers-" + std::to_string(getpid()) + "-" + name);
    // Removing first clears anything left by an earlier run that crashed before TearDown.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Parent folders are created so nested paths such as "mid/sub/sub.h" can be written directly.
  // Binary mode writes the text byte for byte. The temporary stream flushes and closes at the end
  // of the statement.
  void Write(const std::string& relative, const std::string& text) {
    fs::path path = dir_ / relative;
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
  }
  std::string Path(const std::string& relative) const { return (dir_ / relative).string(); }

  fs::path dir_;
};

// ---- The table ----

struct BadTable {
  // Shown through SCOPED_TRACE so a failure names its case.
  const char* what;
  const char* line5;  // the table's fifth line; the fourth ones above are fine
  // Even when empty, this is appended with its newline, so the source always has a sixth line.
  const char* line6;
  const char* expected;  // the error starts with "layers.txt:", then this
};

TEST(LayerTable, RejectsMalformedLinesNamingTheirLine) {
  // A comment, a blank line, then two good libraries: the bad line is line 5.
  const std::string head = "# written by the build\n\nlow\tlow  -\nmid mid lib/libmid.a low # on low\n";
  const BadTable cases[] = {
      {"unknown dep", "top top - mid nowhere", "", "5: top depends on unknown library nowhere"},
      {"dep declared later", "top top - side", "side side -",
       "5: top depends on side, which is declared later (line 6); deps must come first"},
      {"duplicate name", "low other -", "", "5: library low is already declared on line 3"},
      {"duplicate folder", "top mid -", "", "5: folder mid already belongs to mid"},
      {"self dep", "top top - mid top", "", "5: library top depends on itself"},
      {"too few fields", "top top", "", "5: expected <name> <folder> <archive> [<dep> ...]"},
      {"name not an identifier", "top-1 top -", "", "5: 'top-1' is not a library name"},
      {"leading slash", "top /top -", "", "5: folder '/top' is not a plain relative path like a/b"},
      {"trailing slash", "top top/ -", "", "5: folder 'top/' is not a plain relative path like a/b"},
      {"dot-dot", "top ../top -", "", "5: folder '../top' is not a plain relative path like a/b"},
  };
  for (const BadTable& c : cases) {
    SCOPED_TRACE(c.what);
    LayerTable table;
    // The table is pre-filled with one default library. A failed parse must leave it with that one
    // entry, which shows results are written only on success.
    table.libraries.resize(1);
    std::string error;
    EXPECT_FALSE(ParseLayerTable(head + c.line5 + "\n" + c.line6 + "\n", "layers.txt", &table, &error));
    EXPECT_EQ(error, std::string("layers.txt:") + c.expected);
    EXPECT_EQ(table.libraries.size(), 1u) << "a failed parse must leave the table alone";
  }
}

// Each library's uses row is indexed by declaration order and marks every library it depends on,
// directly or through others, and itself.
TEST(LayerTable, UsesAreTheTransitiveClosureOfDeps) {
  LayerTable table;
  std::string error;
  // The archive "-" reads back as an empty string while "a.a" is kept as written. Library d's
  // folder "x/d" need not match its name.
  ASSERT_TRUE(ParseLayerTable("a a a.a\nb b - a\nc c -\nd x/d - b c\n", "t", &table, &error)) << error;
  ASSERT_EQ(table.libraries.size(), 4u);
  EXPECT_EQ(table.libraries[0].archive, "a.a");
  EXPECT_EQ(table.libraries[1].archive, "");
  // d lists only b and c, yet a is marked because b depends on a.
  const std::vector<std::vector<bool>> uses = {
      {true, false, false, false},  // a: only itself
      {true, true, false, false},   // b on a
      {false, false, true, false},  // c: only itself
      {true, true, true, true},     // d on b (and so a) and c
  };
  for (size_t i = 0; i < uses.size(); ++i) {
    EXPECT_EQ(table.libraries[i].uses, uses[i]) << table.libraries[i].name;
  }
}

// ---- Reading includes ----

TEST(QuotedIncludes, FindsDirectivesOutsideComments) {
  // Each expected pair is the 1-based source line of the directive and the text between its
  // quotes.
  struct Case {
    const char* what;
    const char* source;
    std::vector<std::pair<int, std::string>> expected;  // line, path
  };
  const Case cases[] = {
      {"spacing", "#include \"a/b.h\"\n  #  include\t\"c.h\"\n#include\"d.h\"\n",
       {{1, "a/b.h"}, {2, "c.h"}, {3, "d.h"}}},
      {"angle brackets and other directives",
       "#include <vector>\n#include_next \"n.h\"\n#define X \"x.h\"\n#include \"y.h\"\n",
       {{4, "y.h"}}},
      {"line comments", "// #include \"no.h\"\nint x; // #include \"no2.h\"\n#include \"yes.h\"\n",
       {{3, "yes.h"}}},
      {"block comments keep line numbers",
       "/* a\n#include \"no.h\"\n*/\n/* one line */ #include \"yes.h\"\n/*\n*/\n#include \"z.h\"",
       {{4, "yes.h"}, {7, "z.h"}}},
      {"a comment opener inside a string",
       "const char* s = \"/*\";\n#include \"a.h\"\nconst char* e = \"*/\";\n", {{2, "a.h"}}},
      {"comments after a quote character and a digit separator",
       "char q = '\"'; /*\n#include \"no1.h\"\n*/\nint n = 1'000; /*\n#include \"no2.h\"\n*/\n"
       "#include \"after.h\"\n",
       {{7, "after.h"}}},
      {"a path holding slashes", "#include \"a//b/*c*/.h\"\n#include \"d.h\"\n",
       {{1, "a//b/*c*/.h"}, {2, "d.h"}}},
      {"raw strings",
       "auto t = R\"(\n#include \"no.h\"\n/* )\";\n#include \"yes.h\"\n",
       {{4, "yes.h"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::pair<int, std::string>> got;
    // Only line and path are compared, so other members of QuotedInclude play no part here.
    for (const QuotedInclude& inc : QuotedIncludes(c.source)) got.emplace_back(inc.line, inc.path);
    EXPECT_EQ(got, c.expected);
  }
}

// ---- The include check over a tree ----

// low; mid on low; mid_sub (inside mid's folder) on low only; top on mid.
constexpr char kTreeTable[] =
    "low     low     -\n"
    "mid     mid     -  low\n"
    "mid_sub mid/sub -  low\n"
    "top     top     -  mid\n";

// Each library's header, all including only what they may.
const std::vector<std::pair<std::string, std::string>> kCleanTree = {
    {"low/low.h", "#pragma once\n"},
    {"low/low.cpp", "#include \"low/low.h\"\n#include <string>\n"},
    {"mid/mid.h", "#pragma once\n#include \"low/low.h\"\n"},
    {"mid/mid_internal.h", "#pragma once\n"},
    {"mid/mid.cpp", "#include \"mid/mid.h\"\n#include \"mid/mid_internal.h\"\n"},
    {"mid/sub/sub.h", "#pragma once\n#include \"low/low.h\"\n"},
    {"top/top.cpp", "#include \"mid/mid.h\"\n#include \"low/low.h\"\n"},  // low through mid
    {"outside/any.cpp", "#include \"top/top.h\"\n"},                        // in no library
};

// Extra files for one tree case and the exact violation list it should produce.
struct TreeCase {
  const char* what;
  std::vector<std::pair<std::string, std::string>> files;  // added to the clean tree
  std::vector<std::string> expected;
};

// gtest finds this overload by argument-dependent lookup and prints the case's description in
// failure messages instead of its raw bytes.
void PrintTo(const TreeCase& c, std::ostream* os) { *os << c.what; }

class IncludeCheck : public LayersFolder, public ::testing::WithParamInterface<TreeCase> {};

// The clean tree is written first, then the case's own files. Violations must match the expected
// list exactly, including order.
TEST_P(IncludeCheck, ReportsWhatBreaksTheLayers) {
  // The clean tree shows what passes. top may include low directly because it uses low through
  // mid. outside/any.cpp lies in no library, so its include of a missing header is never checked.
  for (const auto& [path, text] : kCleanTree) Write(path, text);
  for (const auto& [path, text] : GetParam().files) Write(path, text);
  LayerTable table;
  std::string error;
  ASSERT_TRUE(ParseLayerTable(kTreeTable, "layers.txt", &table, &error)) << error;
  std::vector<std::string> violations;
  // A true return means the tree could be read. Layering faults go to violations, not to error.
  ASSERT_TRUE(CheckIncludes(table, dir_.string(), &violations, &error)) << error;
  EXPECT_EQ(violations, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Tree, IncludeCheck,
    ::testing::Values(
        TreeCase{"clean", {}, {}},
        TreeCase{"upward include, sorted by line as a number",
                 {{"low/bad.cpp", "#include \"low/low.h\"\n\n#include \"mid/mid.h\"\n\n\n\n\n\n\n"
                                  "# include \"top/top.h\"\n"}},
                 {"low/bad.cpp:3: includes mid/mid.h (mid), which low does not build on",
                  "low/bad.cpp:10: includes top/top.h (top), which low does not build on"}},
        TreeCase{"longest folder owns the file and the include",
                 {{"mid/sub/uses_mid.h", "#include \"mid/mid.h\"\n"},
                  {"top/uses_sub.cpp", "#include \"mid/sub/sub.h\"\n"}},
                 {"mid/sub/uses_mid.h:1: includes mid/mid.h (mid), which mid_sub does not build on",
                  "top/uses_sub.cpp:1: includes mid/sub/sub.h (mid_sub), which top does not build on"}},
        TreeCase{"folders match whole components",
                 {{"low/near.cpp", "#include \"topx/t.h\"\n#include \"midway/m.h\"\n"},
                  {"lowly/near.cpp", "#include \"top/top.h\"\n"}},
                 {}},
        TreeCase{"internal headers stay in their top folder",
                 {{"mid/sub/own.cpp", "#include \"mid/mid_internal.h\"\n"},
                  {"top/peek.cpp", "#include \"mid/mid_internal.h\"\n"},
                  {"low/peek.cpp", "#include \"mid/mid_internal.h\"\n"}},
                 {"low/peek.cpp:1: includes mid/mid_internal.h (mid), which low does not build on",
                  "low/peek.cpp:1: includes mid/mid_internal.h, internal to mid/",
                  "mid/sub/own.cpp:1: includes mid/mid_internal.h (mid), which mid_sub does not build on",
                  "top/peek.cpp:1: includes mid/mid_internal.h, internal to mid/"}},
        TreeCase{"which files are read",
                 {{"low/a.hpp", "#include \"top/top.h\"\n"},
                  {"low/b.cc", "#include \"top/top.h\"\n"},
                  {"low/notes.txt", "#include \"top/top.h\"\n"},
                  {"low/.cache/c.cpp", "#include \"top/top.h\"\n"},
                  {"low/build-asan/d.cpp", "#include \"top/top.h\"\n"},
                  {"low/builder.cpp", "#include \"top/top.h\"\n"}},
                 {"low/a.hpp:1: includes top/top.h (top), which low does not build on",
                  "low/b.cc:1: includes top/top.h (top), which low does not build on",
                  "low/builder.cpp:1: includes top/top.h (top), which low does not build on"}}),
    [](const ::testing::TestParamInfo<TreeCase>& info) {
      // gtest names may hold only letters, digits and underscores, so every other character
      // becomes '_'. For example, "folders match whole components" becomes
      // "folders_match_whole_components". The cast to unsigned char keeps isalnum defined for
      // bytes above 127.
      std::string name;
      for (const char* p = info.param.what; *p; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
      return name;
    });

// ---- The symbol check ----

std::string ShellQuoted(const std::string& s) {
  // A POSIX shell expands nothing inside single quotes. Each embedded quote closes the quoting,
  // adds an escaped quote and reopens it, so it's becomes 'it'\''s'.
  std::string quoted = "'";
  for (char c : s) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

bool HaveProgram(const char* name) {
  // command -v succeeds only when the program is found on the path. Its output is discarded so the
  // test log stays clean.
  return std::system(("command -v " + std::string(name) + " >/dev/null 2>&1").c_str()) == 0;
}

class SymbolCheck : public LayersFolder {
 protected:
  // Compiles each source into `archive` (made in the fixture folder).
  void BuildArchive(const std::string& archive,
                    const std::vector<std::pair<std::string, std::string>>& sources) {
    // Collects each object's quoted path, with a leading space, for the single ar command.
    std::string objects;
    for (const auto& [name, text] : sources) {
      Write(name + ".cpp", text);
      std::string compile = "g++ -c -o " + ShellQuoted(Path(name + ".o")) + " " +
                            ShellQuoted(Path(name + ".cpp"));
      // A fatal assertion here returns only from this helper. Callers wrap it in
      // ASSERT_NO_FATAL_FAILURE so the test stops too.
      ASSERT_EQ(std::system(compile.c_str()), 0) << compile;
      objects += " " + ShellQuoted(Path(name + ".o"));
    }
    // The archive name may contain a folder, such as "it's a $(dir)/-up.a", and ar does not create
    // folders.
    fs::create_directories(fs::path(Path(archive)).parent_path());
    // ar's r, c and s replace or add the members, create the archive if needed, and write its
    // symbol index.
    std::string pack = "ar rcs " + ShellQuoted(Path(archive)) + objects;
    ASSERT_EQ(std::system(pack.c_str()), 0) << pack;
  }

  // A parse failure is only an EXPECT, so the violations are still gathered and compared.
  // CheckSymbols' return value is not used.
  std::vector<std::string> Check(const std::string& tableText) {
    LayerTable table;
    std::string error;
    EXPECT_TRUE(ParseLayerTable(tableText, "layers.txt", &table, &error)) << error;
    std::vector<std::string> violations;
    CheckSymbols(table, &violations);
    return violations;
  }
};

TEST_F(SymbolCheck, ReportsStrongDefinitionsOfLibrariesNotBuiltOn) {
  // The test needs a compiler and binutils and is skipped rather than failed on machines without
  // them.
  if (!HaveProgram("g++") || !HaveProgram("ar") || !HaveProgram("nm")) {
    GTEST_SKIP() << "needs g++, ar and nm";
  }
  // low calls up's function and reads its variable (strong: T and B), calls
  // a weak function of up's (not a definition here), one of its own other
  // member and one of the system's.
  ASSERT_NO_FATAL_FAILURE(BuildArchive(
      "low.a", {{"low_calls",
                 "#include <cstring>\n"
                 "namespace up { int Shout(int); extern int counter; int Quiet(); }\n"
                 "int LowHelper();\n"
                 "int LowCalls(const char* s) {\n"
                 "  return up::Shout(1) + up::counter + up::Quiet() + LowHelper() +\n"
                 "         static_cast<int>(std::strlen(s));\n"
                 "}\n"},
                {"low_helper", "int LowHelper() { return 7; }\n"}}));
  // In up.a, counter is an uninitialised global (nm type B), Shout is a strong text symbol (T) and
  // Quiet is weak. The expected report names only counter and Shout. Weak definitions, low's own
  // LowHelper and the system's strlen do not count as uses of another library.
  ASSERT_NO_FATAL_FAILURE(BuildArchive(
      "up.a", {{"up",
                "namespace up {\n"
                "int counter;\n"
                "int Shout(int x) { return x + counter; }\n"
                "__attribute__((weak)) int Quiet() { return 0; }\n"
                "}\n"}}));
  // gone.a is never built, so its missing archive is itself a violation.
  std::string low = Path("low.a"), up = Path("up.a"), gone = Path("gone.a");

  // In the first table, low builds on nothing while up builds on low, so low's calls into up break
  // the layers. The missing archive is reported first, by path. Symbols are reported in demangled
  // form.
  EXPECT_EQ(Check("low low " + low + "\nup up " + up + " low\ngone gone " + gone + "\n"),
            (std::vector<std::string>{
                gone + ": missing archive of gone",
                "library low uses up::Shout(int) of up, which it does not build on",
                "library low uses up::counter of up, which it does not build on",
            }));
  // The same archives with low built on up: nothing to report.
  EXPECT_EQ(Check("up up " + up + "\nlow low " + low + " up\n"), std::vector<std::string>{});
}

TEST_F(SymbolCheck, ListsAnArchiveWhosePathNeedsQuoting) {
  if (!HaveProgram("g++") || !HaveProgram("ar") || !HaveProgram("nm")) {
    GTEST_SKIP() << "needs g++, ar and nm";
  }
  // The path holds a quote, spaces and "$(...)". Any of these would split or be expanded if the
  // path reached a shell unquoted.
  const std::string archive = "it's a $(dir)/-up.a";
  ASSERT_NO_FATAL_FAILURE(BuildArchive(archive, {{"up", "int Shout(int x) { return x; }\n"}}));
  std::vector<ArchiveSymbol> symbols;
  std::string error;
  ASSERT_TRUE(ListArchiveSymbols(Path(archive), &symbols, &error)) << error;
  ASSERT_EQ(symbols.size(), 1u);
  // ListArchiveSymbols reports the raw mangled name, which is _Z5Shouti for Shout(int). This
  // differs from the demangled names in CheckSymbols' messages.
  EXPECT_EQ(symbols[0].name, "_Z5Shouti");
  EXPECT_EQ(symbols[0].type, 'T');
  // A missing archive returns false.
  EXPECT_FALSE(ListArchiveSymbols(Path("no such.a"), &symbols, &error));
}

}  // namespace
